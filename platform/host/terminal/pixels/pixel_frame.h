// A graphics frame as the terminal's pictures take it: one byte per pixel, row by row,
// holding a colour index (the low four bits count). Pixels missing from a short span read
// as colour 0.
#pragma once

#include <cstdint>
#include <span>

namespace host::terminal {

struct PixelFrame {
  int width_px = 0;
  int height_px = 0;
  std::span<const std::uint8_t> pixels;
};

}  // namespace host::terminal
