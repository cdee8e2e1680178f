// Pieces the pixel encoders share: cursor moves, numbers, palette PNGs and base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pc/palette.h"

namespace host::terminal {

// CUP to the cell at column, row (0-based).
void AppendCursorTo(std::string& out, int column, int row);

// A number in decimal.
void AppendNumber(std::string& out, long long value);

// A PNG of palette indices (four bits a pixel) in the palette's 16 colours; empty when
// libpng fails.
std::vector<std::uint8_t> PalettePng(const std::vector<std::uint8_t>& pixels, int width, int height,
                                     const pc::Palette& palette);

// Standard base64 (RFC 4648, with '=' padding).
void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace host::terminal
