// Display contents in, terminal cells out.
#pragma once

#include <cstdint>
#include <span>

#include "platform/host/terminal/cell_grid.h"
#include "platform/host/terminal/layout.h"

namespace host::terminal {

// A graphics frame: one byte per pixel, row by row, holding a colour index (the low four
// bits count). Pixels missing from a short span read as colour 0.
struct PixelFrame {
  int width_px = 0;
  int height_px = 0;
  std::span<const std::uint8_t> pixels;
};

// A text page: character byte and attribute byte per cell, row by row. Cells missing from a
// short span read as a blank in light grey on black.
struct TextPage {
  int columns = 0;
  int rows = 0;
  std::span<const std::uint8_t> cells;
  bool cursor_visible = false;
  int cursor_column = 0;
  int cursor_row = 0;
};

// Braille colours: the trail stays visible over dead ends, dead ends over the rest.
inline constexpr std::uint8_t kTrailColour = 14;
inline constexpr std::uint8_t kDeadEndColour = 9;

// Two pixels per cell, one above the other: ▀ in the upper pixel's colour on the lower one's
// (a space in the background colour where both are the same). An odd last row has colour 0
// below it.
CellGrid EncodeHalfBlock(const PixelFrame& frame);

// 2×4 dots per cell, each dot a scale×scale block of pixels, lit when any of its pixels is
// not colour 0. The cell's colour is kTrailColour if any lit pixel has it, else
// kDeadEndColour if any has that, else the most frequent colour of its lit pixels (the lower
// index on a tie); the background is colour 0. A cell without dots is a space.
CellGrid EncodeBraille(const PixelFrame& frame, int scale);

// Each character through code page 437, foreground attr & 0Fh, background (attr >> 4) & 07h
// (bit 7 is blink, not colour). A visible cursor shows as its cell's colours swapped.
CellGrid EncodeText(const TextPage& page);

// The frame's cells under `layout`: empty for a layout that is not for graphics.
CellGrid EncodeFrame(const Layout& layout, const PixelFrame& frame);

// The page's cells under `layout`, cut to the layout's size: empty unless it is for text.
CellGrid EncodeTextPage(const Layout& layout, const TextPage& page);

}  // namespace host::terminal
