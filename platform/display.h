// Display and cursor services: the three display modes, the graphics screen's pixels,
// the text cursor and the end of a printed line.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fast_path.h"
#include "platform/runtime.h"

inline constexpr std::int16_t TextMode = 0;
inline constexpr std::int16_t Graphics320x200 = 7;
inline constexpr std::int16_t Graphics640x350 = 9;

void SetDisplayMode(const std::int16_t& mode, const CallSite& site = CallSite::current());
void ClearScreen(const CallSite& site = CallSite::current());
[[gnu::always_inline]] inline void PlotPixel(const float& x, const float& y,
                                             const std::int16_t& colour,
                                             const CallSite& site = CallSite::current());
[[gnu::always_inline]] inline std::int16_t ReadPixel(const float& x, const float& y,
                                                     const CallSite& site = CallSite::current());
std::int16_t GetCursorRow(const CallSite& site = CallSite::current());
std::int16_t GetCursorColumn(const CallSite& site = CallSite::current());
void SetCursorPosition(const std::int16_t& row, const std::int16_t& column,
                       const CallSite& site = CallSite::current());
void PrintLine(std::string_view text, const CallSite& site = CallSite::current());

// The pixel services are the walk's inner loop, so they run inline whenever the call needs
// nothing but its time and the pixel: a display operation has run before, the point is on
// the screen (text modes have no pixels: width and height are 0) and Service is not due.
// Every other call takes the full path, which runs the whole service from its start.
// Always inlined, so that no compiler size budget leaves a call in the walk's loop.
namespace platform {

void PlotPixelFullPath(float x, float y, std::int16_t colour, CallSite site);
std::int16_t ReadPixelFullPath(float x, float y, CallSite site);

// The fast path's test, and its time spent when it passes: the pixel's index then.
[[gnu::always_inline]] inline bool PixelFastPath(float x, float y, std::size_t& index) {
  const FastPath& fast = gFastPath;
  const std::int64_t after_ns = TimeAfterCall_ns();
  // lrint rounds a half to the even neighbour, as the full path does; unsigned, a
  // negative coordinate fails the same test as one past the edge.
  const auto column = static_cast<unsigned long>(std::lrint(x));
  const auto row = static_cast<unsigned long>(std::lrint(y));
  const auto width = static_cast<unsigned long>(*fast.width_px);
  if (column >= width || row >= static_cast<unsigned long>(*fast.height_px) || !*fast.displayUsed ||
      ServiceDueAt(after_ns)) {
    return false;
  }
  *fast.now_ns = after_ns;
  index = row * width + column;
  return true;
}

}  // namespace platform

inline void PlotPixel(const float& x, const float& y, const std::int16_t& colour,
                      const CallSite& site) {
  std::size_t index = 0;
  if (colour >= 0 && colour <= 255 && platform::PixelFastPath(x, y, index)) {
    const platform::FastPath& fast = platform::gFastPath;
    (*fast.pixels)[index] = static_cast<std::uint8_t>(colour > 15 ? 15 : colour);
    ++*fast.changes;
    return;
  }
  platform::PlotPixelFullPath(x, y, colour, site);
}

inline std::int16_t ReadPixel(const float& x, const float& y, const CallSite& site) {
  std::size_t index = 0;
  if (platform::PixelFastPath(x, y, index)) return (*platform::gFastPath.pixels)[index];
  return platform::ReadPixelFullPath(x, y, site);
}
