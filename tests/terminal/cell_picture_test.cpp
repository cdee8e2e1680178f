// Graphics modes in character cells: placement, exactness, the colours a cell gets and the
// share of the picture each colour keeps.
#include "platform/host/terminal/cells/cell_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_mazewalk.h"
#include "tests/terminal/cell_shares.h"

namespace host::terminal {
namespace {

using testing_support::Image;
using testing_support::Shares;

constexpr LayoutStyle kStyles[] = {LayoutStyle::kHalfBlock, LayoutStyle::kQuadrant,
                                   LayoutStyle::kBraille, LayoutStyle::kAscii,
                                   LayoutStyle::kFullBlock};

const char* NameOf(LayoutStyle encoding) {
  switch (encoding) {
    case LayoutStyle::kHalfBlock:
      return "half blocks";
    case LayoutStyle::kQuadrant:
      return "quadrants";
    case LayoutStyle::kBraille:
      return "braille";
    case LayoutStyle::kAscii:
      return "ascii";
    case LayoutStyle::kFullBlock:
      return "full blocks";
    default:
      return "?";
  }
}

// The maze's screen on the virtual PC `seconds` into the run.
const Image& MazeAt(double seconds) {
  // Kept for the whole process, so tests asking for the same second share one run of the program.
  // Later insertions into a std::map leave its elements in place, so references handed out earlier
  // stay valid.
  static std::map<double, Image> mazes;
  if (const auto found = mazes.find(seconds); found != mazes.end()) return found->second;
  char press[32];
  // 8 becomes "8.000", used both as the argument of --press and in the directory's name. Times
  // that differ by less than a millisecond would print alike and share a directory.
  std::snprintf(press, sizeof press, "%.3f", seconds);
  const auto dir = testing_support::TempDir(std::string("maze-") + press);
  testing_support::RunMazewalk(
      {"--display", "none", "--clock", "virtual", "--press", press, "--capture", dir.string()});
  // The image is stored before its width is checked, so after a failed capture later callers get
  // the same image without a second run. EXPECT is used because ASSERT's bare return does not
  // compile in a function that returns a value.
  Image& maze = mazes[seconds] = testing_support::ReadPalettePng(dir / "002-0Dh.png");
  EXPECT_EQ(maze.width, 320) << "no capture at " << press << " s";
  return maze;
}

// Sub-cell k (row by row) of a cell's glyph: in its foreground colour or its background.
CellColour SubCellColour(const Cell& cell, LayoutStyle encoding, int k) {
  bool foreground = false;
  switch (encoding) {
    case LayoutStyle::kHalfBlock:
      foreground = cell.glyph == U'\u2580' ? k == 0 : false;
      break;
    case LayoutStyle::kQuadrant: {
      constexpr char32_t kGlyphs[16] = {
          U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
          U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
      const auto* found = std::find(std::begin(kGlyphs), std::end(kGlyphs), cell.glyph);
      foreground = ((found - std::begin(kGlyphs)) >> k & 1) != 0;
      break;
    }
    case LayoutStyle::kBraille: {
      constexpr unsigned kBits[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
      foreground = ((cell.glyph - U'\u2800') & kBits[k]) != 0;
      break;
    }
    case LayoutStyle::kAscii:
      foreground = cell.glyph == U'#';
      break;
    case LayoutStyle::kFullBlock:
      foreground = cell.glyph == U'\u2588';
      break;
    default:
      break;
  }
  return foreground ? cell.foreground : cell.background;
}

// The frame pixel a sub-cell shows along an axis of `subCells` for `pixels` when every pixel
// fits: pixel p has the sub-cells [floor(p*S/P), floor((p+1)*S/P)).
int PixelOfSubCell(int subCell, int subCells, int pixels) {
  // Walks back from the last pixel to the last one that starts at or before the sub-cell. With 240
  // sub-cells for 200 pixels, pixel 4 starts at 4 and pixel 5 at 6, so sub-cell 5 shows pixel 4.
  // There must be at least as many sub-cells as pixels; otherwise several pixels start on one
  // sub-cell and the earlier ones are passed over.
  int p = pixels - 1;
  while (p > 0 && p * subCells / pixels > subCell)
    --p;
  return p;
}

// Picks among the first colourCount entries of `colours`, which must hold at least that many; a
// count of zero would divide by zero.
std::vector<std::uint8_t> RandomPixels(int width, int height, std::uint8_t colours[],
                                       int colourCount) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height));
  // A fixed seed gives the same picture on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps at 32 bits, as this kind of generator needs.
  std::uint32_t random = 12345;
  for (std::uint8_t& pixel : pixels) {
    random = random * 1664525u + 1013904223u;
    // The low bits of such a generator are poor: with an odd factor and an odd increment the
    // lowest one just alternates, and two colours would come out as regular stripes. Hence the
    // upper half.
    pixel = colours[(random >> 16) % static_cast<std::uint32_t>(colourCount)];
  }
  return pixels;
}

TEST(CellPlacement, FourByThreeAsLargeAsTheWindowAllowsAndCentred) {
  const struct {
    TerminalSize terminal;
    CellSize cell;
    int width_px;
    int height_px;
    Layout expected;  // of half blocks
  } cases[] = {
      // Cells of unknown size count as twice as tall as wide: 8/3 columns a row.
      {{80, 24}, {}, 320, 200, {LayoutStyle::kHalfBlock, 8, 0, 64, 24}},
      {{120, 40}, {}, 320, 200, {LayoutStyle::kHalfBlock, 6, 0, 107, 40}},
      {{320, 120}, {}, 320, 200, {LayoutStyle::kHalfBlock, 0, 0, 320, 120}},
      {{319, 119}, {}, 320, 200, {LayoutStyle::kHalfBlock, 1, 0, 317, 119}},
      {{330, 125}, {}, 320, 200, {LayoutStyle::kHalfBlock, 0, 0, 330, 124}},
      {{80, 100}, {}, 320, 200, {LayoutStyle::kHalfBlock, 0, 35, 80, 30}},
      {{20, 5}, {}, 320, 200, {LayoutStyle::kHalfBlock, 3, 0, 13, 5}},
      // The terminal's own cell size; only its shape counts.
      {{80, 24}, {9, 18}, 320, 200, {LayoutStyle::kHalfBlock, 8, 0, 64, 24}},
      {{80, 24}, {10, 24}, 320, 200, {LayoutStyle::kHalfBlock, 1, 0, 77, 24}},
      {{80, 24}, {8, 8}, 320, 200, {LayoutStyle::kHalfBlock, 24, 0, 32, 24}},
      // Every mode is 4:3 on the monitor.
      {{80, 24}, {}, 640, 350, {LayoutStyle::kHalfBlock, 8, 0, 64, 24}},
      // Too small, or nothing to show.
      {{19, 50}, {}, 320, 200, {}},
      {{200, 4}, {}, 320, 200, {}},
      {{0, 0}, {}, 320, 200, {}},
      {{80, 25}, {}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        PlaceCellPicture(c.terminal, c.cell, c.width_px, c.height_px, LayoutStyle::kHalfBlock),
        c.expected)
        << c.terminal.columns << "x" << c.terminal.rows << " cells of " << c.cell.width_px << "x"
        << c.cell.height_px;
  }
  // The size is the same in every style; a text encoding places nothing.
  for (const LayoutStyle encoding : kStyles) {
    const Layout layout = PlaceCellPicture({120, 40}, {}, 320, 200, encoding);
    EXPECT_EQ(layout.style, encoding);
    EXPECT_EQ(layout.columns, 107);
  }
  EXPECT_EQ(PlaceCellPicture({80, 24}, {}, 320, 200, LayoutStyle::kText), Layout{});
}

TEST(CellPlacement, PastAnEightKScreenOfSmallCellsThePictureIsItsOwnCentred) {
  const struct {
    TerminalSize terminal;
    CellSize cell;
    Layout expected;  // of quadrants
  } cases[] = {
      // The room of 1536 × 540 cells, the picture in it: 4:3 with cells of 1:2.
      {{1536, 540}, {}, {LayoutStyle::kQuadrant, 48, 0, 1440, 540}},
      // Larger windows, as far as the kernel can say: the same picture, centred.
      {{65535, 65535}, {}, {LayoutStyle::kQuadrant, 32047, 32497, 1440, 540}},
      {{65535, 65535}, {1, 1}, {LayoutStyle::kQuadrant, 32407, 32497, 720, 540}},
      {{65535, 65535}, {5, 8}, {LayoutStyle::kQuadrant, 32191, 32497, 1152, 540}},
      // Past the room one way only.
      {{65535, 30}, {}, {LayoutStyle::kQuadrant, 32727, 0, 80, 30}},
      {{100, 65535}, {}, {LayoutStyle::kQuadrant, 0, 32748, 100, 38}},
      // Cells of shapes no font has.
      {{65535, 65535}, {65535, 1}, {LayoutStyle::kQuadrant, 32767, 32497, 1, 540}},
      {{65535, 65535}, {1, 65535}, {LayoutStyle::kQuadrant, 31999, 32767, 1536, 1}},
  };
  for (const auto& c : cases) {
    const Layout layout = PlaceCellPicture(c.terminal, c.cell, 320, 200, LayoutStyle::kQuadrant);
    EXPECT_EQ(layout, c.expected) << c.terminal.columns << "x" << c.terminal.rows << " cells of "
                                  << c.cell.width_px << "x" << c.cell.height_px;
  }
  // The largest picture is drawn whole, in every style and at every size of frame.
  for (const LayoutStyle encoding : kStyles) {
    for (const auto& [width_px, height_px] : {std::pair{320, 200}, std::pair{640, 350}}) {
      const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_px * height_px), 14);
      const Layout layout = PlaceCellPicture({65535, 65535}, {}, width_px, height_px, encoding);
      ASSERT_EQ(layout.columns, 1440);
      ASSERT_EQ(layout.rows, 540);
      const CellGrid grid = DrawCellPicture({width_px, height_px, pixels}, layout, {});
      ASSERT_EQ(grid.cells.size(), std::size_t{1440} * 540);
      const Cell yellow = encoding == LayoutStyle::kAscii       ? Cell{U'#', 14, 0}
                          : encoding == LayoutStyle::kFullBlock ? Cell{U'\u2588', 14, 0}
                                                                : Cell{U' ', 14, 14};
      EXPECT_TRUE(std::all_of(grid.cells.begin(), grid.cells.end(), [&](const Cell& cell) {
        return cell == yellow;
      })) << NameOf(encoding);
    }
  }
}

