// The character generator of the window's text modes: a glyph for each of the 256
// characters of code page 437, 8 dots wide and as tall as the mode's character cell.
// The glyphs come from the console fonts of the host (their Unicode tables say which
// glyph is which character); what no font has comes from the adapter's 8x8 font, stretched.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/screen/psf_font.h"

namespace host::screen {

inline constexpr int kMostGlyphRows = 16;

struct CharacterGenerator {
  int height_px = 16;
  // Row r of character c at [c * kMostGlyphRows + r], the leftmost dot in the high bit.
  std::array<std::uint8_t, 256 * kMostGlyphRows> rows{};
  // How many characters came from a font file, and how many from the 8x8 font.
  int fromFonts = 0;
  int fromAdapterFont = 0;
};

inline const std::uint8_t* GlyphRows(const CharacterGenerator& generator, std::uint8_t character) {
  return generator.rows.data() + character * kMostGlyphRows;
}

// The glyphs for cells of height_px rows (8 to 16): each character from the first font
// that has it at that height, else from the first that has it at another, else from the
// adapter's 8x8 font (printable ASCII). A glyph of another height is fitted to the cell:
// within two rows, centred, cut or with its top and bottom rows repeated, so that lines
// and blocks still meet the cell's edges; else stretched or shrunk row by row.
// Fonts that are not 8 dots wide are passed over.
CharacterGenerator MakeCharacterGenerator(int height_px, std::span<const PsfFont> fonts);

// Where the window's text fonts are: the Linux console fonts of the console-setup package.
inline constexpr const char* kConsoleFontDir = "/usr/share/consolefonts";
// The font files tried for cells of that height, best first.
std::vector<std::string> ConsoleFontFiles(int height_px);
// MakeCharacterGenerator over the console fonts for that height that can be read.
CharacterGenerator LoadCharacterGenerator(int height_px,
                                          const std::string& fontDir = kConsoleFontDir);

}  // namespace host::screen
