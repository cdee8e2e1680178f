// The picture in the window: the screen image stretched to the largest 4:3 rectangle the
// window holds, dot by dot to the nearest (no blending), black around it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/screen/pixel_rect.h"
#include "platform/host/screen/screen_image.h"

namespace host::screen {

// The largest rectangle of 4:3 that fits in the window, centred.
PixelRect FitFourByThree(int windowWidth_px, int windowHeight_px);

struct WindowSize {
  int width_px = 0;
  int height_px = 0;
};
// The window's first size: the largest whole multiple of 320x240 that fits in the room,
// three times (960x720) at most and once at least.
WindowSize FirstWindowSize(int roomWidth_px, int roomHeight_px);

// The dot of the source that a dot of the destination shows: the one under its centre.
inline int NearestSource(int destination, int destinationSize, int sourceSize) {
  return static_cast<int>((2 * static_cast<std::int64_t>(destination) + 1) * sourceSize /
                          (2 * static_cast<std::int64_t>(destinationSize)));
}

// How an image of one size maps onto a rectangle of the window.
struct Scaler {
  PixelRect rect{};
  int sourceWidth_px = 0;
  int sourceHeight_px = 0;
  std::vector<int> sourceColumn;  // for each column of the rectangle
  std::vector<int> sourceRow;     // for each row of the rectangle
};
Scaler MakeScaler(PixelRect rect, int sourceWidth_px, int sourceHeight_px);

// Window pixels of 32 bits, a row every pitch_px pixels.
struct PixelTarget {
  std::uint32_t* pixels = nullptr;
  int width_px = 0;
  int height_px = 0;
  int pitch_px = 0;
};
using PixelColours = std::array<std::uint32_t, 16>;

struct RowSpan {
  int first = 0;
  int end = 0;  // one past the last
};
// Draws the rectangle's rows that show rows [firstRow, endRow) of the image; the rows of the
// window they are.
RowSpan DrawImageRows(const Scaler& scaler, const ScreenImage& image, int firstRow, int endRow,
                      const PixelColours& colours, PixelTarget target);
// Fills the window outside the rectangle with the colour.
void FillAround(PixelRect rect, std::uint32_t colour, PixelTarget target);

}  // namespace host::screen
