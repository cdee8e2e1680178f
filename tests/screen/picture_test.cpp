// The window's picture without a window: the 4:3 rectangle and the first size, the
// nearest-dot scaling with its black border, and the screen image of each mode with the
// cursor and the blink.
#include <gtest/gtest.h>

#include "platform/host/screen/picture_scaler.h"
#include "platform/host/screen/screen_image.h"
#include "platform/pc/machine.h"

namespace host::screen {
namespace {

TEST(PictureLayout, TheLargestFourByThreeRectangleCentred) {
  struct Case {
    int width, height;
    PixelRect rect;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},   // exactly 4:3
      {800, 500, {67, 0, 666, 500}},  // wide: black at the sides
      {640, 600, {0, 60, 640, 480}},  // tall: black above and below
      {1920, 1080, {240, 0, 1440, 1080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitFourByThree(c.width, c.height), c.rect) << c.width << "x" << c.height;
  }
}

TEST(PictureLayout, TheFirstWindowIsAWholeMultipleOf320x240) {
  struct Case {
    int roomWidth, roomHeight, width, height;
  };
  const Case cases[] = {
      {3840, 2160, 960, 720}, {1280, 1024, 960, 720}, {1024, 700, 640, 480},
      {800, 600, 640, 480},   {640, 480, 640, 480},   {300, 200, 320, 240},
  };
  for (const Case& c : cases) {
    const WindowSize size = FirstWindowSize(c.roomWidth, c.roomHeight);
    EXPECT_EQ(size.width_px, c.width) << c.roomWidth << "x" << c.roomHeight;
    EXPECT_EQ(size.height_px, c.height) << c.roomWidth << "x" << c.roomHeight;
  }
}

// A 2x2 image (colours 1 2 / 3 4) in a window of 10x5 with the rectangle 6x3 at (2,1): the
// dots around it black.
TEST(PictureScaler, EachDotIsTheSourceDotUnderItsCentre) {
  ScreenImage image{2, 2, {1, 2, 3, 4}};
  const PixelRect rect{2, 1, 6, 3};
  const Scaler scaler = MakeScaler(rect, 2, 2);
  PixelColours colours{};
  for (std::uint32_t i = 0; i < 16; ++i)
    colours[i] = 10 + i;
  std::vector<std::uint32_t> pixels(10 * 5, 99);
  const PixelTarget target{pixels.data(), 10, 5, 10};
  FillAround(rect, 0, target);
  const RowSpan rows = DrawImageRows(scaler, image, 0, 2, colours, target);
  EXPECT_EQ(rows.first, 1);
  EXPECT_EQ(rows.end, 4);
  // Rows of the rectangle: centres at 0.5, 1.5, 2.5 of 3 show source rows 0, 1, 1.
  const std::vector<std::uint32_t> expected = {
      0, 0, 0,  0,  0,  0,  0,  0,  0, 0,  //
      0, 0, 11, 11, 11, 12, 12, 12, 0, 0,  //
      0, 0, 13, 13, 13, 14, 14, 14, 0, 0,  //
      0, 0, 13, 13, 13, 14, 14, 14, 0, 0,  //
      0, 0, 0,  0,  0,  0,  0,  0,  0, 0,  //
  };
  EXPECT_EQ(pixels, expected);
  // Drawing only source row 0 again touches the rectangle's first row alone.
  image.pixels = {5, 5, 6, 6};
  const RowSpan again = DrawImageRows(scaler, image, 0, 1, colours, target);
  EXPECT_EQ(again.first, 1);
  EXPECT_EQ(again.end, 2);
  EXPECT_EQ(pixels[12], 15u);
  EXPECT_EQ(pixels[22], 13u);
}

TEST(PictureScaler, Mode0DhFillsAFourByThreeWindowWithTallerDots) {
  // 320x200 into 960x720: each pixel three dots wide and 3.6 rows tall on the average.
  const Scaler scaler = MakeScaler({0, 0, 960, 720}, 320, 200);
  EXPECT_EQ(scaler.sourceColumn[2], 0);
  EXPECT_EQ(scaler.sourceColumn[3], 1);
  int rowsOfFirst = 0;
  for (const int row : scaler.sourceRow)
    rowsOfFirst += row == 0 ? 1 : 0;
  EXPECT_EQ(rowsOfFirst, 4);
  EXPECT_EQ(scaler.sourceRow.back(), 199);
}

TEST(ScreenImage, TextCellsAndCursorLinesFollowTheAdapter) {
  struct Cell {
    pc::Adapter adapter;
    std::uint8_t mode;
    int rows;
    int height;
  };
  const Cell cells[] = {
      {pc::Adapter::Vga, pc::kMode80x25, 25, 16}, {pc::Adapter::Mcga, pc::kMode40x25, 25, 16},
      {pc::Adapter::Ega, pc::kMode80x25, 25, 14}, {pc::Adapter::Ega200, pc::kMode80x25, 25, 8},
      {pc::Adapter::Cga, pc::kMode80x25, 25, 8},  {pc::Adapter::Mda, pc::kModeMono80x25, 25, 14},
      {pc::Adapter::Vga, pc::kMode80x25, 43, 8},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(TextCellHeight(c.adapter, pc::DescribeMode(c.mode, c.rows)), c.height)
        << static_cast<int>(c.adapter) << " " << int{c.mode} << " " << c.rows;
  }
  struct Shape {
    std::uint16_t shape;
    int cellHeight;
    std::optional<std::pair<int, int>> lines;
  };
  const Shape shapes[] = {
      {0x0607, 8, std::pair{6, 7}},  // the CGA's underline
      {0x0607, 14, std::pair{11, 12}}, {0x0607, 16, std::pair{13, 14}},
      {0x0B0C, 14, std::pair{11, 12}},  // the monochrome underline
      {0x0007, 16, std::pair{0, 15}},   // a full block
      {0x0407, 16, std::pair{8, 15}},   // the lower half
      {0x2607, 16, std::nullopt},       // hidden
      {0x0700, 16, std::nullopt},       // end before start, at line 0: none
  };
  for (const Shape& s : shapes) {
    const auto lines = CursorLinesOf(s.shape, s.cellHeight);
    ASSERT_EQ(lines.has_value(), s.lines.has_value()) << std::hex << s.shape;
    if (lines) {
      EXPECT_EQ(std::pair(lines->first, lines->last), *s.lines) << std::hex << s.shape;
    }
  }
}

TEST(ScreenImage, BlinkPhasesFollowTheDisplaysFrames) {
  EXPECT_EQ(BlinkAt(0), (BlinkPhase{true, true}));
  EXPECT_EQ(BlinkAt(16 * kRefresh_ns - 1), (BlinkPhase{true, true}));
  EXPECT_EQ(BlinkAt(16 * kRefresh_ns), (BlinkPhase{false, true}));
  EXPECT_EQ(BlinkAt(32 * kRefresh_ns), (BlinkPhase{true, false}));
  EXPECT_EQ(BlinkAt(48 * kRefresh_ns), (BlinkPhase{false, false}));
}

class TextScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(machine, {});
    // 'A' yellow on blue, a blinking white 'B' on red, and the cursor on the third cell.
    pc::WriteCharacter(machine.memory, machine.display, 0, 0, 'A', 0x1E);
    pc::WriteCharacter(machine.memory, machine.display, 0, 1, 'B', 0xCF);
    pc::SetCursor(machine.memory, machine.display, {0, 2});
    pc::SetCursorShape(machine.memory, machine.display, 0x0607);
  }
  // The dot of a cell, in the 8x16 cells of a VGA.
  std::uint8_t Dot(int column, int x, int line) const {
    return image.pixels[static_cast<std::size_t>(line * image.width_px + column * 8 + x)];
  }

