#include "platform/host/terminal/cells/cell_picture.h"
#include "platform/host/monitor_shape.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace host::terminal {
namespace {

// Cells are taken to be twice as tall as wide when the terminal does not say.
constexpr CellSize kAssumedCell{1, 2};

// The ordered dither's threshold at x, y, as a fraction of 2^32: the two-dimensional
// golden-ratio sequence (R2), frac(0.5 + x / p + y / p^2) for the plastic number p. Every
// rectangle of thresholds, however small or placed, is close to evenly spread over [0, 1),
// so the rounding it decides evens out on every part of the picture.
constexpr std::uint64_t kFraction = std::uint64_t{1} << 32;
std::uint64_t ThresholdAt(int x, int y) {
  constexpr std::uint64_t kAcross = 3242174889;  // 2^32 / p
  constexpr std::uint64_t kDown = 2447445414;    // 2^32 / p^2
  return (static_cast<std::uint64_t>(x) * kAcross + static_cast<std::uint64_t>(y) * kDown +
          kFraction / 2) %
         kFraction;
}

constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr char32_t kLowerHalfBlock = U'\u2584';
constexpr char32_t kFullBlock = U'\u2588';
constexpr char32_t kBrailleBlank = U'\u2800';

// Quadrant glyphs by their lit quarters: 1 top left, 2 top right, 4 bottom left, 8 bottom
// right.
constexpr std::array<char32_t, 16> kQuadrantGlyphs = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// Braille dot bits by the dot's place in the cell, row by row: dots 1, 2, 3 and 7 down the
// left, 4, 5, 6 and 8 down the right.
constexpr std::array<std::uint8_t, 8> kBrailleBits = {0x01, 0x08, 0x02, 0x10,
                                                      0x04, 0x20, 0x40, 0x80};

constexpr int kMostSubCells = 8;

// How much of each colour lies under a sub-cell, in units that make every sub-cell's total
// the frame's width times its height.
using Histogram = std::array<std::uint32_t, 16>;

// The pixels a sub-cell covers along one axis, with their weights (summing to the number of
// pixels along the axis).
struct AxisMap {
  std::vector<int> first;   // a sub-cell's first pixel
  std::vector<int> offset;  // where its weights start in `weights`
  std::vector<std::uint32_t> weights;
};

AxisMap MapAxis(int subCells, int pixels) {
  AxisMap map;
  map.first.reserve(static_cast<std::size_t>(subCells));
  map.offset.reserve(static_cast<std::size_t>(subCells) + 1);
  const auto total = static_cast<std::uint32_t>(pixels);
  for (int i = 0; i < subCells; ++i) {
    map.offset.push_back(static_cast<int>(map.weights.size()));
    if (subCells >= pixels) {
      // The pixel whose share [p*S/P, (p+1)*S/P) holds this sub-cell.
      map.first.push_back(
          static_cast<int>(((static_cast<std::int64_t>(i) + 1) * pixels - 1) / subCells));
      map.weights.push_back(total);
      continue;
    }
    // In units of 1/subCells of a pixel the sub-cell is [i*P, (i+1)*P), pixel p [p*S, (p+1)*S).
    const std::int64_t low = static_cast<std::int64_t>(i) * pixels;
    const std::int64_t high = low + pixels;
    const auto firstPixel = static_cast<int>(low / subCells);
    const auto lastPixel = static_cast<int>((high - 1) / subCells);
    map.first.push_back(firstPixel);
    for (int p = firstPixel; p <= lastPixel; ++p) {
      const std::int64_t begin = std::max<std::int64_t>(low, std::int64_t{p} * subCells);
      const std::int64_t end = std::min<std::int64_t>(high, (std::int64_t{p} + 1) * subCells);
      map.weights.push_back(static_cast<std::uint32_t>(end - begin));
    }
  }
  map.offset.push_back(static_cast<int>(map.weights.size()));
  return map;
}

// The first pixel a sub-cell reads, and one past its last.
int FirstPixelOf(int subCell, int subCells, int pixels) {
  if (subCells >= pixels) {
    return static_cast<int>(((static_cast<std::int64_t>(subCell) + 1) * pixels - 1) / subCells);
  }
  return static_cast<int>(static_cast<std::int64_t>(subCell) * pixels / subCells);
}
int EndPixelOf(int subCell, int subCells, int pixels) {
  return static_cast<int>(((static_cast<std::int64_t>(subCell) + 1) * pixels - 1) / subCells) + 1;
}

std::uint8_t PixelAt(const PixelFrame& frame, int x, int y) {
  const auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width_px) +
                     static_cast<std::size_t>(x);
  return index < frame.pixels.size() ? static_cast<std::uint8_t>(frame.pixels[index] & 0x0F) : 0;
}

