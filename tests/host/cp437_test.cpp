/*
 * Checks two stateless conversions: between single bytes and the glyphs of code page 437, and
 * between code points and UTF-8. The byte tests go from fixed samples to a round trip over the
 * whole table, then to input that is accepted although no byte displays it. The UTF-8 tests first
 * hold the encoder to literal bytes, then use its output to feed the decoder, so a fault in the
 * encoder can also show up as a decoder failure.
 */
#include "platform/host/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace host {
namespace {

TEST(Cp437, ShowsTheGlyphOfEachKindOfByte) {
  const struct {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0A, U'\u25D9'}, {0x1F, U'\u25BC'},
      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'},
      {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'},
      {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  std::set<char32_t> glyphs;
  // Starts at 1 because bytes 0x00 and 0x20 both show a space: with 0 included the glyph would
  // repeat, and a space can map back to only one of them.
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t glyph = Cp437ToUnicode(byte);
    EXPECT_TRUE(glyphs.insert(glyph).second) << "glyph of byte " << b << " repeats";
    EXPECT_EQ(UnicodeToCp437(glyph), byte) << "byte " << b;
  }
}

TEST(Cp437, InputAlsoTakesControlsAndLookAlikes) {
  // Control codes keep their value although those bytes display pictures, so both U+0003 and
  // U+2665 give 0x03.
  for (char32_t c = 0; c < 0x20; ++c)
    EXPECT_EQ(UnicodeToCp437(c), c);
  EXPECT_EQ(UnicodeToCp437(0x7F), 0x7F);
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // beta typed for sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 0xE6);
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 0xEA);
  // U+0080 is refused although byte 0x80 exists: that byte stands for U+00C7, and values above
  // 0x7F do not pass straight through.
  for (const char32_t missing : {U'\u0080', U'\u20AC', U'\u00C0', U'\u4E00', U'\U0001F600'}) {
    EXPECT_FALSE(UnicodeToCp437(missing).has_value()) << std::hex << int(missing);
  }
}

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (const unsigned v : values)
    s.push_back(static_cast<char>(v));
  return s;
}

// The samples sit on both sides of each length change. U+2580 splits into bits 0010, 010110 and
// 000000, giving E2 96 80; a surrogate or a value past U+10FFFF becomes EF BF BD, the encoding of
// U+FFFD.
TEST(Utf8, EncodesEachLengthAndReplacesWhatIsNoCharacter) {
  const struct {
    char32_t c;
    std::string utf8;
  } cases[] = {
      {U'A', "A"},
      {0x7F, Bytes({0x7F})},
      {0x80, Bytes({0xC2, 0x80})},
      {0xE9, Bytes({0xC3, 0xA9})},
      {0x7FF, Bytes({0xDF, 0xBF})},
      {0x800, Bytes({0xE0, 0xA0, 0x80})},
      {0x2580, Bytes({0xE2, 0x96, 0x80})},
      {0xFFFF, Bytes({0xEF, 0xBF, 0xBF})},
      {0x10000, Bytes({0xF0, 0x90, 0x80, 0x80})},
      {0x10FFFF, Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
      {0xD800, Bytes({0xEF, 0xBF, 0xBD})},
      {0x110000, Bytes({0xEF, 0xBF, 0xBD})},
  };
  for (const auto& c : cases) {
    // The leading "x" shows that the text is appended and what was there stays.
    std::string out = "x";
    AppendUtf8(out, c.c);
    EXPECT_EQ(out, "x" + c.utf8) << std::hex << int(c.c);
  }
}

std::vector<std::uint8_t> Encoded(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return {s.begin(), s.end()};
}

TEST(Utf8, DecodesWhatItEncodesAndWaitsOnEveryPrefix) {
  // 0xD7FF and 0xE000 border the surrogates. 0xFFFD must decode as Complete, so callers tell
  // errors by the status, not by the code point.
  for (const std::uint32_t c : {0x00u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x2580u, 0xD7FFu,
                                0xE000u, 0xFFFDu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
    const std::vector<std::uint8_t> bytes = Encoded(static_cast<char32_t>(c));
    const Utf8Step step = DecodeUtf8(bytes);
    EXPECT_EQ(step.status, Utf8Status::Complete) << std::hex << c;
    EXPECT_EQ(static_cast<std::uint32_t>(step.codePoint), c);
    EXPECT_EQ(step.length, bytes.size());
    // Length 0 is included: empty input is Incomplete, not Invalid.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      EXPECT_EQ(DecodeUtf8(std::span(bytes).first(n)).status, Utf8Status::Incomplete)
          << std::hex << c << " prefix " << n;
    }
  }
}

// The length counts the bytes to drop before decoding resumes. For E2 96 41 it is 2, so 'A' is
// read next; for C0 80 it is 1, and the 80 left over is then invalid by itself.
TEST(Utf8, RejectsMalformedInputKeepingTheByteThatBrokeIt) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::size_t length;
  } cases[] = {
      {{0x80}, 1},  // continuation without a lead
      {{0xBF, 0x80}, 1},
      {{0xC0, 0x80}, 1},              // overlong NUL
      {{0xC1, 0xBF}, 1},              // overlong
      {{0xE0, 0x80, 0x80}, 1},        // overlong three-byte form
      {{0xED, 0xA0, 0x80}, 1},        // surrogate
      {{0xF0, 0x80, 0x80, 0x80}, 1},  // overlong four-byte form
      {{0xF4, 0x90, 0x80, 0x80}, 1},  // past U+10FFFF
      {{0xF5, 0x80}, 1},
      {{0xFF}, 1},
      {{0xC3, 0x41}, 1},  // 'A' starts the next character
      {{0xE2, 0x96, 0x41}, 2},
      {{0xF0, 0x9F, 0x98, 0xC3}, 3},
  };
  for (const auto& c : cases) {
    const Utf8Step step = DecodeUtf8(c.bytes);
    EXPECT_EQ(step.status, Utf8Status::Invalid) << std::hex << int{c.bytes[0]};
    EXPECT_EQ(step.length, c.length) << std::hex << int{c.bytes[0]};
  }
}

}  // namespace
}  // namespace host
