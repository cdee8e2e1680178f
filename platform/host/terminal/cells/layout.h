// Where and how a display mode's picture goes on the terminal.
#pragma once

#include "platform/host/terminal/cells/terminal_size.h"

namespace host::terminal {

// How the screen becomes cells: the cell style chosen for a graphics mode (CellStyle, with
// Auto settled), a text page's own cells, or nothing when too little fits. Real pixels
// (sixel, kitty graphics, iTerm2 images) are placed by pixel_layout.h instead.
enum class LayoutStyle {
  kTooSmall,   // nothing useful fits: show a notice instead
  kHalfBlock,  // pixels in cells (cell_picture.h): ▀ or a space, 1×2 sub-cells a cell
  kQuadrant,  // pixels in cells: the quadrant blocks ▘▝▀▖▌▞▛▗▚▐▜▄▙▟, 2×2 sub-cells
  kBraille,    // pixels in cells: braille, 2×4 dots
  kAscii,      // pixels in cells: # or a space, one sub-cell a cell
  kFullBlock,  // pixels in cells: █ or a space, one sub-cell a cell (a console font without ▀)
  kText,       // a text page, one cell per character
};

// Terminals smaller than this show the "too small" notice.
inline constexpr int kMinimumColumns = 20;
inline constexpr int kMinimumRows = 5;

// The most cells a picture in cells takes: an 8K screen (7680 × 4320 pixels, the largest
// monitors made) in cells of 5 × 8 pixels, about the smallest font anyone reads. A larger
// window (several screens, or a size no screen has, which the kernel takes all the same, up
// to 65535 × 65535) gets the picture of this room, centred: a frame of it is made and
// written in a few milliseconds, and the grids of it take a few megabytes each.
inline constexpr int kMostColumns = 1536;
inline constexpr int kMostRows = 540;

struct Layout {
  LayoutStyle style = LayoutStyle::kTooSmall;
  // The picture's top-left cell on the terminal (0-based) and its size in cells.
  int originColumn = 0;
  int originRow = 0;
  int columns = 0;
  int rows = 0;
  friend bool operator==(const Layout&, const Layout&) = default;
};

// Whether a terminal of this size is too small for any picture.
bool TooSmall(TerminalSize terminal);

// A text page of pageColumns × pageRows, centred; on a terminal smaller than the page
// (but not too small) its top-left part.
Layout ChooseTextLayout(TerminalSize terminal, int pageColumns, int pageRows);

}  // namespace host::terminal
