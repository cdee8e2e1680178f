/*
 * Turns pictures and text pages into grids of terminal cells, each with a character, a foreground
 * and a background colour. EncodeFrame and EncodeTextPage choose by the layout's encoding and
 * return an empty grid for one that is not theirs. Pixels go two to a cell as half blocks, or
 * eight dots to a cell as Braille, where a cell has one colour for all its dots. Reads past the
 * edge of a picture or the end of a page give defaults, so sizes need not divide evenly.
 */
#include "platform/host/terminal/cell_encoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "platform/host/cp437.h"

namespace host::terminal {
namespace {

constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr char32_t kBrailleBlank = U'\u2800';

// Pixels past the right or bottom edge, or missing from a short buffer, read as colour 0, which
// lets the encoders walk whole cells at the edges. Coordinates must not be negative.
std::uint8_t PixelAt(const PixelFrame& frame, int x, int y) {
  if (x >= frame.width_px || y >= frame.height_px) return 0;
  const auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width_px) +
                     static_cast<std::size_t>(x);
  return index < frame.pixels.size() ? static_cast<std::uint8_t>(frame.pixels[index] & 0x0F) : 0;
}

// Rounds up so that a partly covered last cell is kept: 7 pixel rows at 2 a cell give (7 + 1) / 2
// = 4. For values from 0 and divisors above 0.
int CeilDiv(int value, int divisor) {
  return (value + divisor - 1) / divisor;
}

// Braille dot bits by position in the cell: dots 1-3 and 7 down the left, 4-6 and 8 down the
// right.
constexpr std::array<std::array<std::uint8_t, 4>, 2> kDotBits = {{
    {0x01, 0x02, 0x04, 0x40},
    {0x08, 0x10, 0x20, 0x80},
}};

// A single pixel of the trail decides the cell, then one of a dead end, however many others there
// are, so thin lines do not vanish. Otherwise the commonest colour wins, and the lower number on a
// tie. Entry 0 must be zero on entry.
std::uint8_t BrailleColour(const std::array<int, 16>& lit_pixels) {
  if (lit_pixels[kTrailColour] > 0) return kTrailColour;
  if (lit_pixels[kDeadEndColour] > 0) return kDeadEndColour;
  std::uint8_t best = 0;
  for (std::uint8_t colour = 1; colour < 16; ++colour) {
    if (lit_pixels[colour] > lit_pixels[best]) best = colour;
  }
  return best;
}

}  // namespace

CellGrid EncodeHalfBlock(const PixelFrame& frame) {
  CellGrid grid = MakeCellGrid(frame.width_px, CeilDiv(frame.height_px, 2));
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      const std::uint8_t upper = PixelAt(frame, column, 2 * row);
      const std::uint8_t lower = PixelAt(frame, column, 2 * row + 1);
      // Two equal pixels need no block: a space shows the background alone.
      CellAt(grid, column, row) = {upper == lower ? U' ' : kUpperHalfBlock, upper, lower};
    }
  }
  return grid;
}

