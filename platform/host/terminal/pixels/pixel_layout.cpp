/*
 * Works out where a frame's picture sits on the terminal, maps between frame pixels, screen pixels
 * and cells, and picks the screen rectangles to send after a change. PlacePixels comes first: its
 * placement is the input of the other functions, which keep no state between calls. SpanOf and
 * IndexAt are the two directions of one mapping, so the pixels that ScalePixels reads agree with
 * the rectangles derived from spans. Screen positions are relative to the picture's corner until
 * CellsOf adds the origin cell.
 */
#include "platform/host/terminal/pixels/pixel_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/host/monitor_shape.h"

namespace host::terminal {
namespace {

// Rounds up, for a value of zero or more and a positive divisor: 960 pixels in cells of 9 need 968
// / 9 = 107 cells. The sum is taken in 64 bits so that a value near the int limit does not
// overflow.
int CeilDiv(int value, int divisor) {
  return static_cast<int>((std::int64_t{value} + divisor - 1) / divisor);
}

// The screen pixels of frame pixel `index` along an axis of `frameSize` frame pixels shown
// on `screenSize` screen pixels.
PixelSpan SpanOf(int index, int frameSize, int screenSize) {
  // An index inside the range implies frameSize > 0, so the division in `edge` cannot be by zero.
  if (index < 0 || index >= frameSize || screenSize <= 0) return {};
  // A span's end is the same expression as the next span's begin, so neighbours meet without gap
  // or overlap. 3 frame pixels on 8 screen pixels have edges 0, 2, 5, 8; 4 on 3 have edges 0, 0,
  // 1, 2, 3, which leaves pixel 0 an empty span.
  const auto edge = [&](int i) {
    return static_cast<int>(static_cast<std::int64_t>(i) * screenSize / frameSize);
  };
  return {edge(index), edge(index + 1)};
}

// The frame pixel whose span holds screen pixel `at`: the last one starting at or before it.
int IndexAt(int at, int frameSize, int screenSize) {
  if (frameSize <= 0 || screenSize <= 0) return 0;
  // Solves floor(i * screenSize / frameSize) <= at for the largest i. With 3 frame pixels on 8,
  // screen pixel 4 gives (5 * 3 - 1) / 8 = 1, whose span is [2, 5). With 4 on 3, screen pixel 0
  // gives 1, passing over pixel 0, which has no span.
  const std::int64_t index = ((static_cast<std::int64_t>(at) + 1) * frameSize - 1) / screenSize;
  return static_cast<int>(std::clamp<std::int64_t>(index, 0, frameSize - 1));
}

}  // namespace

// Example: 120 × 40 cells of 9 × 20 give a room of 1080 × 800. The height allows a width of 1066;
// rounding to 960 loses 106, within a tenth, so the picture is 960 × 720. It covers 107 × 36
// cells, starting at column 6, row 2.
PixelPlacement PlacePixels(TerminalSize terminal, CellSize cell, int frameWidth_px,
                           int frameHeight_px) {
  PixelPlacement placement;
  placement.frameWidth_px = frameWidth_px;
  placement.frameHeight_px = frameHeight_px;
  placement.cell = cell;
  // The early returns leave width_px and height_px at zero, which is what makes the placement not
  // Usable().
  if (cell.width_px <= 0 || cell.height_px <= 0 || cell.width_px > kMostCell_px ||
      cell.height_px > kMostCell_px || frameWidth_px <= 0 || frameHeight_px <= 0 ||
      terminal.columns <= 0 || terminal.rows <= 0) {
    return placement;
  }
  const std::int64_t roomWidth_px =
      std::min<std::int64_t>(std::int64_t{terminal.columns} * cell.width_px, kMostWidth_px);
  const std::int64_t roomHeight_px =
      std::min<std::int64_t>(std::int64_t{terminal.rows} * cell.height_px, kMostHeight_px);
  std::int64_t width_px = std::min(roomWidth_px, roomHeight_px * kMonitorWidth / kMonitorHeight);
  const std::int64_t whole_px = width_px / kWholeScaleWidth_px * kWholeScaleWidth_px;
  // A width of 600 stays as it is: 320 would lose 280, far more than a tenth.
  if (whole_px > 0 && (width_px - whole_px) * 10 <= width_px) width_px = whole_px;
  // Taken from the rounded width, so the shape holds; rounding down keeps it within the room's
  // height.
  const std::int64_t height_px = width_px * kMonitorHeight / kMonitorWidth;
  if (width_px <= 0 || height_px <= 0) return placement;
  placement.width_px = static_cast<int>(width_px);
  placement.height_px = static_cast<int>(height_px);
  placement.columns = CeilDiv(placement.width_px, cell.width_px);
  placement.rows = CeilDiv(placement.height_px, cell.height_px);
  // The picture fits the terminal, so neither origin is negative; an odd cell left over goes to
  // the right or the bottom.
  placement.originColumn = (terminal.columns - placement.columns) / 2;
  placement.originRow = (terminal.rows - placement.rows) / 2;
  return placement;
}

PixelSpan ColumnSpan(const PixelPlacement& placement, int column) {
  return SpanOf(column, placement.frameWidth_px, placement.width_px);
}

PixelSpan RowSpan(const PixelPlacement& placement, int row) {
  return SpanOf(row, placement.frameHeight_px, placement.height_px);
}

int FrameColumnAt(const PixelPlacement& placement, int x_px) {
  return IndexAt(x_px, placement.frameWidth_px, placement.width_px);
}

int FrameRowAt(const PixelPlacement& placement, int y_px) {
  return IndexAt(y_px, placement.frameHeight_px, placement.height_px);
}

PixelRect WholeFrame(const PixelPlacement& placement) {
  return {0, 0, placement.frameWidth_px, placement.frameHeight_px};
}

PixelRect ScreenRectOf(const PixelPlacement& placement, PixelRect changed) {
  if (!placement.Usable()) return {};
  const int left = std::max(changed.x_px, 0);
  const int top = std::max(changed.y_px, 0);
  const int right = std::min(changed.x_px + changed.width_px, placement.frameWidth_px);
  const int bottom = std::min(changed.y_px + changed.height_px, placement.frameHeight_px);
  // Past this check `left` and `right - 1` are valid frame columns, and `top` and `bottom - 1`
  // valid rows, so the spans below are not empty for being out of range.
  if (changed.Empty() || left >= right || top >= bottom) return {};
  int x0 = ColumnSpan(placement, left).begin_px;
  int x1 = ColumnSpan(placement, right - 1).end_px;
  int y0 = RowSpan(placement, top).begin_px;
  int y1 = RowSpan(placement, bottom - 1).end_px;
  // When the picture is smaller than the frame, the changed pixels may have no screen pixels at
  // all.
  if (x0 >= x1 || y0 >= y1) return {};
  const int cellWidth_px = placement.cell.width_px;
  const int cellHeight_px = placement.cell.height_px;
  // Widens outwards to cells: with cells 9 wide, [13, 25) becomes [9, 27). At the right edge of a
  // picture 960 wide the end would round to 963 and is cut back to 960.
  x0 = x0 / cellWidth_px * cellWidth_px;
  y0 = y0 / cellHeight_px * cellHeight_px;
  x1 = std::min(CeilDiv(x1, cellWidth_px) * cellWidth_px, placement.width_px);
  y1 = std::min(CeilDiv(y1, cellHeight_px) * cellHeight_px, placement.height_px);
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// A rectangle of the picture's cells, [left, right) by [top, bottom).
struct CellBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

CellBox Union(const CellBox& a, const CellBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Equal edges count, so a box is inside itself and both halves of a union are inside it; the
// joining below relies on this.
bool Inside(const CellBox& inner, const CellBox& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

PixelRect ScreenOf(const PixelPlacement& placement, const CellBox& box) {
  const int x0 = box.left * placement.cell.width_px;
  const int y0 = box.top * placement.cell.height_px;
  const int x1 = std::min(box.right * placement.cell.width_px, placement.width_px);
  const int y1 = std::min(box.bottom * placement.cell.height_px, placement.height_px);
  return {x0, y0, x1 - x0, y1 - y0};
}

double CostOf(const PixelPlacement& placement, const CellBox& box, const ImageCost& cost) {
  const PixelRect screen = ScreenOf(placement, box);
  return cost.perImage_bytes +
         cost.perPixel_bytes * static_cast<double>(screen.width_px) * screen.height_px;
}

// Beyond this many runs of changed cells the changes are everywhere: one image for all.
constexpr std::size_t kMostRuns = 256;
// A full-screen terminal of small cells has some 100,000.
constexpr long long kMostCells = 1 << 18;

}  // namespace

// Works in three steps: flag the cells under changed pixels, gather them into boxes, then join
// boxes while that lowers the estimated cost.
std::vector<PixelRect> ChangedScreenRects(std::span<const std::uint8_t> before,
                                          std::span<const std::uint8_t> now,
                                          const PixelPlacement& placement, const ImageCost& cost,
                                          std::uint64_t* changedPixels) {
  if (!placement.Usable()) return {};
  const int frameWidth = placement.frameWidth_px;
  const int frameHeight = placement.frameHeight_px;
  const auto width = static_cast<std::size_t>(frameWidth);
  if (before.size() < width * static_cast<std::size_t>(frameHeight) || now.size() < before.size()) {
    return {};
  }
  const int columns = CeilDiv(placement.width_px, placement.cell.width_px);
  const int rows = CeilDiv(placement.height_px, placement.cell.height_px);
  // A picture of more cells than a grid of them is worth (a window of tiny cells): the
  // box around the changes.
  const bool grid = static_cast<long long>(columns) * rows <= kMostCells;
  std::vector<std::uint8_t> changed(grid ? static_cast<std::size_t>(columns * rows) : 0);
  // Starts inside out, so the first Union takes over the changed box as it is; if it is still
  // inside out after the scan, no change shows.
  CellBox all{columns, rows, 0, 0};
  for (int y = 0; y < frameHeight; ++y) {
    const std::uint8_t* const a = before.data() + static_cast<std::size_t>(y) * width;
    const std::uint8_t* const b = now.data() + static_cast<std::size_t>(y) * width;
    if (std::equal(a, a + width, b)) continue;
    const PixelSpan down = RowSpan(placement, y);
    const bool rowShows = down.begin_px < down.end_px;
    // A row without screen pixels is scanned only to count its changes; `top` and `bottom` are
    // then not used.
    if (!rowShows && changedPixels == nullptr) continue;
    const int top = down.begin_px / placement.cell.height_px;
    // The end is exclusive, so the last pixel decides the cell: rows [14, 18) with cells 16 high
    // touch cell rows 0 and 1.
    const int bottom = (down.end_px - 1) / placement.cell.height_px;
    for (int x = 0; x < frameWidth; ++x) {
      if (a[x] == b[x]) continue;
      // Added to the caller's value, not reset, so the caller sets the starting count.
      if (changedPixels != nullptr) ++*changedPixels;
      if (!rowShows) continue;
      const PixelSpan across = ColumnSpan(placement, x);
      if (across.begin_px >= across.end_px) continue;
      const int left = across.begin_px / placement.cell.width_px;
      const int right = (across.end_px - 1) / placement.cell.width_px;
      if (grid) {
        for (int row = top; row <= bottom; ++row) {
          for (int column = left; column <= right; ++column)
            changed[static_cast<std::size_t>(row * columns + column)] = 1;
        }
      }
      all = Union(all, {left, top, right + 1, bottom + 1});
    }
  }
  if (all.left >= all.right) return {};
  if (!grid) return {ScreenOf(placement, all)};

  // The runs of changed cells along each row, a run below another of the same columns
  // joined to it.
  std::vector<CellBox> boxes;
  for (int row = all.top; row < all.bottom; ++row) {
    for (int column = all.left; column < all.right;) {
      if (changed[static_cast<std::size_t>(row * columns + column)] == 0) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < all.right && changed[static_cast<std::size_t>(row * columns + column)] != 0)
        ++column;
      const CellBox run{first, row, column, row + 1};
      // Only a box ending exactly at this row with the same columns grows. Columns 3 to 5 changed
      // in rows 2 to 4 give one box; a row with columns 3 to 6 starts another.
      const auto above = std::find_if(boxes.begin(), boxes.end(), [&](const CellBox& box) {
        return box.bottom == row && box.left == run.left && box.right == run.right;
      });
      if (above != boxes.end()) {
        above->bottom = row + 1;
      } else {
        boxes.push_back(run);
      }
      // Bounds the joining below, where each round tries every pair against every box.
      if (boxes.size() > kMostRuns) return {ScreenOf(placement, all)};
    }
  }

  // Joins the two boxes whose joining saves the most (with every box their union covers),
  // while any does.
  for (;;) {
    // With 150 bytes an image and 0.01 a pixel, two 8 × 16 cells cost 302.56 apart. With ten cells
    // between them in a row, one image of 1536 pixels costs 165.36, so they join; in opposite
    // corners of a 960 × 720 picture it would cost 7062, so they stay apart.
    double bestSaving = 0;
    std::size_t bestA = 0;
    std::size_t bestB = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const CellBox joined = Union(boxes[i], boxes[j]);
        double apart = 0;
        for (const CellBox& box : boxes) {
          // Boxes other than the pair count too when the union covers them, since the join makes
          // them needless.
          if (Inside(box, joined)) apart += CostOf(placement, box, cost);
        }
        const double saving = apart - CostOf(placement, joined, cost);
        if (saving > bestSaving) {
          bestSaving = saving;
          bestA = i;
          bestB = j;
        }
      }
    }
    if (bestSaving <= 0) break;
    const CellBox joined = Union(boxes[bestA], boxes[bestB]);
    // Removes at least the chosen pair and adds one box, so each round shortens the list and the
    // loop ends. A box only partly under the union stays, so the resulting rectangles may overlap.
    std::erase_if(boxes, [&](const CellBox& box) { return Inside(box, joined); });
    boxes.push_back(joined);
  }
  std::vector<PixelRect> rects;
  rects.reserve(boxes.size());
  for (const CellBox& box : boxes)
    rects.push_back(ScreenOf(placement, box));
  // Top to bottom, left to right: the order the terminal is written in anyway.
  std::sort(rects.begin(), rects.end(), [](const PixelRect& a, const PixelRect& b) {
    return a.y_px != b.y_px ? a.y_px < b.y_px : a.x_px < b.x_px;
  });
  return rects;
}