TEST(CellPlacement, TheShapeIsFourByThreeWithinThreePercentFromFifteenRowsOn) {
  for (const CellSize cell : {CellSize{}, CellSize{9, 18}, CellSize{10, 23}, CellSize{8, 8}}) {
    const double cellWidth = cell.width_px > 0 ? cell.width_px : 1;
    const double cellHeight = cell.height_px > 0 ? cell.height_px : 2;
    for (int rows = 15; rows <= 150; ++rows) {
      for (int columns = 40; columns <= 400; ++columns) {
        const Layout layout =
            PlaceCellPicture({columns, rows}, cell, 320, 200, LayoutStyle::kQuadrant);
        if (layout.rows < 15) continue;
        const double shape = layout.columns * cellWidth / (layout.rows * cellHeight);
        ASSERT_NEAR(shape, 4.0 / 3.0, 0.03 * 4 / 3)
            << columns << "x" << rows << " cells of " << cellWidth << "x" << cellHeight;
      }
    }
  }
}

TEST(CellPlacement, OneCellFewerCostsAtMostOneCellOfPicture) {
  // A row of picture is 8/3 columns wide: losing one may cost three columns.
  const auto area = [](const Layout& layout) { return layout.columns * layout.rows; };
  for (int rows = 6; rows <= 150; ++rows) {
    for (int columns = 21; columns <= 400; ++columns) {
      const Layout layout = PlaceCellPicture({columns, rows}, {}, 320, 200, LayoutStyle::kBraille);
      const Layout narrower =
          PlaceCellPicture({columns - 1, rows}, {}, 320, 200, LayoutStyle::kBraille);
      const Layout shorter =
          PlaceCellPicture({columns, rows - 1}, {}, 320, 200, LayoutStyle::kBraille);
      ASSERT_LE(area(narrower), area(layout)) << columns << "x" << rows;
      ASSERT_GE(narrower.columns, layout.columns - 1) << columns << "x" << rows;
      ASSERT_GE(narrower.rows, layout.rows - 1) << columns << "x" << rows;
      ASSERT_LE(area(shorter), area(layout)) << columns << "x" << rows;
      ASSERT_GE(shorter.rows, layout.rows - 1) << columns << "x" << rows;
      ASSERT_GE(shorter.columns, layout.columns - 3) << columns << "x" << rows;
    }
  }
}

