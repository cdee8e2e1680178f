// The virtual PC's screen as the terminal shows it: the layout its mode gets on a terminal
// of a given size, and the cells drawn there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/options.h"
#include "platform/host/terminal/cells/cell_grid.h"
#include "platform/host/terminal/cells/cell_picture.h"
#include "platform/host/terminal/cells/layout.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/pc/machine.h"

namespace host::terminal {

// How graphics modes are drawn in cells.
struct CellPictureSettings {
  CellStyle cells = CellStyle::Auto;     // --cells
  CellSize cell{};                       // one cell in pixels; zero: not known
  FontGlyphs glyphs = FontGlyphs::kAny;  // the Linux console's: no quadrants
  bool asciiOnly = false;                // no UTF-8 (RenderStyle::asciiOnly): Auto is ascii
  CellColours colours{};
};

// One frame of the screen in cells: the layout and the cells drawn there.
struct CellFrame {
  Layout layout{};
  CellGrid cells{};  // empty when the layout is kTooSmall
};

// Graphics modes by their pixels (cell_picture.h), text modes by the active page's
// characters and attributes with the cursor where it is when it is visible.
CellFrame CellFrameOfScreen(const pc::Machine& machine, TerminalSize terminal,
                            const CellPictureSettings& settings = {});

// The frame in cells kept from one frame to the next, with the pixels it shows.
struct CellPictureCache {
  CellFrame frame{};
  bool graphics = false;
  std::vector<std::uint8_t> pixels;  // graphics: what `frame` was made from
  // One flag a row of cells: made anew since the flags were last cleared.
  std::vector<std::uint8_t> changedRows;
};

// CellFrameOfScreen through the cache: in a graphics mode under the layout of the cached
// frame, only the rows of cells whose pixels changed are drawn again. At 60 frames a
// second most of a maze stays as it was. Flags the rows it changes.
const CellFrame& UpdateCellFrame(CellPictureCache& cache, const pc::Machine& machine,
                                 TerminalSize terminal, const CellPictureSettings& settings = {});

}  // namespace host::terminal
