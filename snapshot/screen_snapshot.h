// Snapshots of the text screen taken straight from display memory: a rectangle of cells
// saved into a counted byte string and written back at any position.
#pragma once

#include <cstdint>

#include "platform/strings.h"

// Byte 0 the rows, byte 1 the columns, then the cells row by row from the top, each row
// left to right, two bytes a cell as display memory holds them (character, attribute):
// rows * columns * 2 + 2 bytes.
using ScreenSnapshot = ByteString;

// Where the text page lies, read afresh by every save and restore: B000h when the
// equipment byte's bits 4-5 say monochrome, else B800h; and the active page's offset.
extern std::uint16_t VideoSegment;
extern std::int16_t PageOffset;

// The cells of rows top..bottom, columns left..right (1-based, inclusive). An empty
// rectangle (bottom = top - 1 or right = left - 1) gives just the header, wherever it lies,
// the page's edges and beyond included. IllegalFunctionCall for a rectangle with a cell
// outside the 25x80 page, or more than 255 rows or columns; OutOfStringSpace.
ScreenSnapshot SaveRegion(const float& top, const float& left, const float& bottom,
                          const float& right);
// Writes the snapshot's cells back with its top left cell at row, col (1-based); an empty
// snapshot writes nothing, wherever it is put. IllegalFunctionCall for a snapshot shorter
// than its header says or a position that puts a cell outside the 25x80 page.
void RestoreRegion(const ScreenSnapshot& snapshot, const float& row, const float& col);