CellGrid EncodeBraille(const PixelFrame& frame, int scale) {
  scale = std::max(scale, 1);
  const int cell_width_px = 2 * scale;
  const int cell_height_px = 4 * scale;
  CellGrid grid = MakeCellGrid(CeilDiv(frame.width_px, cell_width_px),
                               CeilDiv(frame.height_px, cell_height_px));
  // The dot each pixel of a cell lights, row by row.
  std::vector<std::uint8_t> dot_of_pixel(static_cast<std::size_t>(cell_width_px * cell_height_px));
  for (int dy = 0; dy < cell_height_px; ++dy) {
    for (int dx = 0; dx < cell_width_px; ++dx) {
      // At scale 2 a cell is 4 by 8 pixels; the pixel at dx 3, dy 5 falls in dot column 1, row 2,
      // which is bit 0x20.
      dot_of_pixel[static_cast<std::size_t>(dy * cell_width_px + dx)] =
          kDotBits[static_cast<std::size_t>(dx / scale)][static_cast<std::size_t>(dy / scale)];
    }
  }
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      const int left_px = column * cell_width_px;
      const int top_px = row * cell_height_px;
      unsigned dots = 0;
      unsigned colours = 0;  // a bit for each colour among the lit pixels
      const std::uint8_t* dot = dot_of_pixel.data();
      for (int dy = 0; dy < cell_height_px; ++dy) {
        // The dot pointer advances in the loop header, so it keeps step with the pixel even when a
        // background pixel is skipped.
        for (int dx = 0; dx < cell_width_px; ++dx, ++dot) {
          const std::uint8_t colour = PixelAt(frame, left_px + dx, top_px + dy);
          if (colour == 0) continue;
          colours |= 1u << colour;
          dots |= *dot;
        }
      }
      if (dots == 0) continue;
      std::uint8_t colour = 0;
      // Clearing the lowest set bit leaves nothing when only one is set. Colour 3 alone gives 8 &
      // 7 = 0, and the loop then stops at 3. The mask is not 0 here, because some dot is lit.
      if ((colours & (colours - 1)) == 0) {
        // One colour only, the usual case: no need to count.
        while ((colours >> colour) != 1u)
          ++colour;
      } else {
        std::array<int, 16> lit_pixels{};
        for (int dy = 0; dy < cell_height_px; ++dy) {
          for (int dx = 0; dx < cell_width_px; ++dx) {
            ++lit_pixels[PixelAt(frame, left_px + dx, top_px + dy)];
          }
        }
        // The count took in the background pixels, which must not compete for the colour.
        lit_pixels[0] = 0;
        colour = BrailleColour(lit_pixels);
      }
      // The Braille characters follow the dot bits in order: dots 1 and 4 are 0x01 + 0x08, so the
      // character is U+2809.
      CellAt(grid, column, row) = {kBrailleBlank + dots, colour, 0};
    }
  }
  return grid;
}

CellGrid EncodeText(const TextPage& page) {
  CellGrid grid = MakeCellGrid(page.columns, page.rows);
  for (std::size_t i = 0; i < grid.cells.size(); ++i) {
    const std::uint8_t character = 2 * i < page.cells.size() ? page.cells[2 * i] : 0x20;
    const std::uint8_t attribute = 2 * i + 1 < page.cells.size() ? page.cells[2 * i + 1] : 0x07;
    // The low four bits are the foreground, the next three the background, and the top bit is
    // dropped: 1Fh and 9Fh both give 15 on 1.
    grid.cells[i] = {Cp437ToUnicode(character), static_cast<std::uint8_t>(attribute & 0x0F),
                     static_cast<std::uint8_t>((attribute >> 4) & 0x07)};
  }
  if (page.cursor_visible && page.cursor_column >= 0 && page.cursor_column < page.columns &&
      page.cursor_row >= 0 && page.cursor_row < page.rows) {
    Cell& cell = CellAt(grid, page.cursor_column, page.cursor_row);
    std::swap(cell.foreground, cell.background);
    // Swapping equal colours would hide the cursor: give it a contrasting background.
    if (cell.foreground == cell.background) {
      // Flipping three bits cannot give the same colour again: 0 gets 7, and 7 gets 0.
      cell.background = static_cast<std::uint8_t>(cell.foreground ^ 0x07);
    }
  }
  return grid;
}

CellGrid EncodeFrame(const Layout& layout, const PixelFrame& frame) {
  switch (layout.encoding) {
    case CellEncoding::kHalfBlock:
      return EncodeHalfBlock(frame);
    case CellEncoding::kBraille:
    case CellEncoding::kScaledBraille:
      return EncodeBraille(frame, layout.scale);
    case CellEncoding::kText:
    case CellEncoding::kTooSmall:
      break;
  }
  return {};
}

CellGrid EncodeTextPage(const Layout& layout, const TextPage& page) {
  if (layout.encoding != CellEncoding::kText) return {};
  const CellGrid whole = EncodeText(page);
  // A smaller layout keeps the page's top left corner, and a larger one does not stretch it: 80x25
  // in 60x20 shows the first 60 columns of the first 20 rows. A cursor outside that part is cut
  // off with it.
  CellGrid shown =
      MakeCellGrid(std::min(layout.columns, whole.columns), std::min(layout.rows, whole.rows));
  for (int row = 0; row < shown.rows; ++row) {
    for (int column = 0; column < shown.columns; ++column) {
      CellAt(shown, column, row) = CellAt(whole, column, row);
    }
  }
  return shown;
}

}  // namespace host::terminal
