#include "platform/host/terminal/cells/cell_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace host::terminal {
namespace {

constexpr char kBegin[] = "\x1b[?2026h";
constexpr char kEnd[] = "\x1b[?2026l";
constexpr char kClear[] = "\x1b[0m\x1b[2J";

const CellEncoderStyle kAnsi{ColourMode::Ansi16};
const CellEncoderStyle kTrue{ColourMode::TrueColour};

std::string Framed(const std::string& body) {
  return kBegin + body + kEnd;
}

CellGrid Blank(int columns, int rows) {
  return MakeCellGrid(columns, rows);
}

TEST(CellEncoder, NothingChangedWritesNothing) {
  CellGrid grid = Blank(10, 5);
  CellAt(grid, 3, 2) = {U'x', 14, 1};
  const CellGrid same = grid;
  EXPECT_EQ(EncodeCellFrame(&grid, same, 7, 3, kAnsi), "");
  // A space shows no foreground, so changing only that is no change.
  CellGrid recoloured = grid;
  CellAt(recoloured, 0, 0).foreground = 12;
  EXPECT_EQ(EncodeCellFrame(&grid, recoloured, 7, 3, kAnsi), "");
}

TEST(CellEncoder, OneChangedCellIsOneMoveAndOneCell) {
  const CellGrid before = Blank(10, 5);
  CellGrid after = before;
  CellAt(after, 3, 2) = {U'\u2580', 14, 1};
  // Origin (7, 3): the cell is at column 10, row 5, 1-based 11 and 6.
  EXPECT_EQ(EncodeCellFrame(&before, after, 7, 3, kAnsi),
            Framed("\x1b[6;11H\x1b[93;44m\xe2\x96\x80"));
  EXPECT_EQ(EncodeCellFrame(&before, after, 0, 0, kTrue),
            Framed("\x1b[3;4H\x1b[38;2;255;255;85;48;2;0;0;170m\xe2\x96\x80"));
}

TEST(CellEncoder, FullRedrawClearsAndReusesPositionAndColours) {
  CellGrid grid = Blank(3, 2);
  grid.cells = {{U'A', 4, 1}, {U'B', 4, 1}, {U'C', 2, 1},  //
                {U' ', 9, 1}, {U'D', 2, 0}, {U' ', 2, 0}};
  // Adjacent cells need no move; the second row starts afresh because the cursor may stop
  // at the margin after the last column; the space needs no foreground.
  EXPECT_EQ(
      EncodeCellFrame(nullptr, grid, 4, 2, kAnsi),
      Framed(std::string(kClear) + "\x1b[3;5H\x1b[31;44mAB\x1b[32mC" + "\x1b[4;5H \x1b[40mD "));
}

TEST(CellEncoder, AGridOfAnotherSizeIsRedrawnInFull) {
  const CellGrid small = Blank(2, 2);
  const CellGrid large = Blank(3, 2);
  const std::string frame = EncodeCellFrame(&small, large, 0, 0, kAnsi);
  EXPECT_NE(frame.find(kClear), std::string::npos);
  EXPECT_EQ(EncodeCellFrame(nullptr, Blank(0, 0), 0, 0, kAnsi), Framed(kClear));
}

TEST(CellEncoder, TakesTheShortestCursorMove) {
  const struct {
    int columnA, rowA, columnB, rowB;  // two changed cells, a before b
    int originColumn;
    const char* move;  // between writing a and writing b
  } cases[] = {
      {0, 0, 5, 0, 0, "\x1b[4C"},    // forward on the row
      {0, 0, 2, 0, 0, "\x1b[C"},     // one cell forward
      {7, 0, 9, 0, 30, "\x1b[C"},    // one cell forward with an origin
      {4, 0, 5, 1, 0, "\x1b[B"},     // straight down from one past the cell written
      {5, 0, 0, 1, 0, "\r\n"},       // start of the next line
      {5, 5, 0, 9, 0, "\x1b[4E"},    // start of a later line, shorter than "\x1b[10H"
      {5, 0, 0, 3, 0, "\x1b[4H"},    // the same by position is as short
      {5, 0, 0, 1, 4, "\x1b[2;5H"},  // the picture does not start at column 0
      {2, 0, 9, 3, 0, "\x1b[4;10H"},
      {9, 0, 0, 1, 0, "\x1b[2H"},  // after the last column the position is not known
  };
  for (const auto& c : cases) {
    CellGrid before = Blank(10, 12);
    CellGrid after = before;
    CellAt(after, c.columnA, c.rowA) = {U'a', 7, 0};
    CellAt(after, c.columnB, c.rowB) = {U'b', 7, 0};
    const std::string frame = EncodeCellFrame(&before, after, c.originColumn, 0, kAnsi);
    const std::size_t a = frame.find("a");
    const std::size_t b = frame.find("b");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(frame.substr(a + 1, b - a - 1), c.move)
        << c.columnA << "," << c.rowA << " -> " << c.columnB << "," << c.rowB;
  }
}

TEST(CellEncoder, SixteenColourCodesFollowTheAnsiBitOrder) {
  // PC: blue 1, green 2, red 4. ANSI: red 1, green 2, blue 4.
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int colour = 0; colour < 16; ++colour) {
    const int code = ansi[colour & 7] + (colour >= 8 ? 60 : 0);
    CellGrid fg = Blank(1, 1);
    fg.cells[0] = {U'x', static_cast<std::uint8_t>(colour), 0};
    EXPECT_NE(EncodeCellFrame(nullptr, fg, 0, 0, kAnsi)
                  .find("\x1b[" + std::to_string(30 + code) + ";40mx"),
              std::string::npos)
        << colour;
    CellGrid bg = Blank(1, 1);
    bg.cells[0] = {U'x', 0, static_cast<std::uint8_t>(colour)};
    EXPECT_NE(EncodeCellFrame(nullptr, bg, 0, 0, kAnsi)
                  .find("\x1b[30;" + std::to_string(40 + code) + "mx"),
              std::string::npos)
        << colour;
  }
}

