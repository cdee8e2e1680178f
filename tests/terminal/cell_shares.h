// How much of a screen, and of its picture in cells, is in each of the maze's colours: black
// (0), light blue (9) and yellow (14). For the tests of cell pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/terminal/cells/cell_grid.h"
#include "platform/pc/palette.h"

namespace testing_support {

// Fractions of an area, 0 to 1.
struct Shares {
  double black = 0;
  double lightBlue = 0;
  double yellow = 0;
};

// The largest difference between two shares of the same colour, in points (0-100).
double MostPointsApart(const Shares& a, const Shares& b);

// The screen's: the fraction of its pixels in each colour.
Shares ScreenShares(std::span<const std::uint8_t> pixels);

// The part of a cell a glyph draws in its foreground colour, counted in sub-cells: half and
// quadrant blocks by their blocks, braille by its dots, # whole; 0 for a space.
double ForegroundPart(char32_t glyph);

// A cell colour that is none of the palette's: a 24-bit colour of a capture that no palette
// entry has. It counts as none of black, light blue and yellow.
inline constexpr host::terminal::CellColour kNotPalette = 16;

// A palette index as black, light blue and yellow: itself, or none of them.
Shares SharesOfColour(host::terminal::CellColour colour);

// The picture's: each cell's foreground part in its foreground colour, the rest in its
// background colour, every cell the same area.
Shares PictureShares(const host::terminal::CellGrid& grid);

// The cells of a tmux pane's capture with escapes (capture-pane -p -e -N), decoded back: the
// glyphs and their SGR colours (16 colours as PC indices, 24-bit ones as the index of the
// palette entry they are, or kNotPalette; the terminal's default colours as 7 on 0). Only
// the rectangle of `columns` × `rows` cells at `column`, `row`; characters beyond the ends of
// lines are spaces.
host::terminal::CellGrid CellsOfCapture(const std::vector<std::string>& lines, int column, int row,
                                        int columns, int rows);

}  // namespace testing_support
