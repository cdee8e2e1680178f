/*
 * Measures how much of a screen or a cell picture is black, light blue and yellow, so that the two
 * can be compared in percentage points. A screen is counted pixel by pixel; in a grid, a cell's
 * foreground gets the lit part of its glyph and the background the rest. Other colours go into no
 * share, so the three can add up to less than 1. Captured terminal text takes a longer way: its
 * SGR sequences move a pen, its characters take the pen's colours, and the resulting grid can be
 * weighed like a drawn one.
 */
#include "tests/terminal/cell_shares.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "platform/host/cp437.h"

namespace testing_support {
namespace {

using host::terminal::Cell;
using host::terminal::CellColour;
using host::terminal::CellGrid;

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kYellow = 14;

// Quarters lit in U+2596-U+259F, and the half blocks among U+2580-U+2590.
int QuartersOf(char32_t glyph) {
  // -1 marks a glyph that is no known block; ForegroundPart turns it into 0, so such a cell counts
  // as background.
  switch (glyph) {
    case U'\u2580':
    case U'\u2584':
    case U'\u258C':
    case U'\u2590':
    case U'\u259A':
    case U'\u259E':
      return 2;
    case U'\u2596':
    case U'\u2597':
    case U'\u2598':
    case U'\u259D':
      return 1;
    case U'\u2599':
    case U'\u259B':
    case U'\u259C':
    case U'\u259F':
      return 3;
    case U'\u2588':
      return 4;
    default:
      return -1;
  }
}

void Add(Shares& sum, const Shares& part, double weight) {
  sum.black += part.black * weight;
  sum.lightBlue += part.lightBlue * weight;
  sum.yellow += part.yellow * weight;
}

// The PC colour of an SGR colour number 0-7 (ANSI's bits are red 1, green 2, blue 4).
std::uint8_t PcColour(int ansi, bool bright) {
  // Red and blue change places and green stays. SGR 93 is ANSI 3, red and green: 4 + 2 = 6, and 8
  // for bright makes 14, yellow.
  const int pc = ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
  return static_cast<std::uint8_t>(pc + (bright ? 8 : 0));
}

// The palette index of a 24-bit colour, or kNotPalette.
CellColour PaletteIndexOf(int red, int green, int blue) {
  // Only an exact match counts, so a blended colour ends up in none of the shares.
  for (std::size_t k = 0; k < 16; ++k) {
    const pc::Rgb& rgb = pc::kDefaultPalette[k];
    if (rgb.red == red && rgb.green == green && rgb.blue == blue) return static_cast<CellColour>(k);
  }
  return kNotPalette;
}

void ApplySgr(const std::vector<int>& numbers, Cell& pen) {
  // An SGR without numbers is a reset, here to colour 7 on 0.
  if (numbers.empty()) {
    pen.foreground = 7;
    pen.background = 0;
    return;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    if (n == 0) {
      pen.foreground = 7;
      pen.background = 0;
    } else if (n >= 30 && n <= 37) {
      pen.foreground = PcColour(n - 30, false);
    } else if (n >= 90 && n <= 97) {
      pen.foreground = PcColour(n - 90, true);
    } else if (n >= 40 && n <= 47) {
      pen.background = PcColour(n - 40, false);
    } else if (n >= 100 && n <= 107) {
      pen.background = PcColour(n - 100, true);
    } else if (n == 39) {
      pen.foreground = 7;
    } else if (n == 49) {
      pen.background = 0;
    } else if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
      (n == 38 ? pen.foreground : pen.background) =
          PaletteIndexOf(numbers[i + 2], numbers[i + 3], numbers[i + 4]);
      // Skips the components, which could otherwise be read as codes of their own.
      i += 4;
    } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
      const int index = numbers[i + 2];
      // The first 16 indices are the ANSI colours, bright from 8 on: 12 is blue 4 and bright, PC
      // colour 9. For higher indices the pen keeps its colour.
      if (index < 16) {
        (n == 38 ? pen.foreground : pen.background) = PcColour(index & 7, index >= 8);
      }
      i += 2;
    }
  }
}

}  // namespace

double MostPointsApart(const Shares& a, const Shares& b) {
  return 100 * std::max({std::abs(a.black - b.black), std::abs(a.lightBlue - b.lightBlue),
                         std::abs(a.yellow - b.yellow)});
}

