/*
 * Checks ChooseTextLayout on a table of terminal and text sizes: centred, cut to fit, or refused
 * with an empty Layout.
 */
#include "platform/host/terminal/cells/layout.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

TEST(Layout, TextIsOneCellPerCharacterCutWhenTheTerminalIsSmaller) {
  const struct {
    TerminalSize terminal;
    int columns;
    int rows;
    Layout expected;
  } cases[] = {
      {{80, 25}, 80, 25, {LayoutStyle::kText, 0, 0, 80, 25}},
      {{100, 30}, 80, 25, {LayoutStyle::kText, 10, 2, 80, 25}},
      {{80, 25}, 40, 25, {LayoutStyle::kText, 20, 0, 40, 25}},
      {{60, 20}, 80, 25, {LayoutStyle::kText, 0, 0, 60, 20}},
      {{19, 25}, 80, 25, {}},
      {{80, 4}, 80, 25, {}},
  };
  // Spare cells are halved, rounding down: 100x30 around 80x25 starts at column 10, row 2.
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseTextLayout(c.terminal, c.columns, c.rows), c.expected)
        << c.terminal.columns << "x" << c.terminal.rows;
  }
}

}  // namespace
}  // namespace host::terminal
