// A picture made for a character terminal: a grid of cells, each a glyph in two colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::terminal {

// A cell's colour: a PC colour index 0-15.
using CellColour = std::uint32_t;

struct Cell {
  char32_t glyph = U' ';
  CellColour foreground = 7;
  CellColour background = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Looks the same on screen: a space shows no foreground.
inline bool SameLook(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && a.background == b.background &&
         (a.glyph == U' ' || a.foreground == b.foreground);
}

struct CellGrid {
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row by row, columns * rows of them
};

inline CellGrid MakeCellGrid(int columns, int rows) {
  return {columns, rows, std::vector<Cell>(static_cast<std::size_t>(columns * rows))};
}

inline std::size_t CellIndex(const CellGrid& grid, int column, int row) {
  return static_cast<std::size_t>(row * grid.columns + column);
}
inline Cell& CellAt(CellGrid& grid, int column, int row) {
  return grid.cells[CellIndex(grid, column, row)];
}
inline const Cell& CellAt(const CellGrid& grid, int column, int row) {
  return grid.cells[CellIndex(grid, column, row)];
}

}  // namespace host::terminal
