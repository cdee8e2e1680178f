#include "flow/walk.h"

#include <gtest/gtest.h>

#include <array>
#include <queue>
#include <vector>

#include "platform/display.h"
#include "platform/random.h"
#include "tests/platform/session_fixture.h"

namespace {

// The state that makes the generator's next draw return value / 2^24.
std::uint32_t StateBeforeDraw(std::uint32_t value) {
  // The multiplier's inverse modulo 2^24, by Newton's iteration.
  std::uint32_t inverse = 0xFD43FD;
  for (int i = 0; i < 5; ++i)
    inverse *= 2 - 0xFD43FD * inverse;
  return ((value - 0xC39EC3) * inverse) & 0xFFFFFF;
}

class WalkTest : public testing_support::SessionTest {
 protected:
  void SetUp() override {
    Start();
    SetDisplayMode(Graphics320x200);
    ResetWalk();
  }
  std::uint8_t At(int x, int y) { return pc::Pixel(machine().display, x, y); }
  void Put(int x, int y, std::uint8_t colour) { pc::SetPixel(machine().display, x, y, colour); }
  bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x < 320 && y < 200; }
  bool Lit(int x, int y) { return OnScreen(x, y) && At(x, y) != 0; }

  // The tree invariants: the lit pixels are connected through the start point with one
  // edge fewer than pixels, and the yellow ones are exactly the path from the start point to
  // the walker (whose own pixel is black right after it has moved onto it).
  void ExpectMazeInvariants() {
    const int wx = static_cast<int>(walk.x);
    const int wy = static_cast<int>(walk.y);
    const bool walkerPending = At(wx, wy) == 0;
    if (walkerPending) Put(wx, wy, TrailColour);
    int lit = 0, edges = 0, yellow = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (!Lit(x, y)) continue;
        ++lit;
        yellow += At(x, y) == TrailColour;
        edges += Lit(x + 1, y) + Lit(x, y + 1);
        ASSERT_TRUE(x > 0 && x < 319 && y > 0 && y < 199) << "maze touches the edge";
      }
    }
    if (lit > 0) {
      ASSERT_EQ(edges, lit - 1) << "lit pixels do not form a tree";
      std::vector<bool> seen(320 * 200);
      std::queue<std::pair<int, int>> queue;
      queue.push({160, 100});
      seen[100 * 320 + 160] = true;
      int reached = 0;
      while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop();
        ++reached;
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          if (Lit(x + dx, y + dy) && !seen[static_cast<std::size_t>((y + dy) * 320 + x + dx)]) {
            seen[static_cast<std::size_t>((y + dy) * 320 + x + dx)] = true;
            queue.push({x + dx, y + dy});
          }
        }
      }
      ASSERT_EQ(reached, lit) << "lit pixels not all connected to the start point";
    }
    // Walk the yellow path from the walker back to the start point.
    int x = wx, y = wy, fromX = -1, fromY = -1, path = 0;
    if (Lit(x, y) && At(x, y) == TrailColour) {
      for (;;) {
        ++path;
        int nextX = -1, nextY = -1, choices = 0;
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          if (Lit(x + dx, y + dy) && At(x + dx, y + dy) == TrailColour &&
              !(x + dx == fromX && y + dy == fromY)) {
            nextX = x + dx;
            nextY = y + dy;
            ++choices;
          }
        }
        ASSERT_LE(choices, 1) << "the trail branches at " << x << "," << y;
        if (choices == 0) break;
        fromX = x;
        fromY = y;
        x = nextX;
        y = nextY;
      }
      EXPECT_EQ(x, 160);
      EXPECT_EQ(y, 100);
    }
    EXPECT_EQ(path, yellow) << "yellow pixels off the trail";
    if (walkerPending) Put(wx, wy, 0);
  }
};

