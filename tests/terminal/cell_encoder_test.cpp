/*
 * Checks how pixel frames and text pages become grids of character cells, each a glyph with a
 * foreground and a background colour. The tests feed small hand-made buffers to one encoder at a
 * time and compare cells exactly. The last two go through EncodeFrame and EncodeTextPage, where a
 * layout picks the encoding and the size.
 */
#include "platform/host/terminal/cell_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace host::terminal {
namespace {

// The upper half block: the foreground paints the top half of the cell, the background the bottom
// half.
constexpr char32_t kHalf = U'\u2580';

Cell At(const CellGrid& grid, int column, int row) {
  return CellAt(grid, column, row);
}

TEST(HalfBlock, UpperPixelIsForegroundLowerIsBackground) {
  // 2×3: the odd last row has colour 0 below it.
  const std::vector<std::uint8_t> pixels = {
      1, 2,  //
      1, 3,  //
      4, 0,
  };
  const CellGrid grid = EncodeHalfBlock({2, 3, pixels});
  ASSERT_EQ(grid.columns, 2);
  ASSERT_EQ(grid.rows, 2);
  // Two equal pixels become a space with that colour on both sides, not a half block.
  EXPECT_EQ(At(grid, 0, 0), (Cell{U' ', 1, 1}));
  EXPECT_EQ(At(grid, 1, 0), (Cell{kHalf, 2, 3}));
  EXPECT_EQ(At(grid, 0, 1), (Cell{kHalf, 4, 0}));
  EXPECT_EQ(At(grid, 1, 1), (Cell{U' ', 0, 0}));
}

TEST(HalfBlock, ReadsOnlyTheLowFourBitsAndSurvivesAShortSpan) {
  const std::vector<std::uint8_t> pixels = {0x1E, 0xF9, 5};  // the fourth pixel is missing
  const CellGrid grid = EncodeHalfBlock({2, 2, pixels});
  // The low halves of 0x1E and 0xF9 are 14 and 9. The missing fourth pixel reads as 0.
  EXPECT_EQ(At(grid, 0, 0), (Cell{kHalf, 14, 5}));
  EXPECT_EQ(At(grid, 1, 0), (Cell{kHalf, 9, 0}));
}

TEST(Braille, EachPixelLightsItsOwnDot) {
  // Dot numbering: 1 2 3 7 down the left column, 4 5 6 8 down the right.
  const std::uint8_t bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 2; ++x) {
      std::vector<std::uint8_t> pixels(8, 0);
      pixels[static_cast<std::size_t>(y * 2 + x)] = 3;
      const CellGrid grid = EncodeBraille({2, 4, pixels}, 1);
      ASSERT_EQ(grid.cells.size(), 1u);
      // Braille glyphs are U+2800 plus one bit per dot. The pixel at x 1, y 2 is index 5 and has
      // bit 0x20, so it gives U+2820.
      EXPECT_EQ(grid.cells[0], (Cell{U'\u2800' + bits[y][x], 3, 0})) << x << "," << y;
    }
  }
}

TEST(Braille, TrailBeatsDeadEndsWhichBeatTheRest) {
  // Colour 14 is the trail and 9 a dead end. Zeros are unlit and do not count: in the third case
  // five of them lose to two pixels of colour 2.
  const struct {
    std::vector<std::uint8_t> pixels;  // one 2×4 cell
    std::uint8_t colour;
  } cases[] = {
      {{14, 9, 9, 9, 2, 2, 2, 2}, 14},  // a single trail pixel wins
      {{9, 2, 2, 2, 2, 2, 2, 0}, 9},    // a single dead-end pixel beats a majority
      {{2, 2, 5, 0, 0, 0, 0, 0}, 2},    // otherwise the most frequent
      {{5, 2, 2, 5, 0, 7, 0, 0}, 2},    // a tie goes to the lower index
  };
  for (const auto& c : cases) {
    const CellGrid grid = EncodeBraille({2, 4, c.pixels}, 1);
    EXPECT_EQ(grid.cells[0].foreground, c.colour);
    EXPECT_EQ(grid.cells[0].background, 0);
  }
  const std::vector<std::uint8_t> dark(8, 0);
  // A cell without dots is a plain space, not the empty braille glyph U+2800, and has foreground
  // 7.
  EXPECT_EQ(EncodeBraille({2, 4, dark}, 1).cells[0], (Cell{U' ', 7, 0}));
}

TEST(Braille, PartialCellsAtTheEdges) {
  std::vector<std::uint8_t> pixels(5 * 5, 0);
  pixels[4 * 5 + 4] = 10;  // bottom-right pixel: first dot of the cell at (2, 1)
  // Sizes round up: 5 pixels across at 2 per cell make 3 columns, and 5 down at 4 per cell make 2
  // rows.
  const CellGrid grid = EncodeBraille({5, 5, pixels}, 1);
  ASSERT_EQ(grid.columns, 3);
  ASSERT_EQ(grid.rows, 2);
  EXPECT_EQ(At(grid, 2, 1), (Cell{U'\u2801', 10, 0}));
  for (std::size_t i = 0; i + 1 < grid.cells.size(); ++i)
    EXPECT_EQ(grid.cells[i].glyph, U' ');
}

