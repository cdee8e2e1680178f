// Pieces the pixel encoders share: cursor moves, numbers, palette PNGs and base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/palette.h"

namespace host::terminal {

// CUP to the cell at column, row (0-based).
void AppendCursorTo(std::string& out, int column, int row);

// A number in decimal.
void AppendNumber(std::string& out, long long value);

// The PNG of a picture (colour numbers, row by row) in the palette's colours, as small as
// the terminal's frames need (host::EncodePalettePng, with only the colours it has and as few
// bits a pixel as they need); empty when it cannot be encoded. With transparentIndex 0-15
// that colour number is transparent. The pixels are taken (renumbered in place).
std::string PalettePng(std::vector<std::uint8_t> pixels, int width, int height,
                       const pc::Palette& palette, int transparentIndex = -1);

// Standard base64 (RFC 4648, with '=' padding).
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace host::terminal