TEST(CellPlacement, AWindowACellShortOfEveryPixelStillShowsNineTenthsOfThePicture) {
  const struct {
    LayoutStyle encoding;
    TerminalSize smallest;  // where every pixel of 320×200 fits
  } cases[] = {
      {LayoutStyle::kHalfBlock, {320, 120}},
      {LayoutStyle::kQuadrant, {266, 100}},
      {LayoutStyle::kBraille, {160, 60}},
      {LayoutStyle::kAscii, {532, 200}},
  };
  for (const auto& c : cases) {
    const Layout whole = PlaceCellPicture(c.smallest, {}, 320, 200, c.encoding);
    EXPECT_TRUE(EveryPixelFits(whole, 320, 200)) << NameOf(c.encoding);
    for (const TerminalSize less : {TerminalSize{c.smallest.columns - 1, c.smallest.rows},
                                    TerminalSize{c.smallest.columns, c.smallest.rows - 1}}) {
      const Layout layout = PlaceCellPicture(less, {}, 320, 200, c.encoding);
      EXPECT_FALSE(EveryPixelFits(layout, 320, 200)) << NameOf(c.encoding);
      EXPECT_GE(layout.columns * layout.rows, 0.9 * whole.columns * whole.rows)
          << NameOf(c.encoding) << " " << less.columns << "x" << less.rows;
    }
  }
}