TEST(ScaledBraille, EachDotStandsForABlockWithTheSamePriority) {
  // Scale 2: a 4×8 frame is one cell, each dot a 2×2 block.
  std::vector<std::uint8_t> pixels(4 * 8, 0);
  pixels[7 * 4 + 3] = 2;  // bottom-right block: dot 8
  pixels[0 * 4 + 3] = 9;  // top-right block: dot 4
  pixels[2 * 4 + 0] = 2;  // second block down on the left: dot 2
  pixels[3 * 4 + 1] = 2;  // same block
  const CellGrid grid = EncodeBraille({4, 8, pixels}, 2);
  ASSERT_EQ(grid.cells.size(), 1u);
  // One lit pixel is enough to light a block's dot, and the single 9 outranks three pixels of
  // colour 2. The bits add up to 0x8A.
  EXPECT_EQ(grid.cells[0], (Cell{U'\u2800' + 0x80 + 0x08 + 0x02, 9, 0}));

  // At scale 3 a cell covers 6 by 12 pixels, so 320 / 6 rounds up to 54 columns and 200 / 12 to 17
  // rows.
  const CellGrid big = EncodeBraille({320, 200, std::vector<std::uint8_t>(320 * 200, 1)}, 3);
  EXPECT_EQ(big.columns, 54);
  EXPECT_EQ(big.rows, 17);
  EXPECT_EQ(At(big, 0, 0).glyph, U'\u28FF');
  // The last column covers pixels 318-319 of a 6-pixel-wide cell: its left dots only.
  EXPECT_EQ(At(big, 53, 0).glyph, U'\u2800' + 0x01 + 0x02 + 0x04 + 0x40);
}

std::vector<std::uint8_t> Page(std::initializer_list<std::uint8_t> bytes) {
  return bytes;
}

TEST(Text, CharactersThroughTheCodePageAndAttributeColours) {
  // Each cell is a character byte, then an attribute byte with the foreground in its low four bits
  // and the background in the three above. So 0x1E is 14 on 1, and 0xF4 is 4 on 7 once its top bit
  // is dropped.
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
  const CellGrid grid = EncodeText({3, 2, cells});
  EXPECT_EQ(At(grid, 0, 0), (Cell{U'\u263A', 14, 1}));
  EXPECT_EQ(At(grid, 1, 0), (Cell{U'A', 4, 7}));  // the blink bit is not colour
  EXPECT_EQ(At(grid, 2, 0), (Cell{U'\u2588', 7, 0}));
  // Character 0 shows as a space but keeps its attribute's colours.
  EXPECT_EQ(At(grid, 0, 1), (Cell{U' ', 0, 7}));
  EXPECT_EQ(At(grid, 1, 1), (Cell{U'\u2502', 15, 0}));
  EXPECT_EQ(At(grid, 2, 1), (Cell{U'z', 0, 0}));
}

TEST(Text, VisibleCursorSwapsColoursAndStaysVisibleOnBlack) {
  const std::vector<std::uint8_t> cells = Page({'a', 0x07, 'b', 0x00, 'c', 0x1E});
  // Swapping 0 on 0 would change nothing, so the cursor on 'b' gets background 7 instead. Column 3
  // and row 1 lie just past this page of 3 by 1.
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
    const CellGrid grid = EncodeText(page);
    EXPECT_EQ(At(grid, 0, 0), c.a) << c.column;
    EXPECT_EQ(At(grid, 1, 0), c.b) << c.column;
    EXPECT_EQ(At(grid, 2, 0), c.c) << c.column;
  }
}

TEST(Encode, FollowsTheLayoutsChoice) {
  // Every pixel has colour 4, so the half-block grid is all spaces and the braille ones are full
  // of dots. At scale 4 a cell covers 8 by 16 pixels, which makes 40 columns and, from 12.5
  // rounded up, 13 rows. A text layout gives no cells here, as the input is pixels.
  const std::vector<std::uint8_t> pixels(320 * 200, 4);
  const PixelFrame frame{320, 200, pixels};
  const struct {
    Layout layout;
    int columns;
    int rows;
    char32_t glyph;
  } cases[] = {
      {{CellEncoding::kHalfBlock, 1, 0, 0, 320, 100}, 320, 100, U' '},
      {{CellEncoding::kBraille, 1, 0, 0, 160, 50}, 160, 50, U'\u28FF'},
      {{CellEncoding::kScaledBraille, 4, 0, 0, 40, 13}, 40, 13, U'\u28FF'},
      {{CellEncoding::kTooSmall, 1, 0, 0, 0, 0}, 0, 0, U' '},
      {{CellEncoding::kText, 1, 0, 0, 80, 25}, 0, 0, U' '},
  };
  for (const auto& c : cases) {
    const CellGrid grid = EncodeFrame(c.layout, frame);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.cells.size(), static_cast<std::size_t>(c.columns * c.rows));
    if (!grid.cells.empty()) {
      EXPECT_EQ(grid.cells[0].glyph, c.glyph);
    }
  }
}

TEST(Encode, TextPageIsCutToTheLayout) {
  std::vector<std::uint8_t> cells;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // The letter tells the row and the colour the column modulo 16, so a cell taken from the
      // wrong place shows up.
      cells.push_back(static_cast<std::uint8_t>('A' + row));
      cells.push_back(static_cast<std::uint8_t>(column % 16));
    }
  }
  const TextPage page{80, 25, cells};
  const CellGrid cut = EncodeTextPage({CellEncoding::kText, 1, 0, 0, 60, 20}, page);
  ASSERT_EQ(cut.columns, 60);
  ASSERT_EQ(cut.rows, 20);
  // Row 19 is 'T', and 59 % 16 is 11.
  EXPECT_EQ(At(cut, 59, 19), (Cell{U'T', 59 % 16, 0}));
  // 'B' shows that rows are still read 80 cells apart: with a step of 60 this would be an 'A' from
  // the first row.
  EXPECT_EQ(At(cut, 0, 1), (Cell{U'B', 0, 0}));
  // A pixel layout given a text page yields an empty grid.
  EXPECT_TRUE(EncodeTextPage({CellEncoding::kBraille, 1, 0, 0, 60, 20}, page).cells.empty());
}

}  // namespace
}  // namespace host::terminal