  pc::Machine machine;
  ScreenImage image;
  const CharacterGenerator glyphs = MakeCharacterGenerator(16, {});
};

TEST_F(TextScreen, CellsInTheirColoursWithTheCursorAndTheBlink) {
  DrawScreenImage(image, machine, glyphs, {true, true});
  EXPECT_EQ(image.width_px, 640);
  EXPECT_EQ(image.height_px, 400);
  const std::uint8_t* a = GlyphRows(glyphs, 'A');
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (a[line] & (0x80 >> x)) != 0;
      ASSERT_EQ(Dot(0, x, line), on ? 0x0E : 0x01) << x << "," << line;
    }
  }
  // Bit 7 is the blink: the background is red (4), not bright red.
  const std::uint8_t* b = GlyphRows(glyphs, 'B');
  const int bLine = 4;
  int bX = 0;
  while ((b[bLine] & (0x80 >> bX)) == 0)
    ++bX;
  EXPECT_EQ(Dot(1, bX, bLine), 0x0F);
  EXPECT_EQ(Dot(1, 7, 0), 0x04);
  // The underline cursor of the 16-line cell, in the cell's foreground (grey on black).
  EXPECT_EQ(Dot(2, 0, 13), 0x07);
  EXPECT_EQ(Dot(2, 7, 14), 0x07);
  EXPECT_EQ(Dot(2, 0, 12), 0x00);

  DrawScreenImage(image, machine, glyphs, {false, false});
  EXPECT_EQ(Dot(1, bX, bLine), 0x04) << "blinked off";
  EXPECT_EQ(Dot(2, 0, 13), 0x00) << "the cursor blinked off";

  pc::SetCursorShape(machine.memory, machine.display, 0x2607);
  DrawScreenImage(image, machine, glyphs, {true, true});
  EXPECT_EQ(Dot(2, 0, 13), 0x00) << "hidden";
}

TEST_F(TextScreen, MonochromeAttributes) {
  pc::MachineConfig config;
  config.adapter = pc::Adapter::Mda;
  config.startMode = pc::kModeMono80x25;
  pc::Boot(machine, config);
  const std::uint8_t attributes[] = {0x07, 0x0F, 0x70, 0x00, 0x01};
  for (int column = 0; column < 5; ++column) {
    pc::WriteCharacter(machine.memory, machine.display, 0, column, 0xDB, attributes[column]);
  }
  const CharacterGenerator mono = MakeCharacterGenerator(14, {});
  DrawScreenImage(image, machine, mono, {false, true});
  EXPECT_EQ(image.height_px, 350);
  const auto dot = [&](int column, int line) {
    return image.pixels[static_cast<std::size_t>(line * image.width_px + column * 8)];
  };
  // 0xDB has no glyph in the 8x8 font: blank cells, but underline and reverse show.
  EXPECT_EQ(dot(0, 5), 0x00);
  EXPECT_EQ(dot(2, 5), 0x07) << "reverse: the background lit";
  EXPECT_EQ(dot(4, 13), 0x07) << "underlined";
  EXPECT_EQ(dot(3, 13), 0x00);
}

TEST(ScreenImage, GraphicsModesAtTheirPixels) {
  pc::Machine machine;
  pc::Boot(machine, {});
  pc::SetVideoMode(machine.memory, machine.display, pc::kMode640x350x16);
  pc::SetPixel(machine.display, 639, 349, 14);
  ScreenImage image;
  DrawScreenImage(image, machine, MakeCharacterGenerator(16, {}), {});
  EXPECT_EQ(image.width_px, 640);
  EXPECT_EQ(image.height_px, 350);
  EXPECT_EQ(image.pixels.back(), 14);
  EXPECT_EQ(image.pixels.front(), 0);
}

}  // namespace
}  // namespace host::screen
