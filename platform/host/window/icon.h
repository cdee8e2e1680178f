// The window's icon: a small maze in the screen's colours, light blue walls and the yellow
// walk through them on black, drawn here rather than read from a file.
#pragma once

#include <cstdint>
#include <vector>

namespace host::window {

struct Icon {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB a pixel, row by row
};

Icon MazeIcon();

}  // namespace host::window