TEST(CellStyleChoice, AutoIsHalfBlocksWhereEveryPixelFitsElseQuadrantsButOnTheConsole) {
  constexpr FontGlyphs kAny = FontGlyphs::kAny;
  const struct {
    CellStyle requested;
    TerminalSize terminal;
    FontGlyphs glyphs;
    LayoutStyle expected;
  } cases[] = {
      {CellStyle::Auto, {320, 120}, kAny, LayoutStyle::kHalfBlock},
      {CellStyle::Auto, {400, 200}, kAny, LayoutStyle::kHalfBlock},
      {CellStyle::Auto, {319, 120}, kAny, LayoutStyle::kQuadrant},
      {CellStyle::Auto, {80, 24}, kAny, LayoutStyle::kQuadrant},
      {CellStyle::Auto, {80, 24}, FontGlyphs::kHalfBlocks, LayoutStyle::kHalfBlock},
      {CellStyle::Auto, {80, 24}, FontGlyphs::kFullBlocks, LayoutStyle::kFullBlock},
      {CellStyle::Auto, {400, 200}, FontGlyphs::kFullBlocks, LayoutStyle::kFullBlock},
      {CellStyle::HalfBlock, {80, 24}, kAny, LayoutStyle::kHalfBlock},
      {CellStyle::Quadrant, {400, 200}, kAny, LayoutStyle::kQuadrant},
      {CellStyle::Braille, {80, 24}, kAny, LayoutStyle::kBraille},
      // Asked for by name: the user knows the font.
      {CellStyle::Braille, {80, 24}, FontGlyphs::kHalfBlocks, LayoutStyle::kBraille},
      {CellStyle::HalfBlock, {80, 24}, FontGlyphs::kFullBlocks, LayoutStyle::kHalfBlock},
      {CellStyle::Ascii, {80, 24}, kAny, LayoutStyle::kAscii},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseLayoutStyle(c.requested, c.terminal, {}, 320, 200, c.glyphs), c.expected)
        << static_cast<int>(c.requested) << " at " << c.terminal.columns << "x" << c.terminal.rows;
  }
  const struct {
    const char* term;
    const char* tty;
    bool console;
  } terminals[] = {
      {"linux", "/dev/pts/3", true},  {"linux-16color", nullptr, true},
      {"xterm", "/dev/tty2", true},   {"screen", "/dev/console", true},
      {"xterm", "/dev/pts/0", false}, {"xterm-256color", "/dev/ttyS0", false},
      {nullptr, "/dev/tty", false},   {"tmux-256color", nullptr, false},
  };
  for (const auto& t : terminals) {
    EXPECT_EQ(ConsoleFont(t.term, t.tty), t.console)
        << (t.term ? t.term : "(unset)") << " on " << (t.tty ? t.tty : "(none)");
  }
}