double Luminance(CellColour colour, const pc::Palette& palette) {
  const pc::Rgb rgb = palette[colour & 0x0F];
  return 0.299 * rgb.red + 0.587 * rgb.green + 0.114 * rgb.blue;
}

// Everything one drawing needs: the frame, the layout and how the sub-cells read the frame.
struct Sampler {
  const PixelFrame& frame;
  const Layout& layout;
  const CellColours& colours;
  SubCells sub;
  AxisMap columns;
  AxisMap rows;
  std::uint32_t total = 0;  // every sub-cell's histogram adds up to this
};

void Accumulate(const Sampler& sampler, int subColumn, int subRow, Histogram& histogram) {
  histogram.fill(0);
  const AxisMap& xs = sampler.columns;
  const AxisMap& ys = sampler.rows;
  const auto sx = static_cast<std::size_t>(subColumn);
  const auto sy = static_cast<std::size_t>(subRow);
  const int x0 = xs.first[sx];
  const int y0 = ys.first[sy];
  const int xCount = xs.offset[sx + 1] - xs.offset[sx];
  const int yCount = ys.offset[sy + 1] - ys.offset[sy];
  const std::uint32_t* xWeights = xs.weights.data() + xs.offset[sx];
  const std::uint32_t* yWeights = ys.weights.data() + ys.offset[sy];
  for (int j = 0; j < yCount; ++j) {
    for (int i = 0; i < xCount; ++i) {
      histogram[PixelAt(sampler.frame, x0 + i, y0 + j)] += yWeights[j] * xWeights[i];
    }
  }
}

// Colours for `count` sub-cells (at most kMostFree) that may each have any colour: each colour on
// as many of them as its share of their area, rounded up or down by the dither `threshold` (counted
// along the colours, so the counts add up), given to the sub-cells with the most of it under them.
// A sub-cell of one colour gets that colour.
constexpr int kMostFree = 4;
void BalancedColours(const Histogram* histograms, int count, std::uint32_t total,
                     std::uint64_t threshold, CellColour* colour) {
  std::array<CellColour, kMostFree> shown{};
  int filled = 0;
  std::uint64_t sum = 0;
  std::uint64_t before = 0;  // sub-cells given to the colours so far
  for (std::size_t k = 0; k < 16; ++k) {
    for (int i = 0; i < count; ++i)
      sum += histograms[i][k];
    const std::uint64_t upTo = (sum * kFraction + threshold * total) / (kFraction * total);
    for (; before < upTo && filled < count; ++before)
      shown[static_cast<std::size_t>(filled++)] = static_cast<CellColour>(k);
  }
  // The order of the shown colours over the sub-cells with the most area in their colours.
  std::uint64_t best = 0;
  bool first = true;
  do {
    std::uint64_t area = 0;
    for (int i = 0; i < count; ++i)
      area += histograms[i][shown[static_cast<std::size_t>(i)]];
    if (first || area > best) {
      best = area;
      first = false;
      std::copy(shown.begin(), shown.begin() + count, colour);
    }
  } while (std::next_permutation(shown.begin(), shown.begin() + count));
}

