// An 8-bit palette PNG of a graphics screen in the adapter's default 16-colour palette.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

// pixels: width × height colour numbers 0–15, row by row. False when they cannot be
// encoded.
bool EncodePalettePng(int width, int height, std::span<const std::uint8_t> pixels,
                      std::string& png);

}  // namespace host
