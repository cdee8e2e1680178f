/*
 * Decides whether a terminal is big enough to draw on and centres a text page there, cutting the
 * page to the terminal where it is larger.
 */
#include "platform/host/terminal/cells/layout.h"

#include <algorithm>

namespace host::terminal {

bool TooSmall(TerminalSize terminal) {
  return terminal.columns < kMinimumColumns || terminal.rows < kMinimumRows;
}

Layout ChooseTextLayout(TerminalSize terminal, int pageColumns, int pageRows) {
  if (TooSmall(terminal) || pageColumns <= 0 || pageRows <= 0) return {};
  const int columns = std::min(pageColumns, terminal.columns);
  const int rows = std::min(pageRows, terminal.rows);
  // An odd spare cell falls right or below: 80 columns in 101 start at 10.
  return {LayoutStyle::kText, (terminal.columns - columns) / 2, (terminal.rows - rows) / 2, columns,
          rows};
}

}  // namespace host::terminal
