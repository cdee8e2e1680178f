// Text pages in, terminal cells out (cells, not bytes: the cell encoder makes those): the
// page type and its cells (graphics frames' cells: cell_picture.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform/host/terminal/cells/cell_grid.h"
#include "platform/host/terminal/cells/layout.h"
#include "platform/host/terminal/pixels/pixel_frame.h"

namespace host::terminal {

// A text page: character byte and attribute byte per cell, row by row. Cells missing from a
// short span read as a blank in light grey on black.
struct TextPage {
  int columns = 0;
  int rows = 0;
  std::span<const std::uint8_t> cells;
  bool cursorVisible = false;
  int cursorColumn = 0;
  int cursorRow = 0;
};

// Each character through code page 437, foreground attr & 0Fh, background (attr >> 4) & 07h
// (bit 7 is blink, not colour). A visible cursor shows as its cell's colours swapped.
CellGrid TextCells(const TextPage& page);

// The page's cells under `layout`, cut to the layout's size: empty unless it is for text.
CellGrid TextPageCells(const Layout& layout, const TextPage& page);

}  // namespace host::terminal
