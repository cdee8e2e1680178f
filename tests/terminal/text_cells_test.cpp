/*
 * Converts small pages of character and attribute byte pairs into cell grids and checks the glyph,
 * foreground and background of chosen cells. TextCells converts a whole page and shows its cursor,
 * while TextPageCells also takes a layout and cuts the page to it.
 */
#include "platform/host/terminal/cells/text_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace host::terminal {
namespace {

Cell At(const CellGrid& grid, int column, int row) {
  return CellAt(grid, column, row);
}

std::vector<std::uint8_t> Page(std::initializer_list<std::uint8_t> bytes) {
  return bytes;
}

TEST(Text, CharactersThroughTheCodePageAndAttributeColours) {
  // The low four bits of an attribute are the foreground and bits 4 to 6 the background: 0x1E
  // gives 14 on 1, and 0xF4 gives 4 on 7 with its top bit dropped. Character 0 comes out as a
  // space.
  const std::vector<std::uint8_t> cells = Page({
      0x01,
      0x1E,
      'A',
      0xF4,
      0xDB,
      0x07,  //
      0x00,
      0x70,
      0xB3,
      0x8F,
      'z',
      0x00,
  });
  const CellGrid grid = TextCells({3, 2, cells});
  EXPECT_EQ(At(grid, 0, 0), (Cell{U'\u263A', 14, 1}));
  EXPECT_EQ(At(grid, 1, 0), (Cell{U'A', 4, 7}));  // the blink bit is not colour
  EXPECT_EQ(At(grid, 2, 0), (Cell{U'\u2588', 7, 0}));
  EXPECT_EQ(At(grid, 0, 1), (Cell{U' ', 0, 7}));
  EXPECT_EQ(At(grid, 1, 1), (Cell{U'\u2502', 15, 0}));
  EXPECT_EQ(At(grid, 2, 1), (Cell{U'z', 0, 0}));
}

TEST(Text, VisibleCursorSwapsColoursAndStaysVisibleOnBlack) {
  const std::vector<std::uint8_t> cells = Page({'a', 0x07, 'b', 0x00, 'c', 0x1E});
  // The cursor swaps a cell's two colours, but 'b' is black on black, where a swap would change
  // nothing, so the cursor there is expected as 0 on 7.
  const struct {
    bool visible;
    int column;
    int row;
    Cell a, b, c;
  } cases[] = {
      {false, 0, 0, {U'a', 7, 0}, {U'b', 0, 0}, {U'c', 14, 1}},
      {true, 0, 0, {U'a', 0, 7}, {U'b', 0, 0}, {U'c', 14, 1}},
      {true, 1, 0, {U'a', 7, 0}, {U'b', 0, 7}, {U'c', 14, 1}},
      {true, 2, 0, {U'a', 7, 0}, {U'b', 0, 0}, {U'c', 1, 14}},
      {true, 3, 0, {U'a', 7, 0}, {U'b', 0, 0}, {U'c', 14, 1}},  // off the page: not shown
      {true, 0, 1, {U'a', 7, 0}, {U'b', 0, 0}, {U'c', 14, 1}},
  };
  for (const auto& c : cases) {
    TextPage page{3, 1, cells, c.visible, c.column, c.row};
    const CellGrid grid = TextCells(page);
    EXPECT_EQ(At(grid, 0, 0), c.a) << c.column;
    EXPECT_EQ(At(grid, 1, 0), c.b) << c.column;
    EXPECT_EQ(At(grid, 2, 0), c.c) << c.column;
  }
}

TEST(Encode, TextPageIsCutToTheLayout) {
  std::vector<std::uint8_t> cells;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      cells.push_back(static_cast<std::uint8_t>('A' + row));
      cells.push_back(static_cast<std::uint8_t>(column % 16));
    }
  }
  const TextPage page{80, 25, cells};
  const CellGrid cut = TextPageCells({LayoutStyle::kText, 0, 0, 60, 20}, page);
  ASSERT_EQ(cut.columns, 60);
  ASSERT_EQ(cut.rows, 20);
  // Row 19 holds 'A' + 19 = 'T' and column 59 has attribute 59 % 16 = 11, so the cut keeps the
  // page's top left corner.
  EXPECT_EQ(At(cut, 59, 19), (Cell{U'T', 59 % 16, 0}));
  EXPECT_EQ(At(cut, 0, 1), (Cell{U'B', 0, 0}));
  EXPECT_TRUE(TextPageCells({LayoutStyle::kBraille, 0, 0, 60, 20}, page).cells.empty());
}

}  // namespace
}  // namespace host::terminal
