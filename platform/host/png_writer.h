// Writes an 8-bit palette PNG of a graphics screen in the default 16-colour palette.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

// The default 16-colour palette as 0xRRGGBB.
inline constexpr std::uint32_t kDefaultPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// pixels: width × height colour numbers 0–15, row by row. False when the file cannot be
// written.
bool WritePalettePng(const std::string& path, int width, int height,
                     std::span<const std::uint8_t> pixels);

}  // namespace host
