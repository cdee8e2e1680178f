/*
 * Maps a 16-colour screen image onto the pixels of a window. FitFourByThree picks the rectangle,
 * MakeScaler works out once which source column and row each of its pixels shows, and
 * DrawImageRows then only looks these up, for just the rows asked for. A Scaler holds for one
 * rectangle and one source size, so a change of either needs a new one. Nothing here clips to the
 * target: the rectangle must lie inside it.
 */
#include "platform/host/screen/picture_scaler.h"

#include <algorithm>

#include "platform/host/monitor_shape.h"

namespace host::screen {
namespace {

constexpr int kUnitWidth_px = 320;
constexpr int kUnitHeight_px = 240;
constexpr int kMostUnits = 3;

void FillRect(PixelTarget target, int x, int y, int width, int height, std::uint32_t colour) {
  if (width <= 0 || height <= 0) return;
  for (int row = y; row < y + height; ++row) {
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch_px + x;
    std::fill(out, out + width, colour);
  }
}

}  // namespace

PixelRect FitFourByThree(int windowWidth_px, int windowHeight_px) {
  PixelRect rect;
  // Cross-multiplied in 64 bits, so the shapes are compared without rounding. A window of 1000x600
  // is wider than 4:3: the height decides, giving 800x600 with 100 pixels left over on each side.
  if (static_cast<std::int64_t>(windowWidth_px) * kMonitorHeight >=
      static_cast<std::int64_t>(windowHeight_px) * kMonitorWidth) {
    rect.height_px = windowHeight_px;
    rect.width_px = static_cast<int>(static_cast<std::int64_t>(windowHeight_px) * kMonitorWidth /
                                     kMonitorHeight);
  } else {
    rect.width_px = windowWidth_px;
    rect.height_px = static_cast<int>(static_cast<std::int64_t>(windowWidth_px) * kMonitorHeight /
                                      kMonitorWidth);
  }
  rect.x_px = (windowWidth_px - rect.width_px) / 2;
  rect.y_px = (windowHeight_px - rect.height_px) / 2;
  return rect;
}

WindowSize FirstWindowSize(int roomWidth_px, int roomHeight_px) {
  // A room of 1920x1000 holds min(6, 4) = 4 units, cut to 3. A room under one unit gives 0, raised
  // to 1, so the window can then be larger than the room.
  const int units = std::clamp(
      std::min(roomWidth_px / kUnitWidth_px, roomHeight_px / kUnitHeight_px), 1, kMostUnits);
  return {units * kUnitWidth_px, units * kUnitHeight_px};
}

Scaler MakeScaler(PixelRect rect, int sourceWidth_px, int sourceHeight_px) {
  Scaler scaler{rect, sourceWidth_px, sourceHeight_px, {}, {}};
  // The tables stay empty here, which DrawImageRows takes as nothing to draw.
  if (sourceWidth_px <= 0 || sourceHeight_px <= 0) return scaler;
  scaler.sourceColumn.resize(static_cast<std::size_t>(std::max(rect.width_px, 0)));
  for (int x = 0; x < rect.width_px; ++x) {
    scaler.sourceColumn[static_cast<std::size_t>(x)] =
        NearestSource(x, rect.width_px, sourceWidth_px);
  }
  scaler.sourceRow.resize(static_cast<std::size_t>(std::max(rect.height_px, 0)));
  for (int y = 0; y < rect.height_px; ++y) {
    scaler.sourceRow[static_cast<std::size_t>(y)] =
        NearestSource(y, rect.height_px, sourceHeight_px);
  }
  return scaler;
}

RowSpan DrawImageRows(const Scaler& scaler, const ScreenImage& image, int firstRow, int endRow,
                      const PixelColours& colours, PixelTarget target) {
  if (image.width_px != scaler.sourceWidth_px || image.height_px != scaler.sourceHeight_px ||
      scaler.sourceRow.empty()) {
    return {};
  }
  // The source rows are in order down the rectangle: the rows to draw are one run.
  const auto rowsBegin = scaler.sourceRow.begin();
  // With 200 source rows on 480, source row 10 is shown by rectangle rows 24 and 25, so [10, 11)
  // gives the span 24 to 26, plus rect.y_px. When shrinking, a source row may have no row at all
  // and the span is empty.
  const auto from = std::lower_bound(rowsBegin, scaler.sourceRow.end(), firstRow);
  const auto to = std::lower_bound(from, scaler.sourceRow.end(), endRow);
  const PixelRect& rect = scaler.rect;
  const std::uint32_t* previous = nullptr;
  int previousRow = -1;
  for (auto at = from; at != to; ++at) {
    const int y = rect.y_px + static_cast<int>(at - rowsBegin);
    std::uint32_t* out =
        target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch_px + rect.x_px;
    // A source row shown several times is looked up once and then copied from the window row just
    // above.
    if (*at == previousRow) {
      std::copy(previous, previous + rect.width_px, out);
    } else {
      const std::uint8_t* source =
          image.pixels.data() + static_cast<std::ptrdiff_t>(*at) * image.width_px;
      for (int x = 0; x < rect.width_px; ++x) {
        out[x] = colours[source[scaler.sourceColumn[static_cast<std::size_t>(x)]] & 0x0F];
      }
    }
    previous = out;
    previousRow = *at;
  }
  return {rect.y_px + static_cast<int>(from - rowsBegin),
          rect.y_px + static_cast<int>(to - rowsBegin)};
}

// The bands above and below take the full width, those at the sides only the rectangle's height,
// so no pixel is filled twice. FillRect drops bands of no size.
void FillAround(PixelRect rect, std::uint32_t colour, PixelTarget target) {
  FillRect(target, 0, 0, target.width_px, rect.y_px, colour);
  FillRect(target, 0, rect.y_px + rect.height_px, target.width_px,
           target.height_px - rect.y_px - rect.height_px, colour);
  FillRect(target, 0, rect.y_px, rect.x_px, rect.height_px, colour);
  FillRect(target, rect.x_px + rect.width_px, rect.y_px,
           target.width_px - rect.x_px - rect.width_px, rect.height_px, colour);
}

}  // namespace host::screen
