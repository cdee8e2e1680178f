/*
 * Turns the bytes of a PSF file into a PsfFont. ParsePsf chooses the parser by the leading magic
 * bytes; each parser checks the header against the size of the data, copies the glyph rows, then
 * walks the Unicode table, which has one entry per glyph in glyph order. Add gathers the pairs
 * unsorted, and Finish must run before the font is used, because GlyphOf searches them by halving.
 * A table that ends early rejects the whole font.
 */
#include "platform/host/screen/psf_font.h"

#include <algorithm>

#include "platform/host/cp437.h"

namespace host::screen {
namespace {

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint8_t kPsf1HasSequences = 0x04;
constexpr std::uint32_t kPsf2HasTable = 0x01;
// A font larger than this is not a console font.
constexpr std::uint32_t kMostGlyphs = 65536;
constexpr std::uint32_t kMostSide_px = 64;

// The caller makes sure that four bytes are there. Each byte is widened before its shift, so that
// a high top byte does not shift into the sign of an int.
std::uint32_t Little32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The first character a glyph's entry names wins: entries list the glyph's characters, then
// after a sequence mark the combining sequences it also draws, which we do not use.
void Add(PsfFont& font, char32_t character, int glyph) {
  font.characters.emplace_back(character, glyph);
}

void Finish(PsfFont& font) {
  // The stable sort keeps equal characters in table order and unique keeps the first of each run,
  // so the lower glyph number wins: if glyphs 5 and 9 both list a character, 5 stays.
  std::stable_sort(font.characters.begin(), font.characters.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
  font.characters.erase(std::unique(font.characters.begin(), font.characters.end(), same),
                        font.characters.end());
}

std::optional<PsfFont> ParsePsf1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::uint8_t mode = bytes[2];
  if ((mode & (kPsf1HasTable | kPsf1HasSequences)) == 0) return std::nullopt;
  PsfFont font;
  font.width_px = 8;
  font.height_px = bytes[3];
  font.bytesPerRow = 1;
  font.glyphCount = (mode & kPsf1Has512) != 0 ? 512 : 256;
  const auto glyphBytes = static_cast<std::size_t>(font.glyphCount * font.height_px);
  // Checked before the copy, which would otherwise read past the end of a short file.
  if (font.height_px == 0 || bytes.size() < 4 + glyphBytes) return std::nullopt;
  font.glyphs.assign(bytes.begin() + 4,
                     bytes.begin() + 4 + static_cast<std::ptrdiff_t>(glyphBytes));
  std::size_t at = 4 + glyphBytes;
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > bytes.size()) return std::nullopt;
      const auto value = static_cast<char32_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      // Set before the test below, so the mark itself is not added as a character either. All that
      // follows up to 0xFFFF is skipped.
      if (value == 0xFFFE) inSequence = true;
      if (!inSequence) Add(font, value, glyph);
    }
  }
  Finish(font);
  return font;
}

std::optional<PsfFont> ParsePsf2(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 32) return std::nullopt;
  const std::uint32_t headerSize = Little32(bytes, 8);
  const std::uint32_t flags = Little32(bytes, 12);
  const std::uint32_t count = Little32(bytes, 16);
  const std::uint32_t glyphSize = Little32(bytes, 20);
  const std::uint32_t height = Little32(bytes, 24);
  const std::uint32_t width = Little32(bytes, 28);
  // glyphSize must agree with the sides, rows being padded to whole bytes: 9 wide and 16 high
  // needs 16 * 2 = 32. The end of the glyphs is summed in 64 bits, since a huge headerSize could
  // wrap in 32 and pass. Later steps rely on these limits.
  if ((flags & kPsf2HasTable) == 0 || count == 0 || count > kMostGlyphs || height == 0 ||
      height > kMostSide_px || width == 0 || width > kMostSide_px ||
      glyphSize != height * ((width + 7) / 8) || headerSize < 32 ||
      headerSize + std::uint64_t{count} * glyphSize > bytes.size()) {
    return std::nullopt;
  }
  PsfFont font;
  font.width_px = static_cast<int>(width);
  font.height_px = static_cast<int>(height);
  font.bytesPerRow = static_cast<int>((width + 7) / 8);
  font.glyphCount = static_cast<int>(count);
  const auto glyphsEnd = headerSize + count * glyphSize;
  font.glyphs.assign(bytes.begin() + headerSize, bytes.begin() + glyphsEnd);
  // Glyphs start at headerSize, not at a fixed 32, so a longer header is skipped; the table
  // follows the last glyph directly.
  std::size_t at = glyphsEnd;
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at >= bytes.size()) return std::nullopt;
      // The bytes FF and FE cannot occur in UTF-8, so they are tested before decoding and cannot
      // be mistaken for part of a character.
      if (bytes[at] == 0xFF) {
        ++at;
        break;
      }
      if (bytes[at] == 0xFE) {
        inSequence = true;
        ++at;
        continue;
      }
      const Utf8Step step = DecodeUtf8(bytes.subspan(at));
      if (step.status != Utf8Status::Complete) return std::nullopt;
      at += step.length;
      if (!inSequence) Add(font, step.codePoint, glyph);
    }
  }
  Finish(font);
  return font;
}

}  // namespace

std::optional<PsfFont> ParsePsf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 &&
      std::equal(std::begin(kPsf1Magic), std::end(kPsf1Magic), bytes.begin())) {
    return ParsePsf1(bytes);
  }
  if (bytes.size() >= 4 &&
      std::equal(std::begin(kPsf2Magic), std::end(kPsf2Magic), bytes.begin())) {
    return ParsePsf2(bytes);
  }
  return std::nullopt;
}

std::optional<int> GlyphOf(const PsfFont& font, char32_t character) {
  const auto found = std::lower_bound(
      font.characters.begin(), font.characters.end(), character,
      [](const std::pair<char32_t, int>& entry, char32_t c) { return entry.first < c; });
  // The search stops at the first entry not below the character, which may be a later one, hence
  // the second test.
  if (found == font.characters.end() || found->first != character) return std::nullopt;
  return found->second;
}

// The glyph must be from 0 to glyphCount - 1, as there is no check here. The span points into the
// font and is valid only while its glyphs are.
std::span<const std::uint8_t> GlyphBytes(const PsfFont& font, int glyph) {
  const auto size = static_cast<std::size_t>(font.height_px * font.bytesPerRow);
  return std::span(font.glyphs).subspan(static_cast<std::size_t>(glyph) * size, size);
}

}  // namespace host::screen
