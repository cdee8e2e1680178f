// Palette PNGs of 16-colour pictures: the captures, and the terminal's pixel images.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/pc/palette.h"

namespace host {

// How the picture is written. The default is the captures': eight bits a pixel, libpng's
// own compression and row filters.
struct PngEncoding {
  int bitDepth = 8;           // 8, 4, 2 or 1 (several pixels a byte in the file)
  int compressionLevel = -1;  // zlib's 0 to 9; -1 libpng's default
  bool filterUp = false;      // every row as its difference from the one above
  int transparentIndex = -1;  // 0-15: that colour number is transparent (tRNS); -1 none
  int paletteSize = 16;       // the palette's first colours written (PLTE), 1 to 16
};

// pixels: width × height colour numbers 0–15, row by row, one a byte. False when they cannot
// be encoded.
bool EncodePalettePng(int width, int height, std::span<const std::uint8_t> pixels, std::string& png,
                      const pc::Palette& palette = pc::kDefaultPalette,
                      const PngEncoding& encoding = {});

}  // namespace host
