// What comes from the terminal, byte by byte: the terminal's replies taken out, the typed bytes
// kept in order, and keystrokes assembled from them. Pure state fed bytes and times (now_ns,
// wall time from any fixed origin); the frontend reads the terminal and feeds it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_queries.h"

namespace host::terminal {

// The bytes of a keystroke come together; a keystroke begun and not finished within this
// time is dropped.
inline constexpr std::int64_t kKeystrokeGap_ns = 50'000'000;

struct TerminalInput {
  InputSplitter splitter{};
  std::int64_t heldDeadline_ns = 0;  // what the splitter holds is dropped after this
  std::uint64_t repliesTaken = 0;    // sequences the splitter took as replies
  std::deque<std::uint8_t> typed;    // key bytes not read yet, in the order typed
  // A keystroke read in part, and when its next byte is due at the latest.
  std::vector<std::uint8_t> keyBytes;
  std::int64_t keyDeadline_ns = 0;
  std::int64_t lastLook_ns = -1;  // the coarse time the terminal was last looked at for keys
};

// Takes one byte from the terminal: a reply's bytes are held and taken into `answers`, key
// bytes go to `typed`.
void TakeTerminalByte(TerminalInput& input, std::uint8_t byte, TerminalAnswers& answers,
                      std::int64_t now_ns);
// Nothing more is waiting to be read now: a lone ESC, ESC [ ... held is typed after all.
void TerminalQuiet(TerminalInput& input);
// The replies are given up on: what is held goes to the typed bytes, unless it is a reply's
// beginning, which is dropped.
void RepliesGivenUp(TerminalInput& input);
// The next typed byte, if one is kept.
std::optional<std::uint8_t> TakeTypedByte(TerminalInput& input);
// Whether input is held in any form: typed, in a keystroke begun, or in a reply begun.
bool HoldsInput(const TerminalInput& input);

// Whether the terminal is to be looked at for keys at coarseNow_ns: always with a keystroke
// begun or bytes kept, else once a tick of the coarse clock.
bool LookForKeys(TerminalInput& input, std::int64_t coarseNow_ns);
// A keystroke whose rest did not come in time is dropped, and so is a reply begun and not
// ended.
void DropStaleInput(TerminalInput& input, std::int64_t now_ns);
// Adds a typed byte to the keystroke begun; `moreWaiting`: another byte is waiting right
// behind it. The bytes are kept only while the keystroke NeedMore.
KeyDecode AddKeyByte(TerminalInput& input, std::uint8_t byte, bool moreWaiting,
                     std::int64_t now_ns);
// Nothing more has come for the keystroke begun. A terminal sends a keystroke whole, so one
// with a reply taken behind it (repliesTaken moved past repliesBefore) is all there: its key,
// or nothing (its bytes dropped when they are no key). Otherwise its rest may still come.
std::optional<std::uint16_t> KeystrokeBeforeReply(TerminalInput& input,
                                                  std::uint64_t repliesBefore);
// Everything typed and not used, in order (a keystroke begun first), taken out: the
// replies given up on first.
std::string TakeUnusedKeyBytes(TerminalInput& input);

}  // namespace host::terminal
