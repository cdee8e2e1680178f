// Where and how a display mode's picture goes on the terminal.
#pragma once

#include "platform/host/terminal/terminal_size.h"

namespace host::terminal {

// How pixels become cells. New ways to draw (sixel, kitty graphics) join this list.
enum class CellEncoding {
  kTooSmall,       // nothing useful fits: show a notice instead
  kHalfBlock,      // 1×2 pixels per cell
  kBraille,        // 2×4 pixels per cell
  kScaledBraille,  // 2×4 dots per cell, each dot a scale×scale block of pixels
  kText,           // a text page, one cell per character
};

// Terminals smaller than this show the "too small" notice.
inline constexpr int kMinimumColumns = 20;
inline constexpr int kMinimumRows = 5;

struct Layout {
  CellEncoding encoding = CellEncoding::kTooSmall;
  int scale = 1;  // pixels per braille dot, each way
  // The picture's top-left cell on the terminal (0-based) and its size in cells.
  int origin_column = 0;
  int origin_row = 0;
  int columns = 0;
  int rows = 0;
  friend bool operator==(const Layout&, const Layout&) = default;
};

// The finest encoding whose picture of a width_px × height_px frame fits, centred.
Layout ChooseGraphicsLayout(TerminalSize terminal, int width_px, int height_px);

// A text page of page_columns × page_rows, centred; on a terminal smaller than the page
// (but not too small) its top-left part.
Layout ChooseTextLayout(TerminalSize terminal, int page_columns, int page_rows);

}  // namespace host::terminal