TEST(CellEncoder, TrueColourUsesThePaletteGiven) {
  CellEncoderStyle style{ColourMode::TrueColour};
  style.palette[3] = {1, 2, 3};
  CellGrid grid = Blank(1, 1);
  grid.cells[0] = {U'x', 3, 6};
  EXPECT_EQ(EncodeCellFrame(nullptr, grid, 0, 0, style),
            Framed(std::string(kClear) + "\x1b[H\x1b[38;2;1;2;3;48;2;170;85;0mx"));
}

TEST(CellEncoder, ColourModeFromColorterm) {
  EXPECT_EQ(ColourModeFromColorterm(nullptr), ColourMode::Ansi16);
  EXPECT_EQ(ColourModeFromColorterm(""), ColourMode::Ansi16);
  EXPECT_EQ(ColourModeFromColorterm("truecolor"), ColourMode::TrueColour);
  EXPECT_EQ(ColourModeFromColorterm("24bit"), ColourMode::TrueColour);
  EXPECT_EQ(ColourModeFromColorterm("yes"), ColourMode::Ansi16);
}

TEST(CellEncoder, NoticeIsCentredAndCutToTheWidth) {
  EXPECT_EQ(EncodeNotice({40, 10}, "Terminal too small"),
            Framed(std::string(kClear) + "\x1b[5;12HTerminal too small"));
  EXPECT_EQ(EncodeNotice({10, 3}, "Terminal too small"),
            Framed(std::string(kClear) + "\x1b[2HTerminal t"));
  // Cut by characters, not bytes.
  EXPECT_EQ(EncodeNotice({2, 1}, "\xc3\xa9\xc3\xa9\xc3\xa9"),
            Framed(std::string(kClear) + "\x1b[H\xc3\xa9\xc3\xa9"));
  EXPECT_EQ(EncodeNotice({0, 0}), Framed(kClear));
}

// A terminal that takes no UTF-8 gets ASCII alone: the text screen's lines and blocks as
// their nearest ASCII, the colours as they were.
TEST(CellEncoder, WithoutUtf8EveryGlyphIsAscii) {
  CellGrid grid = MakeCellGrid(5, 1);
  const char32_t glyphs[] = {U'\u2500', U'\u2551', U'\u250C', U'\u2592', U'\u00E9'};
  for (int column = 0; column < 5; ++column)
    CellAt(grid, column, 0) = {glyphs[column], 14, 1};
  CellEncoderStyle style;
  style.asciiOnly = true;
  const std::string frame = EncodeCellFrame(nullptr, grid, 0, 0, style);
  EXPECT_NE(frame.find("-|+#?"), std::string::npos) << frame;
  EXPECT_EQ(std::count_if(frame.begin(), frame.end(), [](char c) { return (c & 0x80) != 0; }), 0);
  style.asciiOnly = false;
  EXPECT_NE(EncodeCellFrame(nullptr, grid, 0, 0, style).find("\u2500\u2551"), std::string::npos);
}

}  // namespace
}  // namespace host::terminal