// The console's glyphs from the kernel's map of the characters its font shows: Debian's
// default fonts (Lat15-Fixed16, Uni2, Uni3, Terminus) have the full block and the shades and
// no half blocks; a font with both half blocks gets them; a console not asked of, Debian's.
TEST(CellStyleChoice, TheConsolesHalfBlocksOnlyWhereItsFontHasThem) {
  // Part of Lat15-Fixed16's map: letters, a few box drawings, █ ░ ▒ ▓ and ■.
  const std::vector<char32_t> lat15 = {U'A',      U'z',      U'\u00E9', U'\u2500',
                                       U'\u2502', U'\u250C', U'\u2588', U'\u2591',
                                       U'\u2592', U'\u2593', U'\u25A0', U'\uFFFD'};
  std::vector<char32_t> withHalves = lat15;
  withHalves.insert(withHalves.end(), {U'\u2580', U'\u2584'});
  std::vector<char32_t> upperOnly = lat15;
  upperOnly.push_back(U'\u2580');
  EXPECT_EQ(ConsoleGlyphs(true, lat15), FontGlyphs::kFullBlocks);
  EXPECT_EQ(ConsoleGlyphs(true, withHalves), FontGlyphs::kHalfBlocks);
  EXPECT_EQ(ConsoleGlyphs(true, upperOnly), FontGlyphs::kFullBlocks);
  EXPECT_EQ(ConsoleGlyphs(true, std::nullopt), FontGlyphs::kFullBlocks) << "not asked of";
  EXPECT_EQ(ConsoleGlyphs(false, std::nullopt), FontGlyphs::kAny);
  EXPECT_EQ(ConsoleGlyphs(false, lat15), FontGlyphs::kAny);
}

TEST(CellPicture, WhereEveryPixelFitsEverySubCellShowsItsPixelAndRepeatsAreEven) {
  std::uint8_t all[16];
  for (int i = 0; i < 16; ++i)
    all[i] = static_cast<std::uint8_t>(i);
  std::uint8_t two[] = {0, 14};
  const std::vector<std::uint8_t> anyColour = RandomPixels(320, 200, all, 16);
  const std::vector<std::uint8_t> twoColours = RandomPixels(320, 200, two, 2);
  const struct {
    LayoutStyle encoding;
    TerminalSize terminal;
    const std::vector<std::uint8_t>& pixels;  // two colours where a cell has only two
  } cases[] = {
      {LayoutStyle::kHalfBlock, {320, 120}, anyColour},
      {LayoutStyle::kHalfBlock, {331, 125}, anyColour},
      {LayoutStyle::kHalfBlock, {401, 160}, anyColour},
      {LayoutStyle::kQuadrant, {267, 100}, twoColours},
      {LayoutStyle::kQuadrant, {300, 113}, twoColours},
      {LayoutStyle::kBraille, {160, 60}, twoColours},
      {LayoutStyle::kBraille, {213, 80}, twoColours},
      {LayoutStyle::kAscii, {533, 200}, anyColour},
  };
  for (const auto& c : cases) {
    const Layout layout = PlaceCellPicture(c.terminal, {}, 320, 200, c.encoding);
    ASSERT_TRUE(EveryPixelFits(layout, 320, 200));
    const CellGrid grid = DrawCellPicture({320, 200, c.pixels}, layout, {});
    const SubCells sub = SubCellsOf(c.encoding);
    const int across = layout.columns * sub.across;
    const int down = layout.rows * sub.down;
    std::vector<int> columnsOf(320, 0);
    std::vector<int> rowsOf(200, 0);
    int wrong = 0;
    for (int y = 0; y < down; ++y) {
      const int py = PixelOfSubCell(y, down, 200);
      ++rowsOf[static_cast<std::size_t>(py)];
      for (int x = 0; x < across; ++x) {
        const int px = PixelOfSubCell(x, across, 320);
        if (y == 0) ++columnsOf[static_cast<std::size_t>(px)];
        const Cell& cell = CellAt(grid, x / sub.across, y / sub.down);
        const int k = (y % sub.down) * sub.across + x % sub.across;
        const CellColour shown = c.encoding == LayoutStyle::kAscii && cell.glyph == U' '
                                     ? 0
                                     : SubCellColour(cell, c.encoding, k);
        wrong += shown != c.pixels[static_cast<std::size_t>(py * 320 + px)];
      }
    }
    EXPECT_EQ(wrong, 0) << NameOf(c.encoding) << " at " << c.terminal.columns << "x"
                        << c.terminal.rows;
    // Every pixel shown, on as many sub-cells as any other give or take one.
    const auto [fewestColumns, mostColumns] =
        std::minmax_element(columnsOf.begin(), columnsOf.end());
    const auto [fewestRows, mostRows] = std::minmax_element(rowsOf.begin(), rowsOf.end());
    EXPECT_GE(*fewestColumns, 1);
    EXPECT_LE(*mostColumns - *fewestColumns, 1);
    EXPECT_GE(*fewestRows, 1);
    EXPECT_LE(*mostRows - *fewestRows, 1);
  }
}