Shares ScreenShares(std::span<const std::uint8_t> pixels) {
  Shares shares;
  for (const std::uint8_t pixel : pixels) {
    const auto colour = static_cast<std::uint8_t>(pixel & 0x0F);
    shares.black += colour == kBlack;
    shares.lightBlue += colour == kLightBlue;
    shares.yellow += colour == kYellow;
  }
  // An empty screen keeps zero shares instead of dividing by zero.
  if (!pixels.empty()) {
    const auto count = static_cast<double>(pixels.size());
    shares.black /= count;
    shares.lightBlue /= count;
    shares.yellow /= count;
  }
  return shares;
}

double ForegroundPart(char32_t glyph) {
  if (glyph == U' ' || glyph == 0) return 0;
  if (glyph == U'#') return 1;
  if (glyph >= U'\u2800' && glyph <= U'\u28FF') {
    // Eight dots to a cell: U+2847 has four lit, so half.
    return std::popcount(static_cast<unsigned>(glyph - U'\u2800')) / 8.0;
  }
  const int quarters = QuartersOf(glyph);
  return quarters < 0 ? 0 : quarters / 4.0;
}

Shares SharesOfColour(CellColour colour) {
  return {colour == kBlack ? 1.0 : 0.0, colour == kLightBlue ? 1.0 : 0.0,
          colour == kYellow ? 1.0 : 0.0};
}

Shares PictureShares(const CellGrid& grid) {
  Shares shares;
  if (grid.cells.empty()) return shares;
  for (const Cell& cell : grid.cells) {
    const double part = ForegroundPart(cell.glyph);
    Add(shares, SharesOfColour(cell.foreground), part);
    // The two weights add up to 1 for a cell. An upper half block of yellow on black gives half a
    // cell to each.
    Add(shares, SharesOfColour(cell.background), 1 - part);
  }
  const auto count = static_cast<double>(grid.cells.size());
  return {shares.black / count, shares.lightBlue / count, shares.yellow / count};
}

CellGrid CellsOfCapture(const std::vector<std::string>& lines, int column, int row, int columns,
                        int rows) {
  // Cells the capture does not reach keep what MakeCellGrid put there.
  CellGrid grid = host::terminal::MakeCellGrid(columns, rows);
  for (int y = 0; y < rows; ++y) {
    const auto lineIndex = static_cast<std::size_t>(row + y);
    if (lineIndex >= lines.size()) break;
    const std::string& line = lines[lineIndex];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    // A new pen for each line: colours do not carry over from the line above.
    Cell pen;
    int x = 0;  // the column of the next character
    for (std::size_t at = 0; at < line.size();) {
      if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
        std::size_t end = at + 2;
        while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7E))
          ++end;
        if (end < line.size() && line[end] == 'm') {
          std::vector<int> numbers;
          int number = 0;
          bool any = false;
          for (std::size_t i = at + 2; i < end; ++i) {
            // Colons separate numbers too, as some terminals write them in colours.
            if (line[i] == ';' || line[i] == ':') {
              numbers.push_back(number);
              number = 0;
              any = false;
            } else {
              number = number * 10 + (line[i] - '0');
              any = true;
            }
          }
          // A bare ESC[m leaves the list empty, which ApplySgr takes as a reset; after a trailing
          // separator the omitted number is added as 0.
          if (any || !numbers.empty()) numbers.push_back(number);
          ApplySgr(numbers, pen);
        }
        // For an unfinished sequence this lies past the end of the line, and the loop ends.
        at = end + 1;
        continue;
      }
      const host::Utf8Step step = host::DecodeUtf8({bytes + at, line.size() - at});
      // A step of length 0 still moves on by one byte, or the loop would not end.
      const std::size_t length = step.length == 0 ? 1 : step.length;
      if (x >= column && x < column + columns) {
        Cell& cell = host::terminal::CellAt(grid, x - column, y);
        cell = {step.codePoint, pen.foreground, pen.background};
      }
      // Characters left of the window are counted as well, since x is a column of the whole line;
      // each counts as one column wide.
      ++x;
      at += length;
    }
  }
  return grid;
}

}  // namespace testing_support
