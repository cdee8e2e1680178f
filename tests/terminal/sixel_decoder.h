// A small sixel decoder for the tests: reads what the sixel encoder writes back into
// pixels, strict about the parts of the format the encoder uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/palette.h"

namespace host::terminal::testing {

struct SixelImage {
  // The DCS parameters and the raster attributes ("Pan;Pad;Ph;Pv).
  std::string parameters;
  int aspectNumerator = 0;
  int aspectDenominator = 0;
  int rasterWidth_px = 0;
  int rasterHeight_px = 0;
  // The raster size: a pixel drawn outside it is a fault.
  int width_px = 0;
  int height_px = 0;
  std::vector<bool> drawn;      // per pixel, row by row
  std::vector<pc::Rgb> pixels;  // the colour of each drawn pixel
  int registersDefined = 0;     // distinct registers given a colour
  bool endsWithGraphicsNewLine = false;
  bool Drawn(int x, int y) const { return drawn[static_cast<std::size_t>(y * width_px + x)]; }
  pc::Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width_px + x)]; }
};

// The 8-bit level a terminal gives a percent level.
int LevelOfPercent(int percent);

// `body`: what comes between ESC P and ESC \ (parameters, 'q', the sixel data). Nothing
// on a fault, described in `error`.
std::optional<SixelImage> DecodeSixel(std::string_view body, std::string& error);

}  // namespace host::terminal::testing