TEST(CellPicture, ACellOverPixelsOfOneColourShowsExactlyThatColour) {
  // Blocks of colour of odd sizes, so that cells fall across their edges at every scale.
  std::vector<std::uint8_t> pixels(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      pixels[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<std::uint8_t>((x / 37 + 3 * (y / 23)) % 16);
    }
  }
  const auto pixelsOf = [](int cell, int cells, int subCells, int length) {
    // The pixels a cell's span [c*P/C, (c+1)*P/C) touches, or with every pixel fitting the
    // ones its sub-cells show.
    const int total = cells * subCells;
    if (total >= length) {
      return std::pair{PixelOfSubCell(cell * subCells, total, length),
                       PixelOfSubCell((cell + 1) * subCells - 1, total, length) + 1};
    }
    return std::pair{cell * length / cells, ((cell + 1) * length - 1) / cells + 1};
  };
  for (const LayoutStyle encoding : kStyles) {
    for (const TerminalSize terminal : {TerminalSize{40, 12}, TerminalSize{80, 24},
                                        TerminalSize{150, 50}, TerminalSize{330, 125}}) {
      const Layout layout = PlaceCellPicture(terminal, {}, 320, 200, encoding);
      const CellGrid grid = DrawCellPicture({320, 200, pixels}, layout, {});
      const SubCells sub = SubCellsOf(encoding);
      int pure = 0;
      for (int row = 0; row < layout.rows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
          const auto [left, right] = pixelsOf(column, layout.columns, sub.across, 320);
          const auto [top, bottom] = pixelsOf(row, layout.rows, sub.down, 200);
          const std::uint8_t colour = pixels[static_cast<std::size_t>(top * 320 + left)];
          bool one = true;
          for (int y = top; y < bottom && one; ++y) {
            for (int x = left; x < right && one; ++x)
              one = pixels[static_cast<std::size_t>(y * 320 + x)] == colour;
          }
          if (!one) continue;
          ++pure;
          const Cell& cell = CellAt(grid, column, row);
          const char32_t on = encoding == LayoutStyle::kAscii ? U'#' : U'\u2588';
          const bool single = encoding == LayoutStyle::kAscii ||
                              encoding == LayoutStyle::kFullBlock;  // one colour a cell
          const Cell expected = single ? (colour == 0 ? Cell{U' ', 0, 0} : Cell{on, colour, 0})
                                       : Cell{U' ', colour, colour};
          ASSERT_EQ(cell, expected) << NameOf(encoding) << " at " << terminal.columns << "x"
                                    << terminal.rows << ", cell " << column << "," << row;
        }
      }
      EXPECT_GT(pure, 0) << NameOf(encoding) << " at " << terminal.columns;
    }
  }
}

