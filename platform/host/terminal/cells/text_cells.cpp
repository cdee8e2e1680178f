/*
 * Turns a text page's byte pairs into a grid of coloured cells, paints the cursor into it, then
 * cuts the grid to the layout. The cut comes last, so a cursor beyond the shown part goes with its
 * cell.
 */
#include "platform/host/terminal/cells/text_cells.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/host/cp437.h"

namespace host::terminal {

CellGrid TextCells(const TextPage& page) {
  CellGrid grid = MakeCellGrid(page.columns, page.rows);
  for (std::size_t i = 0; i < grid.cells.size(); ++i) {
    // Cell i owns bytes 2i and 2i + 1, each checked by itself: a span that ends on a character
    // keeps it, with attribute 07h.
    const std::uint8_t character = 2 * i < page.cells.size() ? page.cells[2 * i] : 0x20;
    const std::uint8_t attribute = 2 * i + 1 < page.cells.size() ? page.cells[2 * i + 1] : 0x07;
    // Attribute 9Eh gives foreground 0Eh and background 1.
    grid.cells[i] = {Cp437ToUnicode(character), static_cast<std::uint8_t>(attribute & 0x0F),
                     static_cast<std::uint8_t>((attribute >> 4) & 0x07)};
  }
  if (page.cursorVisible && page.cursorColumn >= 0 && page.cursorColumn < page.columns &&
      page.cursorRow >= 0 && page.cursorRow < page.rows) {
    Cell& cell = CellAt(grid, page.cursorColumn, page.cursorRow);
    std::swap(cell.foreground, cell.background);
    // Swapping equal colours would hide the cursor: give it a contrasting background.
    if (cell.foreground == cell.background) {
      // Both are 0 to 7 here, so flipping the three bits gives a different colour: black on black
      // gets background 7.
      cell.background = static_cast<std::uint8_t>(cell.foreground ^ 0x07);
    }
  }
  return grid;
}

CellGrid TextPageCells(const Layout& layout, const TextPage& page) {
  if (layout.style != LayoutStyle::kText) return {};
  const CellGrid whole = TextCells(page);
  CellGrid shown =
      MakeCellGrid(std::min(layout.columns, whole.columns), std::min(layout.rows, whole.rows));
  for (int row = 0; row < shown.rows; ++row) {
    for (int column = 0; column < shown.columns; ++column) {
      CellAt(shown, column, row) = CellAt(whole, column, row);
    }
  }
  return shown;
}

}  // namespace host::terminal