// A cell from its sub-cells' colours (at most two different ones).
Cell MakeCell(LayoutStyle encoding, const CellColour* colour, int count,
              const pc::Palette& palette) {
  bool single = true;
  for (int k = 1; k < count; ++k)
    single &= colour[k] == colour[0];
  switch (encoding) {
    case LayoutStyle::kHalfBlock:
      if (single) return {U' ', colour[0], colour[0]};
      return {kUpperHalfBlock, colour[0], colour[1]};
    case LayoutStyle::kAscii:
      if (colour[0] == 0) return {U' ', 0, 0};
      return {U'#', colour[0], 0};
    case LayoutStyle::kFullBlock:
      if (colour[0] == 0) return {U' ', 0, 0};
      return {kFullBlock, colour[0], 0};
    case LayoutStyle::kQuadrant:
    case LayoutStyle::kBraille: {
      if (single) return {U' ', colour[0], colour[0]};
      CellColour other = colour[0];
      int first = 0;  // sub-cells in colour[0]
      for (int k = 0; k < count; ++k) {
        if (colour[k] == colour[0]) {
          ++first;
        } else {
          other = colour[k];
        }
      }
      // The background takes the larger part; on a tie the darker colour.
      CellColour background = colour[0];
      if (2 * first < count ||
          (2 * first == count && Luminance(other, palette) < Luminance(colour[0], palette))) {
        background = other;
      }
      const CellColour foreground = background == colour[0] ? other : colour[0];
      unsigned pattern = 0;
      for (int k = 0; k < count; ++k) {
        if (colour[k] != foreground) continue;
        pattern |= encoding == LayoutStyle::kQuadrant ? 1u << k
                                                      : kBrailleBits[static_cast<std::size_t>(k)];
      }
      const char32_t glyph =
          encoding == LayoutStyle::kQuadrant ? kQuadrantGlyphs[pattern] : kBrailleBlank + pattern;
      return {glyph, foreground, background};
    }
    case LayoutStyle::kTooSmall:
    case LayoutStyle::kText:
      break;
  }
  return {};
}

// The colours of one cell's sub-cells (see the header).
void PaletteColours(const Sampler& sampler, const std::array<Histogram, kMostSubCells>& histograms,
                    int count, int column, int row, std::array<CellColour, kMostSubCells>& colour) {
  const LayoutStyle encoding = sampler.layout.style;
  const SubCells sub = sampler.sub;
  const std::uint32_t total = sampler.total;
  const auto subColumn = [&](int k) { return column * sub.across + k % sub.across; };
  const auto subRow = [&](int k) { return row * sub.down + k / sub.across; };
  if (encoding == LayoutStyle::kHalfBlock) {
    // Two sub-cells, each of any colour.
    BalancedColours(histograms.data(), count, total, ThresholdAt(column, row), colour.data());
    return;
  }
  std::array<std::uint64_t, 16> area{};
  for (int k = 0; k < count; ++k) {
    for (std::size_t c = 0; c < 16; ++c)
      area[c] += histograms[static_cast<std::size_t>(k)][c];
  }
  std::size_t largest = 0;
  for (std::size_t c = 1; c < 16; ++c) {
    if (area[c] > area[largest]) largest = c;
  }
  const std::uint64_t rest = static_cast<std::uint64_t>(count) * total - area[largest];
  for (int k = 0; k < count; ++k)
    colour[static_cast<std::size_t>(k)] = static_cast<CellColour>(largest);
  if (rest == 0) return;
  // The other colour, picked among the rest in proportion to their areas.
  const std::uint64_t pick = ThresholdAt(row + 1, column) * rest;
  std::size_t other = largest;
  std::uint64_t sum = 0;
  for (std::size_t c = 0; c < 16; ++c) {
    if (c == largest || area[c] == 0) continue;
    other = c;
    sum += area[c];
    if (sum * kFraction > pick) break;
  }
  // Its sub-cells: the rest's area in sub-cells, rounded by the dither.
  const auto otherCount = static_cast<int>(std::min<std::uint64_t>(
      (rest * kFraction + ThresholdAt(column, row) * total) / (kFraction * total),
      static_cast<std::uint64_t>(count)));
  // Those with the most of the rest under them; between equals, the dither's order.
  std::array<int, kMostSubCells> order{};
  for (int k = 0; k < count; ++k)
    order[static_cast<std::size_t>(k)] = k;
  const auto restOf = [&](int k) {
    return total - histograms[static_cast<std::size_t>(k)][largest];
  };
  const auto before = [&](int a, int b) {
    if (restOf(a) != restOf(b)) return restOf(a) > restOf(b);
    return ThresholdAt(subColumn(a), subRow(a)) < ThresholdAt(subColumn(b), subRow(b));
  };
  // Eight at most: sorted by insertion.
  for (int i = 1; i < count; ++i) {
    const int k = order[static_cast<std::size_t>(i)];
    int j = i;
    for (; j > 0 && before(k, order[static_cast<std::size_t>(j - 1)]); --j)
      order[static_cast<std::size_t>(j)] = order[static_cast<std::size_t>(j - 1)];
    order[static_cast<std::size_t>(j)] = k;
  }
  for (int i = 0; i < otherCount; ++i) {
    colour[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] =
        static_cast<CellColour>(other);
  }
}

