#include "platform/host/terminal/pixels/pixel_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host::terminal {
namespace {

struct Window {
  TerminalSize terminal;
  CellSize cell;
};

std::string Describe(const Window& window) {
  return std::to_string(window.terminal.columns) + "x" + std::to_string(window.terminal.rows) +
         " cells of " + std::to_string(window.cell.width_px) + "x" +
         std::to_string(window.cell.height_px);
}

// Windows of many shapes and cell sizes, from too small for 320×240 to far larger.
std::vector<Window> SweepOfWindows() {
  std::vector<Window> windows;
  const CellSize cells[] = {{8, 16}, {9, 18}, {10, 20}, {7, 15}, {12, 25}, {6, 13}};
  for (const CellSize cell : cells) {
    for (int columns = 10; columns <= 300; columns += 13) {
      for (int rows = 5; rows <= 100; rows += 7)
        windows.push_back({{columns, rows}, cell});
    }
  }
  return windows;
}

TEST(PixelLayout, PlacesTheLargestCentredFourByThreePicture) {
  const struct {
    Window window;
    PixelPlacement expected;  // frame and cell filled in below
  } cases[] = {
      // Room 900×720: 4:3 at the full width, repeats of 2 and 3 screen pixels.
      {{{100, 40}, {9, 18}}, {0, 0, {}, 0, 1, 100, 38, 900, 675}},
      // Room 640×480: twice as wide, 2.4 times as tall.
      {{{64, 24}, {10, 20}}, {0, 0, {}, 0, 0, 64, 24, 640, 480}},
      // Wider than 4:3: the height decides, centred across.
      {{{80, 24}, {10, 20}}, {0, 0, {}, 8, 0, 64, 24, 640, 480}},
      {{{200, 60}, {8, 16}}, {0, 0, {}, 20, 0, 160, 60, 1280, 960}},
      // 1680 wide would fit; 1600 (five times 320, and 1200 six times 200) is near enough.
      {{{170, 63}, {10, 20}}, {0, 0, {}, 5, 1, 160, 60, 1600, 1200}},
      // 1866 is too far above 1600 to give up the difference.
      {{{210, 70}, {10, 20}}, {0, 0, {}, 11, 0, 187, 70, 1866, 1399}},
      // The last column and row of cells covered only in part.
      {{{82, 25}, {8, 17}}, {0, 0, {}, 5, 0, 71, 25, 566, 424}},
      // Smaller than 320×240: downscaled.
      {{{30, 10}, {8, 16}}, {0, 0, {}, 1, 0, 27, 10, 213, 159}},
      // Nothing to draw with: no cell size, no room.
      {{{80, 24}, {0, 0}}, {}},
      {{{0, 0}, {10, 20}}, {}},
  };
  for (const auto& c : cases) {
    for (const auto& [width_px, height_px] : {std::pair{320, 200}, std::pair{640, 350}}) {
      PixelPlacement expected = c.expected;
      expected.frameWidth_px = width_px;
      expected.frameHeight_px = height_px;
      expected.cell = c.window.cell;
      EXPECT_EQ(PlacePixels(c.window.terminal, c.window.cell, width_px, height_px), expected)
          << Describe(c.window) << " for " << width_px << "x" << height_px;
    }
  }
  EXPECT_FALSE(PlacePixels({80, 24}, {10, 20}, 0, 200).Usable());
}

TEST(PixelLayout, PastAnEightKScreenThePictureIsTheEightKOneCentred) {
  const struct {
    Window window;
    PixelPlacement expected;  // frame and cell filled in below
  } cases[] = {
      // An 8K screen in cells of 12 × 18: the largest picture, 5760 × 4320.
      {{{640, 240}, {12, 18}}, {0, 0, {}, 80, 0, 480, 240, 5760, 4320}},
      // Larger windows, as far as the kernel can say: the same picture, centred.
      {{{65535, 65535}, {12, 18}}, {0, 0, {}, 32527, 32647, 480, 240, 5760, 4320}},
      {{{65535, 65535}, {1, 1}}, {0, 0, {}, 29887, 30607, 5760, 4320, 5760, 4320}},
      {{{65535, 1}, {1024, 1024}}, {0, 0, {}, 32766, 0, 2, 1, 1280, 960}},
      // The smallest window of cells on an 8K screen.
      {{{20, 5}, {384, 864}}, {0, 0, {}, 2, 0, 15, 5, 5760, 4320}},
      // Cells no screen has: nothing in pixels.
      {{{100, 30}, {1025, 20}}, {}},
      {{{1, 1}, {65535, 65535}}, {}},
      {{{65535, 65535}, {2147483647, 2147483647}}, {}},
  };
  for (const auto& c : cases) {
    PixelPlacement expected = c.expected;
    if (expected.Usable()) {
      expected.frameWidth_px = 320;
      expected.frameHeight_px = 200;
      expected.cell = c.window.cell;
    }
    const PixelPlacement placement = PlacePixels(c.window.terminal, c.window.cell, 320, 200);
    if (!expected.Usable()) {
      EXPECT_FALSE(placement.Usable()) << Describe(c.window);
      continue;
    }
    EXPECT_EQ(placement, expected) << Describe(c.window);
    // The whole frame goes out as the picture's pixels, in the cells it covers.
    const PixelRect screen = ScreenRectOf(placement, WholeFrame(placement));
    EXPECT_EQ(screen, (PixelRect{0, 0, expected.width_px, expected.height_px}))
        << Describe(c.window);
    EXPECT_EQ(CellsOf(placement, screen), (CellRect{expected.originColumn, expected.originRow,
                                                    expected.columns, expected.rows}))
        << Describe(c.window);
  }
}

TEST(PixelLayout, EveryWindowGetsAFittingCentredFourByThreePicture) {
  for (const Window& window : SweepOfWindows()) {
    const PixelPlacement p = PlacePixels(window.terminal, window.cell, 320, 200);
    SCOPED_TRACE(Describe(window));
    ASSERT_TRUE(p.Usable());
    const int roomWidth_px = window.terminal.columns * window.cell.width_px;
    const int roomHeight_px = window.terminal.rows * window.cell.height_px;
    // 4:3 within the rounding of the height.
    EXPECT_LE(4 * p.height_px, 3 * p.width_px);
    EXPECT_GT(4 * p.height_px + 4, 3 * p.width_px);
    // As large as the room allows, give or take the tenth for a whole scale.
    EXPECT_LE(p.width_px, std::min(roomWidth_px, roomHeight_px * 4 / 3));
    EXPECT_GE(p.width_px * 10, 9 * std::min(roomWidth_px, roomHeight_px * 4 / 3));
    // The cells covered hold the picture and fit on the terminal, centred.
    EXPECT_GE(p.columns * window.cell.width_px, p.width_px);
    EXPECT_LT((p.columns - 1) * window.cell.width_px, p.width_px);
    EXPECT_GE(p.rows * window.cell.height_px, p.height_px);
    EXPECT_LT((p.rows - 1) * window.cell.height_px, p.height_px);
    const int right = window.terminal.columns - p.originColumn - p.columns;
    const int bottom = window.terminal.rows - p.originRow - p.rows;
    EXPECT_GE(p.originColumn, 0);
    EXPECT_GE(p.originRow, 0);
    EXPECT_TRUE(right == p.originColumn || right == p.originColumn + 1) << right;
    EXPECT_TRUE(bottom == p.originRow || bottom == p.originRow + 1) << bottom;
    // The other graphics mode's frame is shown at the same place and size.
    PixelPlacement other = PlacePixels(window.terminal, window.cell, 640, 350);
    other.frameWidth_px = 320;
    other.frameHeight_px = 200;
    EXPECT_EQ(other, p);
  }
}

TEST(PixelLayout, PictureNeverShrinksAsTheWindowGrows) {
  for (const CellSize cell : {CellSize{8, 16}, CellSize{9, 19}}) {
    for (int rows = 5; rows <= 90; rows += 17) {
      int lastWidth_px = 0;
      for (int columns = 10; columns <= 400; ++columns) {
        const int width_px = PlacePixels({columns, rows}, cell, 320, 200).width_px;
        EXPECT_GE(width_px, lastWidth_px) << columns << "x" << rows;
        lastWidth_px = width_px;
      }
    }
    for (int columns = 10; columns <= 400; columns += 37) {
      int lastWidth_px = 0;
      for (int rows = 5; rows <= 150; ++rows) {
        const int width_px = PlacePixels({columns, rows}, cell, 320, 200).width_px;
        EXPECT_GE(width_px, lastWidth_px) << columns << "x" << rows;
        lastWidth_px = width_px;
      }
    }
  }
}

// The spans of the frame's pixels along one axis split the picture's pixels in order, each
// screen pixel mapping back to the frame pixel whose span holds it.
void ExpectSpansPartition(int frameSize, int screenSize, auto span, auto at) {
  int next = 0;
  for (int i = 0; i < frameSize; ++i) {
    const PixelSpan s = span(i);
    ASSERT_EQ(s.begin_px, next) << "pixel " << i;
    ASSERT_GE(s.end_px, s.begin_px) << "pixel " << i;
    for (int x = s.begin_px; x < s.end_px; ++x)
      ASSERT_EQ(at(x), i) << "screen pixel " << x;
    next = s.end_px;
  }
  EXPECT_EQ(next, screenSize);
}

TEST(PixelLayout, ScreenPixelsMapToFramePixelsEvenly) {
  for (const Window& window : SweepOfWindows()) {
    for (const auto& [width_px, height_px] : {std::pair{320, 200}, std::pair{640, 350}}) {
      const PixelPlacement p = PlacePixels(window.terminal, window.cell, width_px, height_px);
      SCOPED_TRACE(Describe(window) + " for " + std::to_string(width_px));
      ExpectSpansPartition(
          width_px, p.width_px, [&](int c) { return ColumnSpan(p, c); },
          [&](int x) { return FrameColumnAt(p, x); });
      ExpectSpansPartition(
          height_px, p.height_px, [&](int r) { return RowSpan(p, r); },
          [&](int y) { return FrameRowAt(p, y); });
      // Even: spans differ by at most one screen pixel.
      const auto widths = [&](int count, auto span) {
        int narrowest = 1 << 30;
        int widest = 0;
        for (int i = 0; i < count; ++i) {
          const PixelSpan s = span(i);
          narrowest = std::min(narrowest, s.end_px - s.begin_px);
          widest = std::max(widest, s.end_px - s.begin_px);
        }
        return std::pair{narrowest, widest};
      };
      const auto [narrowColumn, wideColumn] =
          widths(width_px, [&](int c) { return ColumnSpan(p, c); });
      const auto [narrowRow, wideRow] = widths(height_px, [&](int r) { return RowSpan(p, r); });
      EXPECT_LE(wideColumn - narrowColumn, 1);
      EXPECT_LE(wideRow - narrowRow, 1);
      // No frame pixel is dropped while there is room for 320×240.
      if (width_px == 320 && p.width_px >= 320) {
        EXPECT_GE(narrowColumn, 1);
        EXPECT_GE(narrowRow, 1);
      }
      // A whole-number width scale gives every column the same width.
      if (p.width_px % width_px == 0) {
        EXPECT_EQ(narrowColumn, wideColumn);
      }
    }
  }
  // Out of the frame: no screen pixels.
  const PixelPlacement p = PlacePixels({100, 40}, {9, 18}, 320, 200);
  EXPECT_EQ(ColumnSpan(p, -1), PixelSpan{});
  EXPECT_EQ(ColumnSpan(p, 320), PixelSpan{});
  EXPECT_EQ(RowSpan(p, 200), PixelSpan{});
}

// The cell-aligned rectangle of screen pixels showing the frame pixels in `changed`, worked
// out pixel by pixel.
PixelRect ScreenRectByHand(const PixelPlacement& p, PixelRect changed) {
  int left = p.width_px;
  int top = p.height_px;
  int right = 0;
  int bottom = 0;
  for (int y = 0; y < p.height_px; ++y) {
    const int row = FrameRowAt(p, y);
    if (row < changed.y_px || row >= changed.y_px + changed.height_px) continue;
    for (int x = 0; x < p.width_px; ++x) {
      const int column = FrameColumnAt(p, x);
      if (column < changed.x_px || column >= changed.x_px + changed.width_px) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (right <= left) return {};
  const int cw = p.cell.width_px;
  const int ch = p.cell.height_px;
  left = left / cw * cw;
  top = top / ch * ch;
  right = std::min((right + cw - 1) / cw * cw, p.width_px);
  bottom = std::min((bottom + ch - 1) / ch * ch, p.height_px);
  return {left, top, right - left, bottom - top};
}

TEST(PixelLayout, ChangedFramePixelsGiveTheCellsShowingThem) {
  const PixelRect changes[] = {
      {0, 0, 1, 1},    {319, 199, 1, 1}, {100, 50, 17, 9}, {0, 120, 320, 1},
      {37, 0, 1, 200}, {0, 0, 320, 200}, {-5, -5, 10, 10}, {300, 190, 50, 50},
      {320, 0, 5, 5},  {10, 10, 0, 5},   {161, 101, 1, 1},
  };
  const Window windows[] = {
      {{50, 17}, {9, 17}},  // 385×288: uneven repeats
      {{64, 24}, {10, 20}},
      {{30, 10}, {8, 16}},  // downscaled: some frame pixels are not shown
  };
  for (const Window& window : windows) {
    const PixelPlacement p = PlacePixels(window.terminal, window.cell, 320, 200);
    for (const PixelRect& changed : changes) {
      const PixelRect screen = ScreenRectOf(p, changed);
      EXPECT_EQ(screen, ScreenRectByHand(p, changed))
          << Describe(window) << ": " << changed.x_px << "," << changed.y_px << " "
          << changed.width_px << "x" << changed.height_px;
      if (screen.Empty()) continue;
      const CellRect cells = CellsOf(p, screen);
      EXPECT_EQ((cells.column - p.originColumn) * p.cell.width_px, screen.x_px);
      EXPECT_EQ((cells.row - p.originRow) * p.cell.height_px, screen.y_px);
      EXPECT_EQ(cells.columns, (screen.width_px + p.cell.width_px - 1) / p.cell.width_px);
      EXPECT_EQ(cells.rows, (screen.height_px + p.cell.height_px - 1) / p.cell.height_px);
    }
  }
  EXPECT_TRUE(ScreenRectOf(PlacePixels({80, 24}, {}, 320, 200), {0, 0, 320, 200}).Empty());
}

TEST(PixelLayout, ScalesPixelsAsTheMappingSays) {
  const PixelPlacement p = PlacePixels({50, 17}, {9, 17}, 320, 200);
  std::vector<std::uint8_t> pixels(320 * 200);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 7);
  // A span one row short of the frame: its pixels read as colour 0.
  const PixelFrame frame{320, 200, std::span(pixels).first(320 * 199)};
  const PixelRect screen{9, 17, 376, 271};
  const std::vector<std::uint8_t> scaled = ScalePixels(frame, p, screen);
  ASSERT_EQ(scaled.size(), 376U * 271U);
  for (int y = 0; y < screen.height_px; ++y) {
    for (int x = 0; x < screen.width_px; ++x) {
      const int column = FrameColumnAt(p, screen.x_px + x);
      const int row = FrameRowAt(p, screen.y_px + y);
      const int wanted = row < 199 ? pixels[static_cast<std::size_t>(row * 320 + column)] & 15 : 0;
      ASSERT_EQ(scaled[static_cast<std::size_t>(y * screen.width_px + x)], wanted) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace host::terminal
