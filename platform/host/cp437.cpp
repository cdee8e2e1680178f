/*
 * Maps character bytes to Unicode and back, and writes and reads UTF-8 one character at a time. A
 * table indexed by byte gives the glyph; the way back is a second table derived from it on first
 * use and sorted for binary search, so the two cannot disagree. Output can chain Cp437ToUnicode
 * into AppendUtf8, and input DecodeUtf8 into UnicodeToCp437. The UTF-8 functions keep no state
 * between calls.
 */
#include "platform/host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace host {
namespace {

// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 00h-1Fh: the pictures the PC shows for control bytes (00h as a blank).
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 20h-7Eh: ASCII.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',  // 7Fh: house
    // 80h-AFh: accented letters, currency, punctuation.
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h-DFh: shades, box drawing, blocks.
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h-FFh: Greek letters and mathematics.
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

using Entry = std::pair<char32_t, std::uint8_t>;

// Glyph -> byte, sorted by glyph. 00h is left out (its glyph is the space of 20h); the ASCII
// controls and the look-alikes are added.
constexpr std::size_t kControlCount = 33;  // U+0000-U+001F and U+007F
// These work on input only: U+03B2 gives E1h, yet E1h still shows as U+00DF. None of them may also
// be in kGlyphs, or one key would have two entries.
constexpr std::array<Entry, 3> kLookAlikes = {{
    {U'\u03B2', 0xE1},  // Greek beta for sharp s
    {U'\u03BC', 0xE6},  // Greek mu for micro sign
    {U'\u2126', 0xEA},  // ohm sign for omega
}};
// 255 + 33 + 3 = 291, exactly what BuildReverse writes: a smaller size would be written past its
// end, a larger one would leave zero entries in the table.
constexpr std::size_t kReverseSize = 255 + kControlCount + kLookAlikes.size();

std::array<Entry, kReverseSize> BuildReverse() {
  std::array<Entry, kReverseSize> table{};
  std::size_t n = 0;
  // An int, because a std::uint8_t would wrap from 255 to 0 and never reach 256.
  for (int byte = 1; byte < 256; ++byte) {
    table[n++] = {kGlyphs[static_cast<std::size_t>(byte)], static_cast<std::uint8_t>(byte)};
  }
  for (std::uint8_t c = 0; c < 0x20; ++c)
    table[n++] = {c, c};
  table[n++] = {0x7F, 0x7F};
  for (const Entry& e : kLookAlikes)
    table[n++] = e;
  // Pairs compare by glyph first, the order the binary search in UnicodeToCp437 depends on.
  std::sort(table.begin(), table.end());
  return table;
}

bool IsContinuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  return kGlyphs[byte];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t c) {
  // Built on the first call and kept; the language runs this initialisation once even when threads
  // race to it.
  static const std::array<Entry, kReverseSize> reverse = BuildReverse();
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), c,
                                   [](const Entry& e, char32_t key) { return e.first < key; });
  // The search stops at the first glyph not below c, which for a character with no byte is a
  // neighbour or the end. U+00E9 finds its own entry and gives 82h.
  if (it == reverse.end() || it->first != c) return std::nullopt;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Replaced before the length is chosen, so a bad value takes the three-byte branch and comes out
  // as EF BF BD.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  const auto put = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2588 splits into 2h, 16h and 08h and goes out as E2 96 88.
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

Utf8Step DecodeUtf8(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {Utf8Status::Incomplete, 0, 0};
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {Utf8Status::Complete, lead, 1};

  std::size_t length = 0;
  char32_t value = 0;
  // The allowed range of the second byte rules out overlong forms, surrogates and values
  // past U+10FFFF without decoding first.
  std::uint8_t secondMin = 0x80;
  std::uint8_t secondMax = 0xBF;
  // C0h and C1h could only start overlong forms of U+0000-U+007F, so they fall through to Invalid.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    // Below A0h the value would be under U+0800, which two bytes hold; after EDh, A0h is where the
    // surrogates begin.
    if (lead == 0xE0) secondMin = 0xA0;
    if (lead == 0xED) secondMax = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    // Below 90h the value would fit in three bytes; F4h followed by 90h would already be U+110000.
    if (lead == 0xF0) secondMin = 0x90;
    if (lead == 0xF4) secondMax = 0x8F;
  } else {
    return {Utf8Status::Invalid, 0, 1};
  }

  for (std::size_t i = 1; i < length; ++i) {
    // Reached only when the bytes before were good, so E2h 41h is Invalid at once rather than
    // Incomplete.
    if (i >= bytes.size()) return {Utf8Status::Incomplete, 0, bytes.size()};
    const std::uint8_t b = bytes[i];
    const bool ok = i == 1 ? (b >= secondMin && b <= secondMax) : IsContinuation(b);
    // The byte that failed is not counted, since it may start the next character: for E2h 41h the
    // length is 1 and 41h can be decoded next.
    if (!ok) return {Utf8Status::Invalid, 0, i};
    value = (value << 6) | (b & 0x3Fu);
  }
  return {Utf8Status::Complete, value, length};
}

}  // namespace host
