// Code page 437, the PC's character set, and the UTF-8 the terminal speaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace host {

// The glyph a PC shows for a character byte. Every byte has one: 01h-1Fh and 7Fh are the
// pictures (☺ ☻ ♥ … ⌂), 00h shows as a space and FFh as a no-break space.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is `c`, for keyboard input: the inverse of Cp437ToUnicode, plus the
// ASCII control characters U+0000-U+001F and U+007F as themselves, and a few look-alikes
// that keyboards produce (β for ß, μ for µ, the ohm sign for Ω).
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);

// Appends `c` as UTF-8. Surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

enum class Utf8Status {
  Complete,    // `codePoint` was decoded from the first `length` bytes
  Incomplete,  // all the bytes given are a valid start of a longer sequence
  Invalid,     // the first `length` bytes (at least one) can never be part of a character
};

struct Utf8Step {
  Utf8Status status = Utf8Status::Incomplete;
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// Decodes the character at the start of `bytes`. Overlong forms, surrogates and values past
// U+10FFFF are invalid. Empty input is incomplete.
Utf8Step DecodeUtf8(std::span<const std::uint8_t> bytes);

}  // namespace host
