// Graphics modes drawn in character cells, for terminals without pixel graphics: where the
// picture goes, and which glyph and colours each cell gets.
//
// Placement. The picture has the 4:3 shape of the period's monitor whatever the frame's size
// (a 320×200 frame's pixels are 1.2 times as tall as wide), measured with the terminal's cell
// size in pixels, or with cells twice as tall as wide when that is not known. It is as large
// as the window allows and centred. Its size follows the window a cell at a time: when the
// window loses a column the picture loses at most a column and a row, when it loses a row at
// most a row and the columns a row is worth at 4:3. The size does not depend on the style.
//
// Sub-cells. Each cell is split into sub-cells: half blocks 1×2, quadrants 2×2, braille 2×4,
// ascii 1×1. The picture's sub-cells split the frame evenly, each axis on its own. Along an
// axis with fewer sub-cells than pixels, a sub-cell stands for its share of the frame, a
// span of pixels of real length, each pixel counted by how much of it lies in the span.
// Along an axis with at least as many sub-cells as pixels, a sub-cell shows the one pixel
// whose share it lies in: every pixel is shown exactly, some on one sub-cell more than others
// where the counts are not multiples, spread evenly (a 320×200 frame in half blocks at
// 320×120 cells shows every fifth row of pixels twice).
//
// Colours. A cell shows only the screen's own colours, the palette's exact values in 24-bit
// colour, the terminal's 16 in 16: a mix of pixels would be a colour no pixel has (yellow
// and black make olive, and in 16 colours the one nearest to light blue lines on black is
// dark blue). So a cell shows the colours under it, each over as many sub-cells as its share
// of their area, the counts rounded up or down by an ordered dither (thresholds from the R2
// sequence, even over any few cells), so that the rounding evens out over every region. Half
// blocks: each half any colour, the two halves of a cell rounded together; ascii: likewise
// four cells along a row at a time. Quadrants and braille have two colours a cell: the
// largest keeps its share, and one other colour takes the area of all the rest (one of them,
// picked by the dither in proportion to their areas). The sub-cells with the most of a colour
// under them take it. A cell of a single colour shows exactly that colour. Half blocks show
// the top sub-cell's colour on the bottom's; quadrants and braille put the colour of more
// sub-cells in the background (on a tie the darker).
//
// Shares. A colour's share of the picture is the fraction of the picture's sub-cells shown
// in it (the glyph's part of a cell in its foreground colour, the rest in its background).
// Every colour's share is its share of the screen on average over the dither: the fraction
// of the screen's area in it. On the maze the shares are within about a point of the
// screen's from 20 rows up and within 4 points in the smallest pictures
// (tests/terminal/cell_picture_test.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/options.h"
#include "platform/host/terminal/cells/cell_encoder.h"
#include "platform/host/terminal/cells/cell_grid.h"
#include "platform/host/terminal/cells/layout.h"
#include "platform/host/terminal/cells/terminal_size.h"
#include "platform/host/terminal/cells/text_cells.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/pc/palette.h"

namespace host::terminal {

// Sub-cells across and down one cell of an encoding that draws pixels in cells; {0, 0} for
// the others.
struct SubCells {
  int across = 0;
  int down = 0;
};
SubCells SubCellsOf(LayoutStyle encoding);

// The picture of a frameWidth_px × frameHeight_px frame in `encoding` (kHalfBlock,
// kQuadrant, kBraille or kAscii) on a terminal of `terminal` cells of `cell` pixels each
// (zero: unknown). kTooSmall below kMinimumColumns × kMinimumRows or for an empty frame.
Layout PlaceCellPicture(TerminalSize terminal, CellSize cell, int frameWidth_px, int frameHeight_px,
                        LayoutStyle encoding);

// Whether every pixel of the frame shows exactly under `layout`: at least as many sub-cells
// as pixels each way.
bool EveryPixelFits(const Layout& layout, int frameWidth_px, int frameHeight_px);

// What the terminal's font has for a picture in cells.
enum class FontGlyphs {
  kAny,         // a terminal's own font: whatever is asked for
  kHalfBlocks,  // a console font with the half blocks (▀ ▄), and no quadrants or braille
  kFullBlocks,  // a console font without them (Debian's Lat15, Uni2, Uni3, Terminus): █ ░ ▒
};

// The style drawn for `requested`. Auto: half blocks where every pixel fits them; else
// quadrants, which are finer than half blocks everywhere (every half-block cell is one of
// the quadrant patterns too), except with a console font: half blocks where it has them,
// else full blocks. Braille is never chosen for Auto: finer still, but its dots cover only
// part of their share of the cell, so colours drawn as dots look fainter than their share,
// and many fonts lack it. An explicit style is what was asked for.
LayoutStyle ChooseLayoutStyle(CellStyle requested, TerminalSize terminal, CellSize cell,
                              int frameWidth_px, int frameHeight_px, FontGlyphs glyphs);

// Whether the terminal is the Linux console (TERM linux, or a virtual console's device):
// its fonts have the PC's block characters and neither quadrants nor braille.
bool ConsoleFont(const char* term, const char* ttyPath);
// The glyphs of the console's font, from the kernel's map of the characters the loaded font
// shows (GIO_UNIMAP: TtySession::ConsoleCharacters): half blocks only where it has both ▀
// and ▄. Where it could not be asked (nullopt: no virtual terminal, or the console reached
// through ssh with TERM linux), those of Debian's default font: full blocks. kAny off the
// console.
FontGlyphs ConsoleGlyphs(bool console, const std::optional<std::vector<char32_t>>& characters);

// How cells get their colours: the same in 16 colours and in 24-bit, which only shows the
// palette's exact values.
struct CellColours {
  pc::Palette palette = pc::kDefaultPalette;  // the colours the pixels' indices stand for
};

// The picture's cells under `layout`, a layout from PlaceCellPicture; empty for any other.
CellGrid DrawCellPicture(const PixelFrame& frame, const Layout& layout, const CellColours& colours);

// Draws only the rows [firstRow, endRow) of the picture into `grid` (a grid of the layout's
// size): the same cells as DrawCellPicture's.
void DrawCellRows(const PixelFrame& frame, const Layout& layout, const CellColours& colours,
                  int firstRow, int endRow, CellGrid& grid);

// The frame's pixel rows [begin, end) that the picture's cell row `row` is made from.
struct PixelRows {
  int begin = 0;
  int end = 0;
};
PixelRows PixelRowsOfCellRow(const Layout& layout, int frameHeight_px, int row);

}  // namespace host::terminal
