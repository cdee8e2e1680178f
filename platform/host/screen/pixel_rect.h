// A rectangle of pixels: of the screen image, or of a picture made of it (a window's, a
// terminal's), then relative to the picture's top-left pixel.
#pragma once

namespace host::screen {

struct PixelRect {
  int x_px = 0;
  int y_px = 0;
  int width_px = 0;
  int height_px = 0;
  bool Empty() const { return width_px <= 0 || height_px <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace host::screen
