#include "platform/host/terminal/cell_picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "tests/support/run_mazewalk.h"
#include "tests/terminal/cell_shares.h"

namespace host::terminal {
namespace {

using testing_support::Image;

const Image& MazeAt(double seconds) {
  static std::map<double, Image> mazes;
  auto found = mazes.find(seconds);
  if (found != mazes.end()) return found->second;
  const auto dir = testing_support::TempDir("maze-" + std::to_string(seconds));
  char press[32];
  std::snprintf(press, sizeof press, "%.3f", seconds);
  testing_support::RunMazewalk(
      {"--display", "none", "--clock", "virtual", "--press", press, "--capture", dir.string()});
  return mazes[seconds] = testing_support::ReadPalettePng(dir / "002-0Dh.png");
}

TEST(Explore, Worst) {
  const CellEncoding encodings[] = {CellEncoding::kHalfBlock, CellEncoding::kQuadrant,
                                    CellEncoding::kBraille, CellEncoding::kAscii};
  const char* names[] = {"half", "quad", "brl", "ascii"};
  std::vector<TerminalSize> sizes;
  for (int h = 5; h <= 130; h += (h < 30 ? 1 : 5)) sizes.push_back({1000, h});
  for (int w = 20; w <= 340; w += (w < 60 ? 1 : 9)) sizes.push_back({w, 1000});
  for (const ColourMode mode : {ColourMode::kAnsi16, ColourMode::kTrueColour}) {
    for (int e = 0; e < 4; ++e) {
      double worst = 0; double wt = 0; TerminalSize ws{};
      double small = 0;
      for (const TerminalSize size : sizes) {
        for (double t = 0.5; t <= 31; t += 0.5) {
        const Image& maze = MazeAt(t);
        const auto screen = testing_support::ScreenShares(maze.pixels);
          const Layout layout = PlaceCellPicture(size, {}, 320, 200, encodings[e]);
          const CellGrid grid = DrawCellPicture({320, 200, maze.pixels}, layout, {mode});
          const double d = testing_support::MostPointsApart(testing_support::PictureShares(grid), screen);
          if (d > worst) { worst = d; wt = t; ws = {layout.columns, layout.rows}; }
          if (layout.rows >= 20 && d > small) small = d;
        }
      }
      std::printf("%d %s worst %.2f at t=%g %dx%d; from 20 rows %.2f\n", mode == ColourMode::kAnsi16 ? 16 : 24, names[e], worst, wt, ws.columns, ws.rows, small);
    }
  }
}

TEST(Explore, Speed) {
  const Image& maze = MazeAt(20);
  const CellEncoding encodings[] = {CellEncoding::kHalfBlock, CellEncoding::kQuadrant,
                                    CellEncoding::kBraille, CellEncoding::kAscii};
  for (const ColourMode mode : {ColourMode::kAnsi16, ColourMode::kTrueColour}) {
    for (const CellEncoding e : encodings) {
      for (const TerminalSize size : {TerminalSize{80, 24}, TerminalSize{120, 40}, TerminalSize{320, 120}, TerminalSize{160,60}}) {
        const Layout layout = PlaceCellPicture(size, {}, 320, 200, e);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) DrawCellPicture({320, 200, maze.pixels}, layout, {mode});
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 10;
        std::printf("%d enc %d %dx%d: %.2f ms\n", mode == ColourMode::kAnsi16 ? 16 : 24, static_cast<int>(e), size.columns, size.rows, ms);
      }
    }
  }
}

TEST(Explore, Shares) {
  const CellEncoding encodings[] = {CellEncoding::kHalfBlock, CellEncoding::kQuadrant,
                                    CellEncoding::kBraille, CellEncoding::kAscii};
  const char* names[] = {"half", "quad", "brl", "ascii"};
  const TerminalSize sizes[] = {{20, 5}, {30, 10}, {40, 12}, {64, 20}, {80, 24}, {100, 30}, {120, 40},
                                {160, 50}, {200, 60}, {260, 90}, {319, 119}, {320, 120}};
  for (const double t : {2.0, 8.0, 20.0, 28.0}) {
    const Image& maze = MazeAt(t);
    const auto screen = testing_support::ScreenShares(maze.pixels);
    std::printf("t=%g screen K %.1f B %.1f Y %.1f\n", t, 100 * screen.black, 100 * screen.lightBlue,
                100 * screen.yellow);
    for (const ColourMode mode : {ColourMode::kAnsi16, ColourMode::kTrueColour}) {
      for (int e = 0; e < 4; ++e) {
        std::printf(" %s %-5s", mode == ColourMode::kAnsi16 ? "16" : "24", names[e]);
        for (const TerminalSize size : sizes) {
          const Layout layout = PlaceCellPicture(size, {}, 320, 200, encodings[e]);
          const CellGrid grid = DrawCellPicture({320, 200, maze.pixels}, layout, {mode});
          const auto shares = testing_support::PictureShares(grid);
          std::printf(" %3dx%-3d %4.1f|%4.1f", size.columns, size.rows,
                      100 * (shares.lightBlue - screen.lightBlue), 100 * (shares.yellow - screen.yellow));
        }
        std::printf("\n");
      }
    }
  }
}

}  // namespace
}  // namespace host::terminal
