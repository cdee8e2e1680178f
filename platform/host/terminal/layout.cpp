/*
 * Limits a text page to what the terminal can hold, taking the smaller of the two in each
 * direction: 80 columns on a 60-column terminal become 60.
 */
#include "platform/host/terminal/layout.h"

#include <algorithm>

namespace host::terminal {

bool TooSmall(TerminalSize terminal) {
  return terminal.columns < kMinimumColumns || terminal.rows < kMinimumRows;
}

Layout ChooseTextLayout(TerminalSize terminal, int page_columns, int page_rows) {
  // The default Layout carries kTooSmall, so an empty page gets that too.
  if (TooSmall(terminal) || page_columns <= 0 || page_rows <= 0) return {};
  const int columns = std::min(page_columns, terminal.columns);
  const int rows = std::min(page_rows, terminal.rows);
  return {CellEncoding::kText, (terminal.columns - columns) / 2, (terminal.rows - rows) / 2,
          columns, rows};
}

}  // namespace host::terminal
