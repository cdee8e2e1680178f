// Turns the bytes a terminal sends for one keystroke into the key word a PC keyboard BIOS
// delivers for it.
#pragma once

#include <cstdint>
#include <span>

namespace host::terminal {

enum class KeyDecodeStatus {
  Key,       // the bytes are one whole keystroke: `keyWord` holds it
  NeedMore,  // the bytes are the start of a longer keystroke: read one more byte
  Discard,   // the bytes are no key the PC has (or are malformed): drop them all
};

struct KeyDecode {
  KeyDecodeStatus status = KeyDecodeStatus::Discard;
  // As the enhanced read (INT 16h function 10h) of a 101-key keyboard returns it
  // (platform/pc/key_table.h): scan code in the high byte, character in the low byte (E0h
  // for the grey keys, 00h for extended keys).
  std::uint16_t keyWord = 0;
};

// Decodes `bytes`, the bytes of one keystroke read so far (the caller adds one byte at a
// time and calls again). `moreWaiting` tells whether another byte is already waiting to be
// read: an ESC with nothing right behind it is the Esc key, and ESC [ or ESC O with nothing
// behind them are Alt-[ and Alt-O. Otherwise a NeedMore does not depend on it; a caller that
// gets NeedMore and then sees no byte arrive within a short time should drop the bytes.
//
// Understood: ASCII and control bytes, ESC-prefixed (Alt) keys, the CSI and SS3 sequences of
// xterm with modifier parameters, the rxvt and Linux console forms, and UTF-8 characters
// that code page 437 has (as that byte with scan code 0).
KeyDecode DecodeKey(std::span<const std::uint8_t> bytes, bool moreWaiting);

}  // namespace host::terminal
