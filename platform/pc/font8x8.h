// The character generator the display adapter draws text with in graphics modes.
#pragma once

#include <cstdint>

namespace pc {

// Eight rows of a character's 8x8 glyph, the leftmost pixel in the high bit; null for a
// character with no glyph.
const std::uint8_t* GlyphRows(std::uint8_t character);

}  // namespace pc