TEST(CellPicture, TheGlyphsAndColoursOfAFewCells) {
  const struct {
    const char* what;
    Layout layout;
    int width_px;
    std::vector<std::uint8_t> pixels;
    Cell expected;
  } cases[] = {
      // One cell for 4×2 pixels: the top half is half yellow, the bottom light blue. Each
      // colour gets as many halves as its area, rounded by the dither: black's half a half
      // up to one (the top), yellow's down to none.
      {"half block over three colours",
       {LayoutStyle::kHalfBlock, 0, 0, 1, 1},
       4,
       {14, 14, 0, 0, 9, 9, 9, 9},
       {U'\u2580', 0, 9}},
      // A 4×4 frame in one quadrant cell: yellow on top, light blue and black below. Yellow
      // has the most area and keeps its half; black takes the rest, light blue's too.
      {"quadrants",
       {LayoutStyle::kQuadrant, 0, 0, 1, 1},
       4,
       {14, 14, 14, 14, 14, 14, 14, 14, 9, 0, 0, 0, 9, 0, 0, 0},
       {U'\u2580', 14, 0}},
      // Every pixel a dot: yellow down the left; black with one light blue pixel on the right.
      {"braille",
       {LayoutStyle::kBraille, 0, 0, 1, 1},
       2,
       {14, 0, 14, 0, 14, 0, 14, 9},
       {U'\u2847', 14, 0}},
      // Three dots of light blue on black: the dots are the smaller part.
      {"braille, fewer dots than background",
       {LayoutStyle::kBraille, 0, 0, 1, 1},
       2,
       {0, 9, 0, 9, 0, 9, 0, 0},
       {U'\u2838', 9, 0}},
      // Three quarters yellow: yellow.
      {"ascii", {LayoutStyle::kAscii, 0, 0, 1, 1}, 4, {14, 0, 14, 14}, {U'#', 14, 0}},
  };
  for (const auto& c : cases) {
    const int height = static_cast<int>(c.pixels.size()) / c.width_px;
    const CellGrid grid = DrawCellPicture({c.width_px, height, c.pixels}, c.layout, {});
    ASSERT_EQ(grid.cells.size(), 1u) << c.what;
    EXPECT_EQ(grid.cells[0], c.expected)
        << c.what << ": got U+" << std::hex << static_cast<unsigned>(grid.cells[0].glyph) << " "
        << grid.cells[0].foreground << " on " << grid.cells[0].background;
  }
}

// The colours a frame's SGRs set in 24-bit (38;2;r;g;b and 48;2;r;g;b), as 0xRRGGBB, with
// how many times each is set.
std::map<std::uint32_t, int> TrueColoursSet(const std::string& bytes) {
  std::map<std::uint32_t, int> colours;
  // Starts at each control sequence introducer in turn; the text between sequences is passed over
  // by the search.
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;  // the final byte
    // Parameters end at the first byte from 0x40 to 0x7E, which names the function.
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E))
      ++end;
    // Cursor movements and other sequences do not set colours, and one cut off by the end of the
    // string has no final byte to judge by.
    if (end == bytes.size() || bytes[end] != 'm') continue;
    std::vector<int> numbers;
    std::string number;
    // Runs up to and including the final byte, so that the m closes the last number just as a
    // semicolon closes the others.
    for (std::size_t i = at + 2; i <= end; ++i) {
      if (bytes[i] == ';' || i == end) {
        // An omitted number means 0 in an SGR.
        numbers.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += bytes[i];
      }
    }
    // A 24-bit colour takes five numbers, so the scan stops where fewer are left. 38;2;255;255;85
    // is counted as 0xFFFF55.
    for (std::size_t i = 0; i + 4 < numbers.size(); ++i) {
      if ((numbers[i] != 38 && numbers[i] != 48) || numbers[i + 1] != 2) continue;
      ++colours[static_cast<std::uint32_t>(numbers[i + 2] << 16 | numbers[i + 3] << 8 |
                                           numbers[i + 4])];
      // Steps over the components, so that a red, green or blue of 38 or 48 is not taken for the
      // start of another colour.
      i += 4;
    }
  }
  return colours;
}

