#include "platform/host/screen/character_generator.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/host/cp437.h"
#include "platform/pc/font8x8.h"

namespace host::screen {
namespace {

// Other code points that console fonts give the same picture: the PC's arrowheads as
// Unicode's newer triangles.
char32_t LookAlike(char32_t character) {
  switch (character) {
    case U'\u25BA':  // black right-pointing pointer
      return U'\u25B6';
    case U'\u25C4':  // black left-pointing pointer
      return U'\u25C0';
    default:
      return 0;
  }
}

std::optional<int> FindGlyph(const PsfFont& font, char32_t character) {
  if (const auto glyph = GlyphOf(font, character)) return glyph;
  if (const char32_t other = LookAlike(character); other != 0) return GlyphOf(font, other);
  return std::nullopt;
}

// A glyph of a height within this many rows of the cell's keeps its rows as they are.
constexpr int kMostRowsToFit = 2;

// The glyph's rows fitted to the cell. Nearly as tall: centred, cut at top and bottom when
// taller, its first and last rows repeated when shorter. Else its rows stretched or
// shrunk to the cell's, each row of the cell the nearest row of the glyph.
void FitGlyph(const std::uint8_t* glyph, int glyphHeight, int height, std::uint8_t* out) {
  const bool nearly = std::abs(glyphHeight - height) <= kMostRowsToFit;
  const int offset = (glyphHeight - height) / 2;
  for (int row = 0; row < height; ++row) {
    const int from = nearly ? std::clamp(row + offset, 0, glyphHeight - 1)
                            : (2 * row + 1) * glyphHeight / (2 * height);
    out[row] = glyph[from];
  }
}

}  // namespace

CharacterGenerator MakeCharacterGenerator(int height_px, std::span<const PsfFont> fonts) {
  CharacterGenerator generator;
  generator.height_px = std::clamp(height_px, 8, kMostGlyphRows);
  const int height = generator.height_px;
  // Fonts of the cell's height first, each group in the order given.
  std::vector<const PsfFont*> order;
  for (const PsfFont& font : fonts) {
    if (font.width_px == 8 && font.height_px == height) order.push_back(&font);
  }
  for (const PsfFont& font : fonts) {
    if (font.width_px == 8 && font.height_px != height) order.push_back(&font);
  }
  for (int c = 0; c < 256; ++c) {
    const auto character = static_cast<std::uint8_t>(c);
    std::uint8_t* out = generator.rows.data() + c * kMostGlyphRows;
    const char32_t unicode = Cp437ToUnicode(character);
    bool found = false;
    for (const PsfFont* font : order) {
      if (const auto glyph = FindGlyph(*font, unicode)) {
        FitGlyph(GlyphBytes(*font, *glyph).data(), font->height_px, height, out);
        found = true;
        break;
      }
    }
    if (found) {
      ++generator.fromFonts;
      continue;
    }
    ++generator.fromAdapterFont;
    constexpr std::uint8_t kBlank[8] = {};
    const std::uint8_t* small = pc::GlyphRows(character);
    FitGlyph(small != nullptr ? small : kBlank, 8, height, out);
  }
  return generator;
}

std::vector<std::string> ConsoleFontFiles(int height_px) {
  // The VGA-style fonts with the widest coverage of code page 437; the 14- and 16-row ones
  // stand in for each other's few missing characters.
  switch (height_px) {
    case 14:
      return {"Uni2-VGA14.psf.gz", "Uni2-VGA16.psf.gz"};
    case 16:
      return {"Uni2-VGA16.psf.gz", "Uni2-VGA14.psf.gz"};
    case 8:
      return {"Uni2-VGA8.psf.gz", "Uni2-VGA16.psf.gz"};
    default:
      return {"Uni2-VGA16.psf.gz", "Uni2-VGA14.psf.gz", "Uni2-VGA8.psf.gz"};
  }
}

CharacterGenerator LoadCharacterGenerator(int height_px, const std::string& fontDir) {
  std::vector<PsfFont> fonts;
  for (const std::string& name : ConsoleFontFiles(height_px)) {
    const auto bytes = ReadFontFile(fontDir + "/" + name);
    if (!bytes) continue;
    if (auto font = ParsePsf(*bytes)) fonts.push_back(std::move(*font));
  }
  return MakeCharacterGenerator(height_px, fonts);
}

}  // namespace host::screen
