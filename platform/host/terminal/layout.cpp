#include "platform/host/terminal/layout.h"

#include <algorithm>

namespace host::terminal {
namespace {

int CeilDiv(int value, int divisor) {
  return (value + divisor - 1) / divisor;
}

bool TooSmall(TerminalSize terminal) {
  return terminal.columns < kMinimumColumns || terminal.rows < kMinimumRows;
}

Layout Centred(TerminalSize terminal, CellEncoding encoding, int scale, int columns, int rows) {
  return {encoding, scale, (terminal.columns - columns) / 2, (terminal.rows - rows) / 2,
          columns,  rows};
}

}  // namespace

Layout ChooseGraphicsLayout(TerminalSize terminal, int width_px, int height_px) {
  if (TooSmall(terminal) || width_px <= 0 || height_px <= 0) return {};
  const auto fits = [&](int columns, int rows) {
    return columns <= terminal.columns && rows <= terminal.rows;
  };
  if (fits(width_px, CeilDiv(height_px, 2))) {
    return Centred(terminal, CellEncoding::kHalfBlock, 1, width_px, CeilDiv(height_px, 2));
  }
  // At a scale of the larger side the picture is one cell, so this always ends.
  for (int scale = 1;; ++scale) {
    const int columns = CeilDiv(width_px, 2 * scale);
    const int rows = CeilDiv(height_px, 4 * scale);
    if (fits(columns, rows)) {
      return Centred(terminal, scale == 1 ? CellEncoding::kBraille : CellEncoding::kScaledBraille,
                     scale, columns, rows);
    }
  }
}

Layout ChooseTextLayout(TerminalSize terminal, int page_columns, int page_rows) {
  if (TooSmall(terminal) || page_columns <= 0 || page_rows <= 0) return {};
  return Centred(terminal, CellEncoding::kText, 1, std::min(page_columns, terminal.columns),
                 std::min(page_rows, terminal.rows));
}

}  // namespace host::terminal