TEST(CellPicture, InTwentyFourBitColourAMazeShowsOnlyThePalettesExactColours) {
  // The maze's trail (yellow), its dead ends (light blue) and black, as the palette has them.
  constexpr std::uint32_t kYellow = 0xFFFF55;
  constexpr std::uint32_t kLightBlue = 0x5555FF;
  constexpr std::uint32_t kBlack = 0x000000;
  const struct {
    LayoutStyle encoding;
    TerminalSize terminal;
  } cases[] = {
      // A common window, one where every pixel nearly fits, and a small one.
      {LayoutStyle::kHalfBlock, {100, 30}}, {LayoutStyle::kHalfBlock, {300, 110}},
      {LayoutStyle::kQuadrant, {100, 30}},  {LayoutStyle::kQuadrant, {40, 12}},
      {LayoutStyle::kBraille, {100, 30}},   {LayoutStyle::kBraille, {150, 55}},
      {LayoutStyle::kAscii, {100, 30}},     {LayoutStyle::kAscii, {200, 60}},
  };
  const CellEncoderStyle trueColour{ColourMode::TrueColour};
  for (const double at_s : {8.0, 20.0}) {
    const Image& maze = MazeAt(at_s);
    for (const auto& c : cases) {
      const Layout layout = PlaceCellPicture(c.terminal, {}, 320, 200, c.encoding);
      const CellGrid grid = DrawCellPicture({320, 200, maze.pixels}, layout, {});
      const std::map<std::uint32_t, int> colours = TrueColoursSet(
          EncodeCellFrame(nullptr, grid, layout.originColumn, layout.originRow, trueColour));
      std::string shown;
      for (const auto& [colour, times] : colours) {
        char text[32];
        std::snprintf(text, sizeof text, " %06X×%d", colour, times);
        shown += text;
      }
      SCOPED_TRACE(std::string(NameOf(c.encoding)) + " at " + std::to_string(c.terminal.columns) +
                   "x" + std::to_string(c.terminal.rows) + ", maze at " + std::to_string(at_s) +
                   " s:" + shown);
      for (const auto& [colour, times] : colours) {
        EXPECT_TRUE(colour == kYellow || colour == kLightBlue || colour == kBlack)
            << std::hex << colour << " is none of the maze's colours";
      }
      EXPECT_GT(colours.count(kYellow), 0u);
      EXPECT_GT(colours.count(kLightBlue), 0u);
    }
  }
}

TEST(CellPicture, EachColoursShareStaysWithinFivePointsOfTheScreensAtEverySize) {
  std::vector<std::uint8_t> checkerboard(320 * 200);
  std::vector<std::uint8_t> onePixel(320 * 200, 0);
  std::vector<std::uint8_t> stripes(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto at = static_cast<std::size_t>(y * 320 + x);
      checkerboard[at] = (x + y) % 2 == 0 ? 9 : 0;
      // Not in step with repeated rows or columns: where every other row repeats, a
      // screen of stripes every other row shows one of them more.
      stripes[at] = x % 3 == 0 ? 14 : (y % 3 == 0 ? 9 : 0);
    }
  }
  onePixel[100 * 320 + 160] = 14;
  struct Screen {
    std::string name;
    std::vector<std::uint8_t> pixels;
  };
  const std::vector<Screen> screens = {
      {"checkerboard", checkerboard},
      {"one pixel", onePixel},
      {"stripes", stripes},
      {"maze at 8 s", MazeAt(8).pixels},
      {"maze at 20 s", MazeAt(20).pixels},
  };
  const TerminalSize sizes[] = {{20, 5},    {27, 8},    {40, 12},  {64, 20},  {80, 24},
                                {100, 30},  {120, 40},  {170, 55}, {213, 80}, {319, 119},
                                {320, 120}, {400, 150}, {30, 40},  {50, 100}, {100, 100}};
  for (const Screen& screen : screens) {
    const Shares real = testing_support::ScreenShares(screen.pixels);
    for (const LayoutStyle encoding : kStyles) {
      for (const TerminalSize size : sizes) {
        const Layout layout = PlaceCellPicture(size, {}, 320, 200, encoding);
        const Shares shown =
            testing_support::PictureShares(DrawCellPicture({320, 200, screen.pixels}, layout, {}));
        EXPECT_LE(testing_support::MostPointsApart(shown, real), 5.0)
            << screen.name << " in " << NameOf(encoding) << " at " << size.columns << "x"
            << size.rows << ": black " << 100 * shown.black << " for " << 100 * real.black
            << ", light blue " << 100 * shown.lightBlue << " for " << 100 * real.lightBlue
            << ", yellow " << 100 * shown.yellow << " for " << 100 * real.yellow;
        if (screen.name.starts_with("maze") && encoding == LayoutStyle::kQuadrant &&
            (size == TerminalSize{80, 24} || size == TerminalSize{120, 40})) {
          std::printf(
              "%s, %dx%d window, %s: yellow %.1f%% (screen %.1f%%), light blue "
              "%.1f%% (%.1f%%), black %.1f%% (%.1f%%)\n",
              screen.name.c_str(), size.columns, size.rows, NameOf(encoding), 100 * shown.yellow,
              100 * real.yellow, 100 * shown.lightBlue, 100 * real.lightBlue, 100 * shown.black,
              100 * real.black);
        }
      }
    }
  }
}

}  // namespace
}  // namespace host::terminal
