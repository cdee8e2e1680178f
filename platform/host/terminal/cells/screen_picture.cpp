/*
 * Turns the machine's screen into a grid of terminal cells, either from scratch or by updating the
 * grid kept in a cache. Both ways take their layout from the same helper, so a new layout can be
 * compared with the cached one. In graphics modes an update redraws only the cell rows whose
 * pixels differ from the cached copy; text pages are built anew each time. Row marks are only
 * added by partial updates, so they pile up over calls until something outside clears them.
 */
#include "platform/host/terminal/cells/screen_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/terminal/cells/text_cells.h"

namespace host::terminal {
namespace {

Layout LayoutOf(const pc::VideoMode& mode, TerminalSize terminal,
                const CellPictureSettings& settings) {
  if (!mode.graphics) return ChooseTextLayout(terminal, mode.columns, mode.rows);
  // The ascii restriction settles Auto only; a style asked for by name is kept.
  const CellStyle style =
      settings.asciiOnly && settings.cells == CellStyle::Auto ? CellStyle::Ascii : settings.cells;
  const LayoutStyle encoding =
      ChooseLayoutStyle(style, terminal, settings.cell, mode.width, mode.height, settings.glyphs);
  return PlaceCellPicture(terminal, settings.cell, mode.width, mode.height, encoding);
}

// Both buffers hold one byte a pixel and must reach rows.end × width: rows 5 to 10 at width 320
// compare bytes 1600 to 3199.
bool SameRows(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
              std::size_t width, PixelRows rows) {
  const auto begin = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(rows.begin) * width);
  const auto end = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(rows.end) * width);
  return std::equal(a.begin() + begin, a.begin() + end, b.begin() + begin);
}

}  // namespace

const CellFrame& UpdateCellFrame(CellPictureCache& cache, const pc::Machine& machine,
                                 TerminalSize terminal, const CellPictureSettings& settings) {
  const pc::Display& display = machine.display;
  const pc::VideoMode& mode = display.mode;
  const Layout layout = LayoutOf(mode, terminal, settings);
  // An equal layout does not prove an equal frame, since 320×200 and 640×200 pixels can fill the
  // same cells, so the pixel counts are compared too. The last test keeps the row ranges compared
  // below inside both buffers.
  const bool reusable = mode.graphics && cache.graphics && layout.style != LayoutStyle::kTooSmall &&
                        cache.frame.layout == layout &&
                        cache.pixels.size() == display.pixels.size() &&
                        display.pixels.size() == static_cast<std::size_t>(mode.width) *
                                                     static_cast<std::size_t>(mode.height);
  if (!reusable) {
    cache.frame = CellFrameOfScreen(machine, terminal, settings);
    cache.graphics = mode.graphics;
    cache.pixels = mode.graphics ? display.pixels : std::vector<std::uint8_t>{};
    cache.changedRows.assign(static_cast<std::size_t>(cache.frame.cells.rows), 1);
    return cache.frame;
  }
  // A row of pixels may be read by two rows of cells: find every row to draw before the
  // cache takes the new pixels.
  const auto width = static_cast<std::size_t>(mode.width);
  CellGrid& cells = cache.frame.cells;
  std::vector<int> redraw;
  for (int row = 0; row < cells.rows; ++row) {
    if (!SameRows(display.pixels, cache.pixels, width,
                  PixelRowsOfCellRow(layout, mode.height, row))) {
      redraw.push_back(row);
    }
  }
  if (redraw.empty()) return cache.frame;
  const PixelFrame frame{mode.width, mode.height, display.pixels};
  // Changed rows 3, 4, 5 and 9 become two calls, for [3, 6) and [9, 10).
  for (std::size_t i = 0; i < redraw.size();) {
    // Runs of rows in one go.
    std::size_t end = i + 1;
    while (end < redraw.size() && redraw[end] == redraw[end - 1] + 1)
      ++end;
    DrawCellRows(frame, layout, settings.colours, redraw[i], redraw[end - 1] + 1, cells);
    for (std::size_t j = i; j < end; ++j)
      cache.changedRows[static_cast<std::size_t>(redraw[j])] = 1;
    i = end;
  }
  // Copied only after drawing, so the next call compares against the pixels the grid was made
  // from.
  cache.pixels = display.pixels;
  return cache.frame;
}

CellFrame CellFrameOfScreen(const pc::Machine& machine, TerminalSize terminal,
                            const CellPictureSettings& settings) {
  const pc::Display& display = machine.display;
  const pc::VideoMode& mode = display.mode;
  CellFrame picture;
  picture.layout = LayoutOf(mode, terminal, settings);
  if (mode.graphics) {
    picture.cells = DrawCellPicture({mode.width, mode.height, display.pixels}, picture.layout,
                                    settings.colours);
    return picture;
  }
  // Graphics needs no such test, as drawing under a too-small layout gives an empty grid.
  if (picture.layout.style == LayoutStyle::kTooSmall) return picture;
  const std::vector<std::uint8_t> cells = pc::ActivePageCells(machine.memory, display);
  const pc::CursorPosition cursor = pc::GetCursor(machine.memory);
  picture.cells = TextPageCells(
      picture.layout, {mode.columns, mode.rows, cells, pc::CursorVisible(machine.memory, display),
                       cursor.column, cursor.row});
  return picture;
}

}  // namespace host::terminal
