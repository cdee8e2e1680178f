// Console fonts in the PC Screen Font formats (PSF 1 and 2, as Linux consoles load them,
// plain or gzip-compressed), with the Unicode table that says which characters each
// glyph draws.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace host::screen {

struct PsfFont {
  int width_px = 0;
  int height_px = 0;
  int glyphCount = 0;
  int bytesPerRow = 0;
  std::vector<std::uint8_t> glyphs;  // glyph after glyph, row after row, high bit leftmost
  std::vector<std::pair<char32_t, int>> characters;  // character -> glyph, sorted
};

// The font in the bytes of a PSF file; nullopt when they are not one or it has no Unicode
// table (without one, which glyph is which character is anybody's guess).
std::optional<PsfFont> ParsePsf(std::span<const std::uint8_t> bytes);
// The file's bytes, uncompressed when it is gzip-compressed; nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFontFile(const std::string& path);
// The glyph that draws the character, if the font has one.
std::optional<int> GlyphOf(const PsfFont& font, char32_t character);
// The rows of a glyph of the font.
std::span<const std::uint8_t> GlyphBytes(const PsfFont& font, int glyph);

}  // namespace host::screen
