/*
 * Runs the display services against an emulated machine and checks what they leave in its text
 * page, pixels, cursor and BIOS data. Each test calls Start, which may take options for the
 * adapter, the first screen and the cursor, then calls the services and looks at the machine
 * directly. Services count rows and columns from 1 and the machine counts from 0, so the fixture's
 * helpers convert between them. Several tests depend on what came before a call: the mode being
 * left, or whether the display has been used yet.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/bios_data_area.h"
#include "tests/platform/session_fixture.h"

namespace {

using testing_support::ErrorCodeOf;

// Helpers for comparing whole screens: a test takes the cells before and after a call and compares
// them row by row.
class DisplayTest : public testing_support::SessionTest {
 protected:
  // The text page as character/attribute pairs, row by row.
  std::vector<std::uint8_t> Cells() {
    const auto& mode = machine().display.mode;
    std::vector<std::uint8_t> cells;
    const auto base = pc::TextCellAddress(machine().memory, machine().display, 0, 0);
    // Two bytes a cell, so an 80 by 25 page gives 4000 bytes. The size follows the current mode,
    // and a 40-column page is shorter.
    for (int i = 0; i < mode.rows * mode.columns * 2; ++i) {
      cells.push_back(pc::ReadByte(machine().memory, base + static_cast<std::uint32_t>(i)));
    }
    return cells;
  }
  // A start-up screen whose every cell is different: the row in the character, the
  // column in the attribute.
  static host::Options NumberedScreen(int row, int column) {
    host::Options options;
    options.machine.startCursor = {row - 1, column - 1};
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        // Rows run from A to Y and attributes from 1 to 80, so no cell looks like the blank (a
        // space with attribute 07h) that scrolling and clearing leave.
        options.machine.startCells.push_back(static_cast<std::uint8_t>('A' + r));
        options.machine.startCells.push_back(static_cast<std::uint8_t>(c + 1));
      }
    }
    return options;
  }
  // Takes a row counted from 1 and holds only for 80-column pages: 160 bytes a row, so row 25
  // covers bytes 3840 to 3999.
  std::vector<std::uint8_t> Row(const std::vector<std::uint8_t>& cells, int row) {
    const auto start = cells.begin() + (row - 1) * 160;
    return {start, start + 160};
  }
  std::pair<int, int> Cursor() {
    const auto cursor = pc::GetCursor(machine().memory);
    return {cursor.row + 1, cursor.column + 1};
  }
};

TEST_F(DisplayTest, PixelsOffTheScreenAndRounding) {
  Start();
  SetDisplayMode(Graphics320x200);
  struct Case {
    float x, y;
  };
  // The last two are off the screen only after rounding: 319.5 goes to 320 and -0.6 to -1.
  for (const Case c : {Case{-1, 100}, Case{320, 100}, Case{160, -1}, Case{160, 200},
                       Case{319.5f, 0}, Case{-0.6f, 0}}) {
    EXPECT_EQ(ReadPixel(c.x, c.y), -1) << c.x << "," << c.y;
  }
  EXPECT_EQ(ReadPixel(0, 0), 0);
  EXPECT_EQ(ReadPixel(-0.5f, 0), 0) << "-0.5 rounds to 0";
  const auto before = machine().display.pixels;
  PlotPixel(320, 5, 14);
  PlotPixel(-1, -1, 14);
  EXPECT_EQ(machine().display.pixels, before) << "off-screen plots change nothing";
  // Halves go to the even neighbour. Column 3 stays 0 between the two plotted columns, so rounding
  // either read to 3 would show.
  PlotPixel(2, 0, 3);
  PlotPixel(4, 0, 5);
  EXPECT_EQ(ReadPixel(2.5f, 0), 3) << "2.5 reads column 2";
  EXPECT_EQ(ReadPixel(3.5f, 0), 5) << "3.5 reads column 4";
  PlotPixel(7, 7, 200);
  EXPECT_EQ(ReadPixel(7, 7), 15) << "colours 16-255 are drawn as 15";
  EXPECT_EQ(ErrorCodeOf([] { PlotPixel(7, 7, 256); }), IllegalFunctionCall);
}

TEST_F(DisplayTest, ClearScreenBlanksEveryPixelAndHomesTheCursor) {
  Start();
  SetDisplayMode(Graphics320x200);
  // A diagonal of every third pixel, with the far corner added below, so that a clear stopping
  // short of the last pixel is noticed.
  for (int y = 0; y < 200; y += 3)
    PlotPixel(static_cast<float>(y), static_cast<float>(y), 9);
  PlotPixel(319, 199, 14);
  SetCursorPosition(5, 5);
  ClearScreen();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(ReadPixel(static_cast<float>(x), static_cast<float>(y)), 0);
  }
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

TEST_F(DisplayTest, PixelsNeedAGraphicsMode) {
  Start();
  EXPECT_EQ(ErrorCodeOf([] { PlotPixel(1, 1, 1); }), IllegalFunctionCall);
  EXPECT_EQ(ErrorCodeOf([] { ReadPixel(1, 1); }), IllegalFunctionCall);
  // Back in text mode after the maze: no pixel is left to read or plot.
  for (const std::int16_t graphics : {Graphics320x200, Graphics640x350}) {
    SetDisplayMode(graphics);
    PlotPixel(1, 1, 14);
    SetDisplayMode(TextMode);
    EXPECT_EQ(ErrorCodeOf([] { PlotPixel(1, 1, 1); }), IllegalFunctionCall) << graphics;
    EXPECT_EQ(ErrorCodeOf([] { ReadPixel(1, 1); }), IllegalFunctionCall) << graphics;
    // In a graphics mode this position reads as -1; here the missing graphics mode decides first.
    EXPECT_EQ(ErrorCodeOf([] { ReadPixel(-1, 1); }), IllegalFunctionCall) << "off-screen too";
  }
}

TEST_F(DisplayTest, FirstDisplayOperationMayBeAPixelService) {
  // A graphics mode the services did not set (as a machine could start in): the first
  // read or plot is still the first display operation, and hides the cursor.
  for (const bool read : {true, false}) {
    Start();
    // Sets the mode beneath the services, so displayUsed stays false, as the next line confirms.
    pc::SetVideoMode(machine().memory, machine().display, pc::kMode320x200x16);
    ASSERT_FALSE(session.displayUsed);
    if (read) {
      EXPECT_EQ(ReadPixel(5, 5), 0);
    } else {
      PlotPixel(5, 5, 9);
    }
    EXPECT_TRUE(session.displayUsed) << (read ? "read" : "plot");
    EXPECT_NE(pc::CursorShape(machine().memory) & pc::kHiddenCursorBit, 0) << read;
  }
}

TEST_F(DisplayTest, ModeSwitchesFollowTheModeTable) {
  Start();
  SetDisplayMode(Graphics320x200);
  EXPECT_EQ(machine().display.mode.bios, 0x0D);
  EXPECT_EQ(pc::bda::Byte(machine().memory, pc::bda::kVideoMode), 0x0D);
  SetDisplayMode(TextMode);
  EXPECT_EQ(machine().display.mode.bios, 0x01) << "straight from 320x200: 40 columns";
  EXPECT_EQ(machine().display.mode.columns, 40);
  SetDisplayMode(Graphics640x350);
  SetDisplayMode(TextMode);
  // The text mode depends on the graphics mode being left: 640x350 leads to 80 columns, 320x200 to
  // 40.
  EXPECT_EQ(machine().display.mode.bios, 0x03);
  EXPECT_EQ(machine().display.mode.columns, 80);
  EXPECT_EQ(machine().display.mode.rows, 25);
  EXPECT_EQ(ErrorCodeOf([] { SetDisplayMode(3); }), IllegalFunctionCall);
}

TEST_F(DisplayTest, Ega200ShowsTheMazeButNot640x350) {
  host::Options options;
  options.machine.adapter = pc::Adapter::Ega200;
  Start(options);
  SetDisplayMode(Graphics320x200);
  EXPECT_EQ(ErrorCodeOf([] { SetDisplayMode(Graphics640x350); }), IllegalFunctionCall);
  EXPECT_EQ(machine().display.mode.bios, 0x0D) << "the mode in use stays";
}

TEST_F(DisplayTest, CursorOnTheLastRowIsReportedOneHigher) {
  Start(NumberedScreen(25, 1));
  EXPECT_EQ(GetCursorRow(), 24);
  EXPECT_EQ(GetCursorColumn(), 1);
  Start(NumberedScreen(10, 7));
  EXPECT_EQ(GetCursorRow(), 10);
  EXPECT_EQ(GetCursorColumn(), 7);
}

TEST_F(DisplayTest, LastRowCursorScrollsThePrintAreaAtTheFirstDisplayOperation) {
  host::Options options = NumberedScreen(25, 1);
  options.machine.adapter = pc::Adapter::Cga;  // the switch fails, so the scroll shows
  Start(options);
  const auto before = Cells();
  // The call fails, yet the scroll it triggers as first display operation has already moved rows 2
  // to 24 up by one.
  EXPECT_EQ(ErrorCodeOf([] { SetDisplayMode(Graphics320x200); }), IllegalFunctionCall);
  const auto after = Cells();
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(Row(after, row), Row(before, row + 1)) << row;
  EXPECT_EQ(after[23 * 160], ' ');
  EXPECT_EQ(after[23 * 160 + 1], 0x07);
  EXPECT_EQ(Row(after, 25), Row(before, 25)) << "row 25 is outside the print area";
}

TEST_F(DisplayTest, PrintLineEndsTheLineAndScrollsOnlyRowsOneToTwentyFour) {
  Start(NumberedScreen(1, 1));
  const auto start = Cells();
  SetCursorPosition(10, 5);
  PrintLine("");
  EXPECT_EQ(Cells(), start) << "an empty line writes no cell";
  EXPECT_EQ(Cursor(), std::make_pair(11, 1));
  // Both rows end the same way: rows 1 to 24 scroll once and the cursor lands on row 24. The cells
  // are read afresh each round, because the first round has already moved them.
  for (const int row : {24, 25}) {
    SetCursorPosition(static_cast<std::int16_t>(row), 3);
    const auto before = Cells();
    PrintLine("");
    const auto after = Cells();
    EXPECT_EQ(Row(after, 1), Row(before, 2));
    EXPECT_EQ(Row(after, 23), Row(before, 24));
    EXPECT_EQ(after[23 * 160], ' ');
    EXPECT_EQ(after[23 * 160 + 1], 0x07);
    EXPECT_EQ(Row(after, 25), Row(before, 25));
    EXPECT_EQ(Cursor(), std::make_pair(24, 1));
  }
}

TEST_F(DisplayTest, CursorPositionsOutsideTheScreenFail) {
  Start();
  // Passing through 640x350 makes the text screen 80 columns wide, which the column limits below
  // rely on.
  SetDisplayMode(Graphics640x350);
  SetDisplayMode(TextMode);
  struct Case {
    std::int16_t row, column;
    int error;
  };
  // An expected error of 0 means the call succeeds.
  for (const Case c : {Case{26, 1, 5}, Case{0, 1, 5}, Case{1, 81, 5}, Case{1, 0, 5},
                       Case{25, 80, 0}, Case{1, 1, 0}}) {
    EXPECT_EQ(ErrorCodeOf([&] { SetCursorPosition(c.row, c.column); }), c.error)
        << c.row << "," << c.column;
  }
}

TEST_F(DisplayTest, EndOfRunAfterTheDriversSequenceKeepsTheScreen) {
  Start(NumberedScreen(10, 5));
  const auto start = Cells();
  SetDisplayMode(Graphics320x200);
  SetDisplayMode(Graphics640x350);
  SetDisplayMode(TextMode);
  // Put the screen back as the snapshot would.
  const auto base = pc::TextCellAddress(machine().memory, machine().display, 0, 0);
  for (std::size_t i = 0; i < start.size(); ++i) {
    pc::WriteByte(machine().memory, base + static_cast<std::uint32_t>(i), start[i]);
  }
  SetCursorPosition(10, 5);
  PrintLine("");
  EXPECT_FALSE(pc::CursorVisible(machine().memory, machine().display));
  // Already in the start-up text mode, so only row 25 is blanked; the other rows and the cursor
  // position stay, and the cursor becomes visible again.
  platform::EndOfRun(session);
  const auto end = Cells();
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ(Row(end, row), Row(start, row)) << row;
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(end[static_cast<std::size_t>(24 * 160 + column * 2)], ' ');
    EXPECT_EQ(end[static_cast<std::size_t>(24 * 160 + column * 2 + 1)], 0x07);
  }
  EXPECT_EQ(Cursor(), std::make_pair(11, 1));
  EXPECT_TRUE(pc::CursorVisible(machine().memory, machine().display));
  EXPECT_EQ(pc::CursorShape(machine().memory), 0x0607);
}

TEST_F(DisplayTest, EndOfRunInAnotherModeSetsTheStartupModeAgain) {
  Start(NumberedScreen(10, 5));
  SetDisplayMode(Graphics320x200);
  // Unlike the test above, the mode differs from the start-up one, so setting it again leaves the
  // whole page blank.
  platform::EndOfRun(session);
  EXPECT_EQ(machine().display.mode.bios, 0x03);
  const auto end = Cells();
  for (std::size_t i = 0; i < end.size(); i += 2) {
    ASSERT_EQ(end[i], ' ');
    ASSERT_EQ(end[i + 1], 0x07);
  }
}

}  // namespace

namespace {

TEST_F(DisplayTest, TextInGraphicsModesIsDrawnWithTheAdaptersFont) {
  Start();
  SetDisplayMode(Graphics320x200);
  PlotPixel(100, 100, 14);
  PrintLine("H");
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int colour = ReadPixel(static_cast<float>(x), static_cast<float>(y));
      // The first character cell is 8 by 8 pixels, drawn in colour 7 on 0. Outside it everything
      // must be 0 except the pixel plotted at 100,100, which is skipped.
      if (x < 8 && y < 8) {
        ASSERT_TRUE(colour == 0 || colour == 7) << x << "," << y;
        lit += colour == 7;
      } else if (x != 100 || y != 100) {
        ASSERT_EQ(colour, 0) << "outside the first cell: " << x << "," << y;
      }
    }
  }
  // Rules out a blank cell, which would pass the colour check above.
  EXPECT_GT(lit, 10);
  EXPECT_EQ(ReadPixel(0, 0), 7) << "the H's left stroke";
  EXPECT_EQ(ReadPixel(3, 0), 0) << "and its gap";
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

}  // namespace