TEST_F(WalkTest, FirstStepFindsAllFourNeighboursInOrder) {
  session.randomState = StateBeforeDraw(0);  // r = 0 picks the first candidate
  WalkStep();
  EXPECT_EQ(At(160, 100), TrailColour);
  EXPECT_EQ(walk.count, 4);
  const std::array<std::int16_t, 4> x{159, 161, 160, 160}, y{100, 100, 99, 101};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(walk.candX[i], x[static_cast<std::size_t>(i)]);
    EXPECT_EQ(walk.candY[i], y[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(walk.x, 159);
  EXPECT_EQ(walk.y, 100);
  EXPECT_EQ(At(159, 100), 0) << "the new pixel is plotted by the next step";
}

TEST_F(WalkTest, DrawJustBelowAWholeNumberPicksTheLowerCandidate) {
  session.randomState = StateBeforeDraw(0xFFFFFF);  // r * 4 = 3.99999976
  WalkStep();
  EXPECT_EQ(walk.x, 160);
  EXPECT_EQ(walk.y, 101) << "south, the last of four";
  session.randomState = StateBeforeDraw(0x555555);  // r * 3 = 0.99999994 picks index 0
  WalkStep();
  EXPECT_EQ(walk.count, 3) << "the parent north is lit";
  EXPECT_EQ(walk.x, 159);
  EXPECT_EQ(walk.y, 101);
}

TEST_F(WalkTest, ProbesNextToOtherLitPixelsAreRejected) {
  Put(158, 100, DeadEndColour);  // lit pixel beyond the west probe
  Put(161, 98, DeadEndColour);   // not adjacent to any probe
  WalkStep();
  EXPECT_EQ(walk.count, 3);
  EXPECT_EQ(walk.candX[0], 161) << "west rejected, east first";
}

TEST_F(WalkTest, AnOpenCellHasExactlyOneLitPixelAroundIt) {
  // The probe and its four neighbours count; off the screen reads -1 and counts as lit.
  struct OpenCase {
    const char* name;
    std::vector<std::pair<int, int>> lit;
    float x, y;
    float open;
  };
  const OpenCase cases[] = {
      {"a black patch", {}, 100, 50, 0},
      {"one lit neighbour", {{101, 50}}, 100, 50, -1},
      {"two lit neighbours", {{101, 50}, {100, 49}}, 100, 50, 0},
      {"a diagonal lit pixel does not count", {{101, 51}, {100, 49}}, 100, 50, -1},
      {"next to the edge, with the pixel beyond it", {{1, 50}}, 0, 50, 0},
      {"one in from the edge", {{1, 50}}, 2, 50, -1},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen();
    for (const auto& [x, y] : c.lit)
      Put(x, y, TrailColour);
    float x = c.x, y = c.y;
    EXPECT_EQ(IsOpenCell(x, y), c.open);
  }
}

TEST_F(WalkTest, DeadEndBacksOutOnePixelWithoutDrawing) {
  // Root at the centre, the walker one pixel east with every way onward blocked.
  Put(160, 100, TrailColour);
  Put(163, 100, DeadEndColour);
  Put(161, 98, DeadEndColour);
  Put(161, 102, DeadEndColour);
  walk.x = 161;
  walk.y = 100;
  const auto before = session.randomState;
  WalkStep();
  EXPECT_EQ(At(161, 100), DeadEndColour);
  EXPECT_EQ(walk.x, 160);
  EXPECT_EQ(walk.y, 100);
  EXPECT_EQ(session.randomState, before) << "no random number in a dead end";
}

TEST_F(WalkTest, FindTrailNeighbourWithTheSameVariablesMovesOnePixel) {
  // Every subset of yellow neighbours: the first of west, east, north, south wins.
  const std::array<std::pair<int, int>, 4> directions{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
  for (int subset = 0; subset < 16; ++subset) {
    ClearScreen();
    for (std::size_t d = 0; d < 4; ++d) {
      if (subset & (1 << d))
        Put(50 + directions[d].first, 50 + directions[d].second, TrailColour);
      else
        Put(50 + directions[d].first, 50 + directions[d].second, DeadEndColour);
    }
    float x = 50, y = 50;
    FindTrailNeighbour(x, y, x, y);
    if (subset == 0) {
      EXPECT_EQ(x, -1);
      EXPECT_EQ(y, -1);
      continue;
    }
    const auto first = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(subset)));
    EXPECT_EQ(x, 50 + directions[first].first) << subset;
    EXPECT_EQ(y, 50 + directions[first].second) << subset;
  }
}

TEST_F(WalkTest, WholeMazeKeepsTheTreeAndRestartsAtTheCentre) {
  SeedRandom(1000.0);
  long steps = 0;
  bool restarted = false;
  while (!restarted) {
    WalkStep();
    ++steps;
    ASSERT_LT(steps, 400000) << "the maze never completed";
    restarted = walk.x == StartX && walk.y == StartY && At(160, 100) == 0 && steps > 1;
    if (steps % 5000 == 0 || restarted) ExpectMazeInvariants();
    if (HasFatalFailure()) return;
  }
  // A completed maze grows each pixel once and backs out of it once.
  EXPECT_GT(steps, 20000);
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      lit += At(x, y) != 0;
  }
  EXPECT_EQ(lit, 0) << "the restart clears the screen within the same step";
  WalkStep();
  EXPECT_EQ(At(160, 100), TrailColour);
  EXPECT_EQ(walk.count, 4);
}

}  // namespace