Cell DrawCell(const Sampler& sampler, int column, int row) {
  const SubCells sub = sampler.sub;
  const int count = sub.across * sub.down;
  std::array<Histogram, kMostSubCells> histograms;
  for (int k = 0; k < count; ++k) {
    Accumulate(sampler, column * sub.across + k % sub.across, row * sub.down + k / sub.across,
               histograms[static_cast<std::size_t>(k)]);
  }
  std::array<CellColour, kMostSubCells> colour{};
  PaletteColours(sampler, histograms, count, column, row, colour);
  return MakeCell(sampler.layout.style, colour.data(), count, sampler.colours.palette);
}

// Ascii or full-block cells, `count` of them from `column` on: one sub-cell each, taken
// together so that their colours' counts follow their areas.
void DrawAsciiCells(const Sampler& sampler, int column, int row, int count, CellGrid& grid) {
  std::array<Histogram, kMostFree> histograms;
  for (int i = 0; i < count; ++i)
    Accumulate(sampler, column + i, row, histograms[static_cast<std::size_t>(i)]);
  std::array<CellColour, kMostFree> colour{};
  BalancedColours(histograms.data(), count, sampler.total, ThresholdAt(column / kMostFree, row),
                  colour.data());
  for (int i = 0; i < count; ++i) {
    CellAt(grid, column + i, row) = MakeCell(
        sampler.layout.style, &colour[static_cast<std::size_t>(i)], 1, sampler.colours.palette);
  }
}

bool DrawsPixels(LayoutStyle encoding) {
  return SubCellsOf(encoding).across > 0;
}

}  // namespace

SubCells SubCellsOf(LayoutStyle encoding) {
  switch (encoding) {
    case LayoutStyle::kHalfBlock:
      return {1, 2};
    case LayoutStyle::kQuadrant:
      return {2, 2};
    case LayoutStyle::kBraille:
      return {2, 4};
    case LayoutStyle::kAscii:
    case LayoutStyle::kFullBlock:
      return {1, 1};
    case LayoutStyle::kTooSmall:
    case LayoutStyle::kText:
      break;
  }
  return {};
}

Layout PlaceCellPicture(TerminalSize terminal, CellSize cell, int frameWidth_px, int frameHeight_px,
                        LayoutStyle encoding) {
  if (TooSmall(terminal) || frameWidth_px <= 0 || frameHeight_px <= 0 || !DrawsPixels(encoding)) {
    return {};
  }
  if (cell.width_px <= 0 || cell.height_px <= 0) cell = kAssumedCell;
  // A row of cells is `wide / narrow` columns wide at 4:3.
  const std::int64_t wide = std::int64_t{kMonitorWidth} * cell.height_px;
  const std::int64_t narrow = std::int64_t{kMonitorHeight} * cell.width_px;
  const std::int64_t roomColumns = std::min(terminal.columns, kMostColumns);
  const std::int64_t roomRows = std::min(terminal.rows, kMostRows);
  // The picture is as many rows tall as the window has, or as its columns are worth at
  // 4:3 where that is less (a real number), and as many columns wide as that is worth,
  // each rounded to the nearest: both grow with the window and never jump.
  std::int64_t columns = roomColumns;
  std::int64_t rows = roomRows;
  if (roomRows * wide <= roomColumns * narrow) {
    columns = std::min(roomColumns, (2 * roomRows * wide + narrow) / (2 * narrow));
  } else {
    rows = (2 * roomColumns * narrow + wide) / (2 * wide);
  }
  columns = std::max<std::int64_t>(columns, 1);
  rows = std::max<std::int64_t>(rows, 1);
  return {encoding, static_cast<int>((terminal.columns - columns) / 2),
          static_cast<int>((terminal.rows - rows) / 2), static_cast<int>(columns),
          static_cast<int>(rows)};
}

bool EveryPixelFits(const Layout& layout, int frameWidth_px, int frameHeight_px) {
  const SubCells sub = SubCellsOf(layout.style);
  return sub.across > 0 && layout.columns * sub.across >= frameWidth_px &&
         layout.rows * sub.down >= frameHeight_px;
}

