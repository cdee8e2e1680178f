// The window's console fonts: PSF files read with their Unicode tables, and the character
// generator built from them with its fallbacks.
#include "platform/host/screen/character_generator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/screen/psf_font.h"
#include "platform/pc/font8x8.h"
#include "tests/support/run_mazewalk.h"

namespace host::screen {
namespace {

void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A PSF 2 font, 8 dots wide, whose glyph g has every row g + 1, with a Unicode table
// entry (UTF-8, already framed with FEh/FFh as needed) for each glyph.
std::vector<std::uint8_t> Psf2(int height, const std::vector<std::string>& entries) {
  std::vector<std::uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86};
  Put32(bytes, 0);   // version
  Put32(bytes, 32);  // header size
  Put32(bytes, 1);   // flags: a Unicode table
  Put32(bytes, static_cast<std::uint32_t>(entries.size()));
  Put32(bytes, static_cast<std::uint32_t>(height));  // bytes a glyph
  Put32(bytes, static_cast<std::uint32_t>(height));
  Put32(bytes, 8);
  for (std::size_t glyph = 0; glyph < entries.size(); ++glyph) {
    bytes.insert(bytes.end(), static_cast<std::size_t>(height),
                 static_cast<std::uint8_t>(glyph + 1));
  }
  for (const std::string& entry : entries) {
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    bytes.push_back(0xFF);
  }
  return bytes;
}

PsfFont Font(int height, const std::vector<std::string>& entries) {
  auto font = ParsePsf(Psf2(height, entries));
  EXPECT_TRUE(font);
  return font.value_or(PsfFont{});
}

std::vector<std::uint8_t> Rows(const CharacterGenerator& generator, std::uint8_t character) {
  const std::uint8_t* rows = GlyphRows(generator, character);
  return {rows, rows + generator.height_px};
}

TEST(PsfFont, ReadsBothFormatsWithTheirUnicodeTables) {
  // PSF 1: 256 glyphs of 2 rows; glyph 1 draws 'A' and U+0391, then a sequence (ignored),
  // glyph 2 draws 'B'.
  std::vector<std::uint8_t> psf1 = {0x36, 0x04, 0x02, 2};
  for (int glyph = 0; glyph < 256; ++glyph)
    psf1.insert(psf1.end(), 2, static_cast<std::uint8_t>(glyph));
  for (int glyph = 0; glyph < 256; ++glyph) {
    const auto put = [&](std::uint16_t value) {
      psf1.push_back(static_cast<std::uint8_t>(value));
      psf1.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    if (glyph == 1) {
      put('A');
      put(0x0391);
      put(0xFFFE);
      put('C');
      put(0x0301);
    }
    if (glyph == 2) put('B');
    put(0xFFFF);
  }
  const auto one = ParsePsf(psf1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->height_px, 2);
  EXPECT_EQ(GlyphOf(*one, U'A'), 1);
  EXPECT_EQ(GlyphOf(*one, U'\u0391'), 1);
  EXPECT_EQ(GlyphOf(*one, U'B'), 2);
  EXPECT_EQ(GlyphOf(*one, U'C'), std::nullopt) << "only part of a sequence";
  EXPECT_EQ(GlyphBytes(*one, 2)[1], 2);

  const auto two = ParsePsf(Psf2(3, {"a",
                                     "\xE2\x98\xBA"
                                     "b\xFE"
                                     "c\xCC\x81"}));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->glyphCount, 2);
  EXPECT_EQ(GlyphOf(*two, U'a'), 0);
  EXPECT_EQ(GlyphOf(*two, U'\u263A'), 1);
  EXPECT_EQ(GlyphOf(*two, U'b'), 1);
  EXPECT_EQ(GlyphOf(*two, U'c'), std::nullopt);
  EXPECT_EQ(GlyphBytes(*two, 1)[2], 2);
}

TEST(PsfFont, RefusesWhatIsNotAFontWithATable) {
  std::vector<std::uint8_t> noTable = Psf2(4, {"a"});
  noTable[12] = 0;
  std::vector<std::uint8_t> truncated = Psf2(4, {"a", "b"});
  truncated.resize(40);
  std::vector<std::uint8_t> unterminated = Psf2(4, {"a"});
  unterminated.pop_back();
  const std::vector<std::uint8_t> psf1NoTable = {0x36, 0x04, 0x00, 1};
  for (const auto& bytes :
       {noTable, truncated, unterminated, psf1NoTable, std::vector<std::uint8_t>{'P', 'K', 3, 4},
        std::vector<std::uint8_t>{}}) {
    EXPECT_FALSE(ParsePsf(bytes));
  }
  EXPECT_FALSE(ReadFontFile("/nonexistent/font.psf.gz"));
}

TEST(CharacterGenerator, TakesEachCharacterFromTheBestFontThatHasIt) {
  // The 14-row font has 'A' and U+2665; the 16-row one 'A', 'B' and the look-alike of ►.
  const std::vector<PsfFont> fonts = {Font(14, {"A", "\xE2\x99\xA5"}),
                                      Font(16, {"A", "B", "\xE2\x96\xB6"})};
  const CharacterGenerator generator = MakeCharacterGenerator(16, fonts);
  EXPECT_EQ(generator.height_px, 16);
  // The cell's own height first, though listed second.
  EXPECT_EQ(Rows(generator, 'A'), std::vector<std::uint8_t>(16, 1));
  EXPECT_EQ(Rows(generator, 'B'), std::vector<std::uint8_t>(16, 2));
  EXPECT_EQ(Rows(generator, 0x10), std::vector<std::uint8_t>(16, 3)) << "► as ▶";
  // From the 14-row font, its glyph with the top and bottom rows repeated.
  EXPECT_EQ(Rows(generator, 0x03), std::vector<std::uint8_t>(16, 2));
  // In neither: the 8x8 font, each row twice.
  const std::uint8_t* small = pc::GlyphRows('z');
  std::vector<std::uint8_t> doubled;
  for (int row = 0; row < 16; ++row)
    doubled.push_back(small[row / 2]);
  EXPECT_EQ(Rows(generator, 'z'), doubled);
  EXPECT_EQ(Rows(generator, 0xB0), std::vector<std::uint8_t>(16, 0)) << "nothing has it";
  EXPECT_EQ(generator.fromFonts, 4);
  EXPECT_EQ(generator.fromAdapterFont, 252);
}

TEST(CharacterGenerator, FitsGlyphsOfAnotherHeightToTheCell) {
  // A 16-row glyph whose rows count 0-15, into 14 rows: its middle rows.
  PsfFont tall = Font(16, {"A"});
  for (int row = 0; row < 16; ++row)
    tall.glyphs[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(row);
  std::vector<std::uint8_t> middle;
  for (int row = 1; row <= 14; ++row)
    middle.push_back(static_cast<std::uint8_t>(row));
  EXPECT_EQ(Rows(MakeCharacterGenerator(14, std::vector{tall}), 'A'), middle);
  // Into 8 rows, far shorter: every other row.
  EXPECT_EQ(Rows(MakeCharacterGenerator(8, std::vector{tall}), 'A'),
            (std::vector<std::uint8_t>{1, 3, 5, 7, 9, 11, 13, 15}));
  // A font that is not 8 dots wide is passed over.
  PsfFont wide = Font(16, {"A"});
  wide.width_px = 16;
  EXPECT_EQ(MakeCharacterGenerator(16, std::vector{wide}).fromFonts, 0);
}

// The console fonts of the host, as the window loads them: every character of code page
// 437 from a font file.
TEST(CharacterGenerator, TheConsoleFontsCoverCodePage437) {
  for (const int height : {8, 14, 16}) {
    SCOPED_TRACE(height);
    const std::string first = std::string(kConsoleFontDir) + "/" + ConsoleFontFiles(height)[0];
    if (!std::filesystem::exists(first)) GTEST_SKIP() << first << " is not installed";
    const CharacterGenerator generator = LoadCharacterGenerator(height);
    EXPECT_EQ(generator.fromAdapterFont, 0);
    EXPECT_NE(Rows(generator, 0xDB),
              std::vector<std::uint8_t>(static_cast<std::size_t>(height), 0));
    EXPECT_EQ(Rows(generator, 0xDB),
              std::vector<std::uint8_t>(static_cast<std::size_t>(height), 0xFF))
        << "the full block fills the cell";
  }
}

TEST(CharacterGenerator, WithoutFontFilesTheAdapterFontStandsIn) {
  const CharacterGenerator generator =
      LoadCharacterGenerator(14, testing_support::TempDir("no-fonts").string());
  EXPECT_EQ(generator.fromFonts, 0);
  EXPECT_NE(Rows(generator, 'A'), std::vector<std::uint8_t>(14, 0));
}

}  // namespace
}  // namespace host::screen
