#include "platform/host/terminal/cells/screen_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"

namespace host::terminal {
namespace {

pc::Machine Booted(const pc::MachineConfig& config = {}) {
  pc::Machine machine;
  pc::Boot(machine, config);
  return machine;
}

TEST(CellFrame, WhereEveryPixelFitsAPixelLandsInItsOwnSubCells) {
  pc::Machine machine = Booted();
  pc::SetVideoMode(machine.memory, machine.display, pc::kMode320x200x16);
  pc::SetPixel(machine.display, 5, 3, 14);
  const struct {
    TerminalSize terminal;
    CellStyle style;
    LayoutStyle encoding;
    int column;  // of the cell with the pixel, within the picture
    int row;
    Cell cell;
  } cases[] = {
      // 330 × 124 cells of 1×2 sub-cells for 320 × 200 pixels: x 5 is sub-cell column 5,
      // y 3 sub-cell row 3, the lower half of cell row 1.
      {{330, 125}, CellStyle::Auto, LayoutStyle::kHalfBlock, 5, 1, {U'\u2580', 0, 14}},
      // 267 × 100 cells of 2×2: x 5 is sub-cell columns 8 and 9, the bottom of cell (4, 1).
      {{267, 100}, CellStyle::Quadrant, LayoutStyle::kQuadrant, 4, 1, {U'\u2584', 14, 0}},
      // 160 × 60 cells of 2×4: x 5 is the right column of cell 2, y 3 its bottom dot: dot 8.
      {{160, 60}, CellStyle::Braille, LayoutStyle::kBraille, 2, 0, {U'\u2880', 14, 0}},
      {{533, 200}, CellStyle::Ascii, LayoutStyle::kAscii, 8, 3, {U'#', 14, 0}},
  };
  for (const auto& c : cases) {
    CellPictureSettings settings;
    settings.cells = c.style;
    const CellFrame picture = CellFrameOfScreen(machine, c.terminal, settings);
    ASSERT_EQ(picture.layout.style, c.encoding) << c.terminal.columns;
    EXPECT_EQ(CellAt(picture.cells, c.column, c.row), c.cell) << c.terminal.columns;
    int drawn = 0;
    for (const Cell& cell : picture.cells.cells)
      drawn += cell.glyph != U' ';
    EXPECT_EQ(drawn, 1) << c.terminal.columns;
  }
  const CellFrame small = CellFrameOfScreen(machine, {19, 12});
  EXPECT_EQ(small.layout.style, LayoutStyle::kTooSmall);
  EXPECT_TRUE(small.cells.cells.empty());
}

TEST(CellFrame, TextShowsTheActivePageWithTheCursorOnlyWhenVisible) {
  pc::MachineConfig config;
  config.startMode = pc::kMode40x25;
  config.startPage = 1;
  config.startCells = {'H', 0x1E, 'i', 0x4F, 0x03, 0x07};  // yellow on blue, white on red, ♥
  config.startCursor = {2, 3};
  pc::Machine machine = Booted(config);
  const CellFrame picture = CellFrameOfScreen(machine, {80, 25});
  EXPECT_EQ(picture.layout, (Layout{LayoutStyle::kText, 20, 0, 40, 25}));
  EXPECT_EQ(CellAt(picture.cells, 0, 0), (Cell{U'H', 14, 1}));
  EXPECT_EQ(CellAt(picture.cells, 1, 0), (Cell{U'i', 15, 4}));
  EXPECT_EQ(CellAt(picture.cells, 2, 0), (Cell{U'\u2665', 7, 0}));
  // The cursor shows as its cell's colours swapped.
  EXPECT_EQ(CellAt(picture.cells, 3, 2), (Cell{U' ', 0, 7}));
  pc::SetCursorShape(machine.memory, machine.display,
                     pc::CursorShape(machine.memory) | pc::kHiddenCursorBit);
  EXPECT_EQ(CellAt(CellFrameOfScreen(machine, {80, 25}).cells, 3, 2), (Cell{U' ', 7, 0}));
}

// The cached picture must always be the picture made afresh, and flag every row it changed.
TEST(CellFrame, UpdateCellFrameMatchesAFreshFrameFrameAfterFrame) {
  pc::Machine machine = Booted();
  pc::SetVideoMode(machine.memory, machine.display, pc::kMode320x200x16);
  CellPictureCache cache;
  std::uint32_t random = 1;
  const auto next = [&random](int below) {
    random = random * 1664525u + 1013904223u;
    return static_cast<int>((random >> 8) % static_cast<std::uint32_t>(below));
  };
  const TerminalSize sizes[] = {{330, 125}, {170, 55}, {100, 30}, {19, 12}, {170, 55}};
  // Every style.
  std::vector<CellPictureSettings> settings;
  for (const CellStyle style : {CellStyle::Auto, CellStyle::HalfBlock, CellStyle::Quadrant,
                                CellStyle::Braille, CellStyle::Ascii}) {
    settings.push_back({});
    settings.back().cells = style;
  }
  for (const CellPictureSettings& setting : settings) {
    for (const TerminalSize size : sizes) {
      for (int frame = 0; frame < 8; ++frame) {
        const int x = next(320);
        const int y = next(200);
        // The bottom row of pixels too: its band of cells is shorter than the others.
        pc::SetPixel(machine.display, x, frame == 0 ? 199 : y, static_cast<std::uint8_t>(next(16)));
        std::fill(cache.changedRows.begin(), cache.changedRows.end(), std::uint8_t{0});
        const std::vector<Cell> before = cache.frame.cells.cells;
        const CellFrame& updated = UpdateCellFrame(cache, machine, size, setting);
        const CellFrame fresh = CellFrameOfScreen(machine, size, setting);
        ASSERT_EQ(updated.layout, fresh.layout) << size.columns;
        ASSERT_EQ(updated.cells.cells, fresh.cells.cells) << size.columns << " frame " << frame;
        if (before.size() != fresh.cells.cells.size()) continue;
        for (int row = 0; row < fresh.cells.rows; ++row) {
          const auto begin = CellIndex(fresh.cells, 0, row);
          const bool differs =
              !std::equal(before.begin() + static_cast<std::ptrdiff_t>(begin),
                          before.begin() + static_cast<std::ptrdiff_t>(begin) + fresh.cells.columns,
                          fresh.cells.cells.begin() + static_cast<std::ptrdiff_t>(begin));
          if (differs) {
            EXPECT_EQ(cache.changedRows[static_cast<std::size_t>(row)], 1) << row;
          }
        }
      }
    }
  }
  // Back to text: a text picture, every row flagged.
  pc::SetVideoMode(machine.memory, machine.display, pc::kMode80x25);
  const CellFrame& text = UpdateCellFrame(cache, machine, {100, 30});
  EXPECT_EQ(text.layout.style, LayoutStyle::kText);
  EXPECT_EQ(cache.changedRows, std::vector<std::uint8_t>(25, 1));
}

}  // namespace
}  // namespace host::terminal