LayoutStyle ChooseLayoutStyle(CellStyle requested, TerminalSize terminal, CellSize cell,
                              int frameWidth_px, int frameHeight_px, FontGlyphs glyphs) {
  switch (requested) {
    case CellStyle::HalfBlock:
      return LayoutStyle::kHalfBlock;
    case CellStyle::Quadrant:
      return LayoutStyle::kQuadrant;
    case CellStyle::Braille:
      return LayoutStyle::kBraille;
    case CellStyle::Ascii:
      return LayoutStyle::kAscii;
    case CellStyle::Auto:
      break;
  }
  if (glyphs == FontGlyphs::kFullBlocks) return LayoutStyle::kFullBlock;
  const Layout halves =
      PlaceCellPicture(terminal, cell, frameWidth_px, frameHeight_px, LayoutStyle::kHalfBlock);
  if (glyphs == FontGlyphs::kHalfBlocks || EveryPixelFits(halves, frameWidth_px, frameHeight_px)) {
    return LayoutStyle::kHalfBlock;
  }
  return LayoutStyle::kQuadrant;
}

bool ConsoleFont(const char* term, const char* ttyPath) {
  if (term != nullptr && std::string_view(term).starts_with("linux")) return true;
  if (ttyPath == nullptr) return false;
  const std::string_view path = ttyPath;
  if (path == "/dev/console") return true;
  constexpr std::string_view kVirtualConsole = "/dev/tty";
  if (!path.starts_with(kVirtualConsole) || path.size() == kVirtualConsole.size()) return false;
  return std::all_of(path.begin() + static_cast<std::ptrdiff_t>(kVirtualConsole.size()), path.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

FontGlyphs ConsoleGlyphs(bool console, const std::optional<std::vector<char32_t>>& characters) {
  if (!console) return FontGlyphs::kAny;
  if (!characters) return FontGlyphs::kFullBlocks;
  const auto has = [&](char32_t c) {
    return std::find(characters->begin(), characters->end(), c) != characters->end();
  };
  return has(kUpperHalfBlock) && has(kLowerHalfBlock) ? FontGlyphs::kHalfBlocks
                                                      : FontGlyphs::kFullBlocks;
}

CellGrid DrawCellPicture(const PixelFrame& frame, const Layout& layout,
                         const CellColours& colours) {
  if (!DrawsPixels(layout.style) || layout.columns <= 0 || layout.rows <= 0) return {};
  CellGrid grid = MakeCellGrid(layout.columns, layout.rows);
  DrawCellRows(frame, layout, colours, 0, layout.rows, grid);
  return grid;
}

void DrawCellRows(const PixelFrame& frame, const Layout& layout, const CellColours& colours,
                  int firstRow, int endRow, CellGrid& grid) {
  const SubCells sub = SubCellsOf(layout.style);
  if (sub.across == 0 || frame.width_px <= 0 || frame.height_px <= 0) return;
  if (grid.columns != layout.columns || grid.rows != layout.rows) return;
  Sampler sampler{
      frame,
      layout,
      colours,
      sub,
      MapAxis(layout.columns * sub.across, frame.width_px),
      MapAxis(layout.rows * sub.down, frame.height_px),
      static_cast<std::uint32_t>(frame.width_px) * static_cast<std::uint32_t>(frame.height_px)};
  firstRow = std::max(firstRow, 0);
  endRow = std::min(endRow, layout.rows);
  for (int row = firstRow; row < endRow; ++row) {
    if (sub.across == 1 && sub.down == 1) {  // ascii, full blocks
      for (int column = 0; column < layout.columns; column += kMostFree) {
        DrawAsciiCells(sampler, column, row, std::min(kMostFree, layout.columns - column), grid);
      }
      continue;
    }
    for (int column = 0; column < layout.columns; ++column) {
      CellAt(grid, column, row) = DrawCell(sampler, column, row);
    }
  }
}

PixelRows PixelRowsOfCellRow(const Layout& layout, int frameHeight_px, int row) {
  const SubCells sub = SubCellsOf(layout.style);
  if (sub.down == 0 || row < 0 || row >= layout.rows || frameHeight_px <= 0) return {};
  const int subRows = layout.rows * sub.down;
  return {FirstPixelOf(row * sub.down, subRows, frameHeight_px),
          EndPixelOf((row + 1) * sub.down - 1, subRows, frameHeight_px)};
}

}  // namespace host::terminal
