/*
 * Turns the difference between two cell grids into one string of escape sequences. Render does the
 * work for both frame encoders: it walks the cells in reading order and appends a cursor move, a
 * colour change and a glyph only where each is needed. It tracks the cursor and colours as the
 * terminal will have them, starting from unknown in each frame, so a frame does not rely on what
 * was sent before. EncodeNotice stands apart: it clears the screen and places a single line.
 */
#include "platform/host/terminal/cells/cell_encoder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/terminal/talk/escapes.h"

namespace host::terminal {
namespace {

void AppendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// CSI with an optional count (left out when it is 1) and a final byte.
std::string Csi(int count, char finalByte) {
  // A missing count means 1 to the terminal for the moves used here. A count of 0 would also act
  // as 1, so callers pass at least 1.
  std::string s(kCsi);
  if (count != 1) AppendNumber(s, count);
  s.push_back(finalByte);
  return s;
}

// Absolute position, 0-based in, 1-based out; trailing 1s left out.
std::string CursorPosition(int column, int row) {
  // Column 0, row 0 gives a bare H, column 0, row 4 gives 5H, and column 9, row 0 gives 1;10H: the
  // row is written whenever a column follows.
  std::string s(kCsi);
  if (row != 0 || column != 0) AppendNumber(s, row + 1);
  if (column != 0) {
    s.push_back(';');
    AppendNumber(s, column + 1);
  }
  s.push_back('H');
  return s;
}

// Where the terminal's cursor is, 0-based on the screen; while not known, only an absolute move
// will do.
struct CursorState {
  bool known = false;
  int column = 0;
  int row = 0;
};

// The shortest sequence that takes the cursor to column, row.
std::string MoveTo(const CursorState& cursor, int column, int row) {
  // The absolute position works from anywhere, so it is the one to beat; a relative move replaces
  // it only when strictly shorter. Two columns to the right on row 4, from 10 to 12, takes 2C
  // rather than 5;13H.
  std::string best = CursorPosition(column, row);
  if (!cursor.known) return best;
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row == cursor.row) {
    if (column > cursor.column) consider(Csi(column - cursor.column, 'C'));
    if (column < cursor.column) consider(Csi(cursor.column - column, 'D'));
    consider(Csi(column + 1, 'G'));
  } else if (column == cursor.column) {
    consider(row > cursor.row ? Csi(row - cursor.row, 'B') : Csi(cursor.row - row, 'A'));
  } else if (column == 0 && row > cursor.row) {
    // Both candidates also return to the first column of the screen, so they serve only a target
    // in column 0.
    consider(row == cursor.row + 1 ? std::string("\r\n") : Csi(row - cursor.row, 'E'));
  }
  return best;
}

// PC colour bits are blue 1, green 2, red 4, bright 8; ANSI's are red 1, green 2, blue 4.
int AnsiColour(std::uint8_t pcColour) {
  // Swaps the red and blue bits and keeps green: PC 4 (red) becomes 1, PC 6 (red and green)
  // becomes 3. The bright bit is dropped here; the caller expresses it through the base number.
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

// Which of a cell's colours an SGR sets.
enum class ColourPlane { Foreground, Background };

// Adds one colour to a parameter list, after a semicolon if something is there already, so that
// both colours can share one sequence.
void AppendColour(std::string& sgr, CellColour colour, ColourPlane plane,
                  const CellEncoderStyle& style) {
  const bool background = plane == ColourPlane::Background;
  if (!sgr.empty()) sgr.push_back(';');
  if (style.colourMode == ColourMode::Ansi16) {
    const auto index = static_cast<std::uint8_t>(colour & 0x0F);
    const bool bright = (index & 8) != 0;
    // Colour 12, bright red, gives 91 as foreground and 101 as background; colour 1, blue, gives
    // 34 and 44.
    AppendNumber(sgr, (background ? (bright ? 100 : 40) : (bright ? 90 : 30)) + AnsiColour(index));
    return;
  }
  const pc::Rgb rgb = style.palette[colour & 0x0F];
  sgr += background ? "48;2;" : "38;2;";
  AppendNumber(sgr, rgb.red);
  sgr.push_back(';');
  AppendNumber(sgr, rgb.green);
  sgr.push_back(';');
  AppendNumber(sgr, rgb.blue);
}

// The colours last sent in this frame. Empty means unknown and differs from every colour, so the
// first use of each is always sent.
struct ColourState {
  std::optional<CellColour> foreground;
  std::optional<CellColour> background;
};

void AppendColours(std::string& out, ColourState& current, const Cell& cell,
                   const CellEncoderStyle& style) {
  std::string sgr;
  // A space shows no foreground, so its colour is neither sent nor recorded; the next visible
  // glyph is still compared with what the terminal really has.
  if (cell.glyph != U' ' && current.foreground != cell.foreground) {
    AppendColour(sgr, cell.foreground, ColourPlane::Foreground, style);
    current.foreground = cell.foreground;
  }
  if (current.background != cell.background) {
    AppendColour(sgr, cell.background, ColourPlane::Background, style);
    current.background = cell.background;
  }
  if (sgr.empty()) return;
  out += kCsi;
  out += sgr;
  out.push_back('m');
}

}  // namespace

// The straight lines are tested before the range that contains them, which leaves corners,
// junctions and the other line pieces to become +.
char AsciiStandIn(char32_t glyph) {
  if (glyph < 0x80) return static_cast<char>(glyph);
  if (glyph == 0x2500 || glyph == 0x2550) return '-';  // box drawings: light, double
  if (glyph == 0x2502 || glyph == 0x2551) return '|';
  if (glyph >= 0x2500 && glyph <= 0x257F) return '+';
  if (glyph >= 0x2580 && glyph <= 0x259F) return '#';  // block elements and shades
  return '?';
}

namespace {

// An empty span flags every row, which is how EncodeCellFrame has the whole grid compared.
bool RowFlagged(std::span<const std::uint8_t> rows, int row) {
  const auto index = static_cast<std::size_t>(row);
  return index >= rows.size() || rows[index] != 0;
}

std::string Render(const CellGrid* previous, const CellGrid& next,
                   std::span<const std::uint8_t> changedRows, int originColumn, int originRow,
                   const CellEncoderStyle& style) {
  // The size tests also guard the indexing below: previous is read with next's indices only when
  // the two grids match.
  const bool full = previous == nullptr || previous->columns != next.columns ||
                    previous->rows != next.rows || previous->cells.size() != next.cells.size();
  std::string body;
  if (full) body += kResetAndClear;
  CursorState cursor;
  ColourState colours;
  for (int row = 0; row < next.rows; ++row) {
    if (!full && !RowFlagged(changedRows, row)) continue;
    if (!full) {
      // Most rows of a frame are as they were: skip those whole.
      const auto begin = static_cast<std::ptrdiff_t>(CellIndex(next, 0, row));
      const auto end = begin + next.columns;
      // Compares whole cells, which is stricter than SameLook: a row that differs only in the
      // foreground of its spaces gets past this and then writes nothing.
      if (std::equal(next.cells.begin() + begin, next.cells.begin() + end,
                     previous->cells.begin() + begin)) {
        continue;
      }
    }
    for (int column = 0; column < next.columns; ++column) {
      const Cell& cell = CellAt(next, column, row);
      if (!full && SameLook(CellAt(*previous, column, row), cell)) continue;
      const int screenColumn = originColumn + column;
      const int screenRow = originRow + row;
      // Writing a glyph moves the cursor one column on, so a run of changed cells needs a move
      // only before its first one.
      if (!cursor.known || cursor.column != screenColumn || cursor.row != screenRow) {
        body += MoveTo(cursor, screenColumn, screenRow);
      }
      AppendColours(body, colours, cell, style);
      if (style.asciiOnly && cell.glyph >= 0x80) {
        body.push_back(AsciiStandIn(cell.glyph));
      } else {
        AppendUtf8(body, cell.glyph);
      }
      // After the last column of the picture the cursor may sit at the terminal's right
      // margin, where terminals differ on what comes next: position it afresh.
      cursor = {column + 1 < next.columns, screenColumn + 1, screenRow};
    }
  }
  // Returned without the synchronized-output wrapper, so an unchanged frame costs no bytes.
  if (body.empty()) return body;
  std::string frame;
  frame.reserve(body.size() + kBeginSynchronized.size() + kEndSynchronized.size());
  frame += kBeginSynchronized;
  frame += body;
  frame += kEndSynchronized;
  return frame;
}

}  // namespace

ColourMode ColourModeFromColorterm(const char* colorterm) {
  if (colorterm == nullptr) return ColourMode::Ansi16;
  const std::string_view value = colorterm;
  // An exact match, case included: any other value gives the 16 colours.
  return value == "truecolor" || value == "24bit" ? ColourMode::TrueColour : ColourMode::Ansi16;
}

std::string EncodeCellFrame(const CellGrid* previous, const CellGrid& next, int originColumn,
                            int originRow, const CellEncoderStyle& style) {
  return Render(previous, next, {}, originColumn, originRow, style);
}

// Should previous differ in size after all, Render ignores the flags and redraws everything.
std::string EncodeChangedCellRows(const CellGrid& previous, const CellGrid& next,
                                  std::span<const std::uint8_t> changedRows, int originColumn,
                                  int originRow, const CellEncoderStyle& style) {
  return Render(&previous, next, changedRows, originColumn, originRow, style);
}

std::string EncodeNotice(TerminalSize terminal, std::string_view message) {
  std::string frame(kBeginSynchronized);
  frame += kResetAndClear;
  // Cut to the width by characters, not bytes.
  std::vector<std::string_view> characters;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  for (std::size_t at = 0; at < message.size();) {
    const Utf8Step step = DecodeUtf8({bytes + at, message.size() - at});
    // A step of length 0 would never advance; the rest of the message is then taken as one piece,
    // which ends the loop.
    const std::size_t length = step.length == 0 ? message.size() - at : step.length;
    characters.push_back(message.substr(at, length));
    at += length;
  }
  const int width = std::min(static_cast<int>(characters.size()), terminal.columns);
  // With no room or no text the frame only clears the screen.
  if (width > 0 && terminal.rows > 0) {
    // Odd space is rounded to the left and up: 18 characters on 80x24 start at column 31, row 11,
    // sent as 12;32H.
    frame += CursorPosition((terminal.columns - width) / 2, (terminal.rows - 1) / 2);
    for (int i = 0; i < width; ++i)
      frame += characters[static_cast<std::size_t>(i)];
  }
  frame += kEndSynchronized;
  return frame;
}

}  // namespace host::terminal
