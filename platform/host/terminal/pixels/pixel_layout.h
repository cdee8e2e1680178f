// Where a frame goes on a terminal that draws real pixels (sixel, kitty graphics, iTerm2
// inline images), and which screen pixels show which of the frame's pixels.
//
// The picture has the 4:3 shape of a period monitor whatever the frame's size (a 320×200
// frame's pixels are 1.2 times as tall as wide; a 640×350 frame shows at the same size as a
// 320×200 one), is as large as the window allows and is centred on whole cells, since images
// start at a cell's top-left corner. Screen pixels are taken to be square.
//
// Frame column c covers the picture's screen columns [floor(c*W/w), floor((c+1)*W/w)) for a
// picture W screen pixels wide and a frame w pixels wide; rows likewise. So while W >= w every
// column shows, some one screen pixel wider than others when W/w is not whole; below that,
// some columns have no screen pixels (nearest-neighbour downscaling). The width is rounded
// down to a whole multiple of 320 when that costs at most a tenth of it, so that every column
// of a 320-pixel frame is as wide as the next.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/screen/pixel_rect.h"
#include "platform/host/terminal/cells/terminal_size.h"
#include "platform/host/terminal/cells/text_cells.h"

namespace host::terminal {

// A character cell's size in screen pixels (from the terminal: CSI 16 t, or the window's
// pixel size over its cells). Zero when unknown.
struct CellSize {
  int width_px = 0;
  int height_px = 0;
  friend bool operator==(const CellSize&, const CellSize&) = default;
};

// A rectangle of the frame's pixels, or of the picture's screen pixels.
using screen::PixelRect;

// A rectangle of character cells on the terminal, 0-based.
struct CellRect {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// A half-open range of screen pixels along one axis, relative to the picture's edge.
struct PixelSpan {
  int begin_px = 0;
  int end_px = 0;
  friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

struct PixelPlacement {
  // The frame this placement is for.
  int frameWidth_px = 0;
  int frameHeight_px = 0;
  CellSize cell;
  // The picture's top-left cell (0-based) and the cells it covers (the last column and row
  // may be covered only in part).
  int originColumn = 0;
  int originRow = 0;
  int columns = 0;
  int rows = 0;
  // The picture's size in screen pixels: at most columns × cell width by rows × cell height.
  int width_px = 0;
  int height_px = 0;
  // False when nothing can be drawn: unknown cell size, an empty frame or no room.
  bool Usable() const { return width_px > 0 && height_px > 0; }
  friend bool operator==(const PixelPlacement&, const PixelPlacement&) = default;
};

// Whole multiples of this width are preferred (see above).
inline constexpr int kWholeScaleWidth_px = 320;

// The most screen pixels the picture is placed in: an 8K screen, the largest monitors made,
// so the picture is at most 5760 × 4320. A larger window (or cells the kernel or the terminal
// says are larger than any font) gets the picture of this room, centred: a frame of it is
// made in a few milliseconds and its pixels take 25 MB.
inline constexpr int kMostWidth_px = 7680;
inline constexpr int kMostHeight_px = 4320;
// The largest cell: more than a cell of the smallest window that shows a picture in cells
// (kMinimumColumns × kMinimumRows) on that screen, 384 × 864. Larger cells come only from
// sizes no screen has, or from garbled replies, and a picture of a few such cells would be
// drawn whole for every change (changes go out in whole cells): it is drawn in cells.
inline constexpr int kMostCell_px = 1024;

// The picture of a frameWidth_px × frameHeight_px frame on a terminal of `terminal` cells of
// `cell` pixels each. Not Usable() when the cell size is unknown or past kMostCell_px, or the
// frame is empty.
// A caller that must keep the bottom row free passes one row less.
PixelPlacement PlacePixels(TerminalSize terminal, CellSize cell, int frameWidth_px,
                           int frameHeight_px);

// The screen columns (relative to the picture's left edge) showing frame column `column`,
// and the screen rows showing frame row `row`; empty spans for pixels not shown.
PixelSpan ColumnSpan(const PixelPlacement& placement, int column);
PixelSpan RowSpan(const PixelPlacement& placement, int row);

// The frame column shown at the picture's screen column x_px (0 <= x_px < width_px), and
// the frame row at screen row y_px.
int FrameColumnAt(const PixelPlacement& placement, int x_px);
int FrameRowAt(const PixelPlacement& placement, int y_px);

// The whole frame, as a rectangle of frame pixels.
PixelRect WholeFrame(const PixelPlacement& placement);

// The smallest rectangle of the picture's screen pixels that starts and ends on cell
// boundaries (or at the picture's right or bottom edge) and holds every screen pixel showing
// a pixel of `changed` (frame pixels, clipped to the frame). Empty when none shows.
PixelRect ScreenRectOf(const PixelPlacement& placement, PixelRect changed);

// What one image of an incremental frame costs, to weigh sending a rectangle of unchanged
// pixels against sending another image: bytes for each image (its escape code, header and
// colours) and for each screen pixel in it.
struct ImageCost {
  double perImage_bytes = 0;
  double perPixel_bytes = 0;
};

// The cell-aligned rectangles of the picture's screen pixels (as ScreenRectOf makes them)
// that between them hold every screen pixel showing a frame pixel that differs between
// `before` and `now` (both the placement's frame, row by row): the changed cells, in runs
// along each row of cells, joined where one image costs less than two, until no two can
// be. So several small changes far apart go as several small images, and changes close
// together as one. In a picture of more cells than a quarter million, the one box around
// the changes. Empty when no change shows. With `changedPixels`, also how many frame
// pixels differ, counted in the same pass.
std::vector<PixelRect> ChangedScreenRects(std::span<const std::uint8_t> before,
                                          std::span<const std::uint8_t> now,
                                          const PixelPlacement& placement, const ImageCost& cost,
                                          std::uint64_t* changedPixels = nullptr);

// The terminal cells under a cell-aligned screen rectangle of the picture.
CellRect CellsOf(const PixelPlacement& placement, PixelRect screen);

// The colour indices (0-15) of the picture's screen pixels in `screen` (inside the picture),
// row by row: each the frame pixel under it.
std::vector<std::uint8_t> ScalePixels(const PixelFrame& frame, const PixelPlacement& placement,
                                      PixelRect screen);

}  // namespace host::terminal
