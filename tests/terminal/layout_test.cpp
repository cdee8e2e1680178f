#include "platform/host/terminal/layout.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

TEST(Layout, GraphicsTakesTheFinestEncodingThatFitsAndCentresIt) {
  const struct {
    TerminalSize terminal;
    int width_px;
    int height_px;
    Layout expected;
  } cases[] = {
      {{320, 100}, 320, 200, {CellEncoding::kHalfBlock, 1, 0, 0, 320, 100}},
      {{331, 111}, 320, 200, {CellEncoding::kHalfBlock, 1, 5, 5, 320, 100}},
      {{319, 100}, 320, 200, {CellEncoding::kBraille, 1, 79, 25, 160, 50}},
      {{320, 99}, 320, 200, {CellEncoding::kBraille, 1, 80, 24, 160, 50}},
      {{160, 50}, 320, 200, {CellEncoding::kBraille, 1, 0, 0, 160, 50}},
      {{159, 50}, 320, 200, {CellEncoding::kScaledBraille, 2, 39, 12, 80, 25}},
      {{80, 24}, 320, 200, {CellEncoding::kScaledBraille, 3, 13, 3, 54, 17}},
      {{20, 5}, 320, 200, {CellEncoding::kScaledBraille, 10, 2, 0, 16, 5}},
      {{80, 24}, 640, 350, {CellEncoding::kScaledBraille, 4, 0, 1, 80, 22}},
      {{19, 50}, 320, 200, {}},
      {{200, 4}, 320, 200, {}},
      {{0, 0}, 320, 200, {}},
      {{80, 25}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseGraphicsLayout(c.terminal, c.width_px, c.height_px), c.expected)
        << c.terminal.columns << "x" << c.terminal.rows << " for " << c.width_px << "x"
        << c.height_px;
  }
}

TEST(Layout, TextIsOneCellPerCharacterCutWhenTheTerminalIsSmaller) {
  const struct {
    TerminalSize terminal;
    int columns;
    int rows;
    Layout expected;
  } cases[] = {
      {{80, 25}, 80, 25, {CellEncoding::kText, 1, 0, 0, 80, 25}},
      {{100, 30}, 80, 25, {CellEncoding::kText, 1, 10, 2, 80, 25}},
      {{80, 25}, 40, 25, {CellEncoding::kText, 1, 20, 0, 40, 25}},
      {{60, 20}, 80, 25, {CellEncoding::kText, 1, 0, 0, 60, 20}},
      {{19, 25}, 80, 25, {}},
      {{80, 4}, 80, 25, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseTextLayout(c.terminal, c.columns, c.rows), c.expected)
        << c.terminal.columns << "x" << c.terminal.rows;
  }
}

}  // namespace
}  // namespace host::terminal