// With the origin at column 6 and cells 9 wide, screen columns [9, 27) are terminal columns 7 and
// 8.
CellRect CellsOf(const PixelPlacement& placement, PixelRect screen) {
  if (!placement.Usable() || screen.Empty()) return {};
  const int cellWidth_px = placement.cell.width_px;
  const int cellHeight_px = placement.cell.height_px;
  const int firstColumn = screen.x_px / cellWidth_px;
  const int firstRow = screen.y_px / cellHeight_px;
  return {placement.originColumn + firstColumn, placement.originRow + firstRow,
          CeilDiv(screen.x_px + screen.width_px, cellWidth_px) - firstColumn,
          CeilDiv(screen.y_px + screen.height_px, cellHeight_px) - firstRow};
}

std::vector<std::uint8_t> ScalePixels(const PixelFrame& frame, const PixelPlacement& placement,
                                      PixelRect screen) {
  if (screen.Empty()) return {};
  const auto width = static_cast<std::size_t>(screen.width_px);
  std::vector<std::uint8_t> scaled(width * static_cast<std::size_t>(screen.height_px));
  // The column lookup is the same for each row, so it is done once; -1 marks a column the frame
  // does not have, which happens when it is narrower than the placement's frame.
  std::vector<int> columns(width);
  for (std::size_t x = 0; x < width; ++x) {
    const int column = FrameColumnAt(placement, screen.x_px + static_cast<int>(x));
    columns[x] = column < frame.width_px ? column : -1;
  }
  int lastRow = -1;
  for (int y = 0; y < screen.height_px; ++y) {
    std::uint8_t* out = scaled.data() + static_cast<std::size_t>(y) * width;
    const int row = FrameRowAt(placement, screen.y_px + y);
    // Enlarged pictures repeat rows, so a repeat is copied from the line above. Rows are never
    // negative, so the initial -1 makes the first line take the full path, where there is no line
    // above to copy.
    if (row == lastRow) {
      std::memcpy(out, out - width, width);
      continue;
    }
    lastRow = row;
    const std::size_t rowStart =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(std::max(frame.width_px, 0));
    const bool inFrame = row < frame.height_px;
    for (std::size_t x = 0; x < width; ++x) {
      // For a column of -1 this wraps to a meaningless index; the test of columns[x] comes first
      // below, so the index is not used then.
      const std::size_t at = rowStart + static_cast<std::size_t>(columns[x]);
      out[x] = inFrame && columns[x] >= 0 && at < frame.pixels.size()
                   ? static_cast<std::uint8_t>(frame.pixels[at] & 0x0F)
                   : std::uint8_t{0};
    }
  }
  return scaled;
}

}  // namespace host::terminal
