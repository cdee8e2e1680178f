/*
 * Turns the machine's display into a grid of terminal cells, redoing as little as it can from one
 * frame to the next. UpdatePicture works out the layout first; if the cache still fits it, only
 * the cell rows whose pixels differ from the cached copy are encoded again. Otherwise
 * PictureOfScreen builds the whole picture and the cache starts afresh. Text modes take that full
 * path on each call.
 */
#include "platform/host/terminal/screen_picture.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/terminal/cell_encoder.h"

namespace host::terminal {
namespace {

// How many rows of pixels one row of cells shows.
int PixelRowsPerCellRow(const Layout& layout) {
  // Zero means the encoding has no pixel bands, which UpdatePicture takes as a reason to rebuild.
  // Braille at scale 2 gives 4 * 2 = 8.
  switch (layout.encoding) {
    case CellEncoding::kHalfBlock:
      return 2;
    case CellEncoding::kBraille:
    case CellEncoding::kScaledBraille:
      return 4 * layout.scale;
    case CellEncoding::kText:
    case CellEncoding::kTooSmall:
      break;
  }
  return 0;
}

}  // namespace

// The reference points into `cache`, so the next update changes what it shows.
const ScreenPicture& UpdatePicture(PictureCache& cache, const pc::Machine& machine,
                                   TerminalSize terminal) {
  const pc::Display& display = machine.display;
  const pc::VideoMode& mode = display.mode;
  const Layout layout = mode.graphics ? ChooseGraphicsLayout(terminal, mode.width, mode.height)
                                      : ChooseTextLayout(terminal, mode.columns, mode.rows);
  const int band_rows = PixelRowsPerCellRow(layout);
  // Equal layouts keep the cell grid's shape valid, and equal pixel counts keep the row spans
  // below inside both buffers.
  const bool reusable = mode.graphics && cache.graphics && band_rows > 0 &&
                        cache.picture.layout == layout &&
                        cache.pixels.size() == display.pixels.size();
  if (!reusable) {
    cache.picture = PictureOfScreen(machine, terminal);
    cache.graphics = mode.graphics;
    cache.pixels = mode.graphics ? display.pixels : std::vector<std::uint8_t>{};
    // A rebuild marks every row as changed, even where the cells came out the same.
    cache.changed_rows.assign(static_cast<std::size_t>(cache.picture.cells.rows), 1);
    return cache.picture;
  }
  const auto width = static_cast<std::size_t>(mode.width);
  CellGrid& cells = cache.picture.cells;
  for (int row = 0; row < cells.rows; ++row) {
    const int first_px = row * band_rows;
    // The last band may be short: with 4 pixel rows to a cell and a height of 350, row 87 starts
    // at 348 and has 2.
    const int rows_px = std::min(band_rows, mode.height - first_px);
    const std::size_t begin = static_cast<std::size_t>(first_px) * width;
    const std::size_t count = static_cast<std::size_t>(rows_px) * width;
    const auto now = std::span(display.pixels).subspan(begin, count);
    const auto before = std::span(cache.pixels).subspan(begin, count);
    if (std::equal(now.begin(), now.end(), before.begin())) continue;
    // The band is encoded as a frame of its own, `rows_px` high, and its cells overwrite this row
    // in place.
    const CellGrid band = EncodeFrame(layout, {mode.width, rows_px, now});
    std::copy(band.cells.begin(), band.cells.end(),
              cells.cells.begin() + static_cast<std::ptrdiff_t>(CellIndex(cells, 0, row)));
    std::copy(now.begin(), now.end(), cache.pixels.begin() + static_cast<std::ptrdiff_t>(begin));
    // Rows are only marked here, never unmarked, so marks from earlier calls stay until the
    // cache's user clears them.
    cache.changed_rows[static_cast<std::size_t>(row)] = 1;
  }
  return cache.picture;
}

ScreenPicture PictureOfScreen(const pc::Machine& machine, TerminalSize terminal) {
  const pc::Display& display = machine.display;
  const pc::VideoMode& mode = display.mode;
  ScreenPicture picture;
  if (mode.graphics) {
    picture.layout = ChooseGraphicsLayout(terminal, mode.width, mode.height);
    picture.cells = EncodeFrame(picture.layout, {mode.width, mode.height, display.pixels});
    return picture;
  }
  picture.layout = ChooseTextLayout(terminal, mode.columns, mode.rows);
  // Returns with the cells still empty, before any text memory is read.
  if (picture.layout.encoding == CellEncoding::kTooSmall) return picture;
  const std::vector<std::uint8_t> cells = pc::ActivePageCells(machine.memory, display);
  const pc::CursorPosition cursor = pc::GetCursor(machine.memory);
  picture.cells = EncodeTextPage(
      picture.layout, {mode.columns, mode.rows, cells, pc::CursorVisible(machine.memory, display),
                       cursor.column, cursor.row});
  return picture;
}

}  // namespace host::terminal
