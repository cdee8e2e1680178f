/*
 * Encodes a patterned frame as iTerm2 inline images, replays the bytes on a model screen and
 * compares the pixels with what the placement calls for. Each case sends the whole picture first
 * and then one changed rectangle onto the same screen, so the second check depends on what the
 * first left there.
 */
#include "platform/host/terminal/pixels/iterm_encoder.h"

#include <gtest/gtest.h>

#include "tests/terminal/graphics_screen.h"

namespace host::terminal {
namespace {

using testing::PixelScreen;
using testing::TestFrame;

TEST(ItermEncoder, SendsTheScaledPictureAndThenTheCellsOfAChange) {
  const struct {
    TerminalSize terminal;
    CellSize cell;
    int frameWidth_px;
    int frameHeight_px;
  } cases[] = {
      {{100, 40}, {9, 18}, 320, 200},
      {{30, 10}, {8, 16}, 320, 200},
      {{100, 40}, {9, 18}, 640, 350},
  };
  // A palette of its own: the image carries the colours it is given, exactly.
  pc::Palette palette = pc::kDefaultPalette;
  palette[3] = {0x12, 0x34, 0x56};
  for (const auto& c : cases) {
    const PixelPlacement p = PlacePixels(c.terminal, c.cell, c.frameWidth_px, c.frameHeight_px);
    SCOPED_TRACE(std::to_string(p.width_px) + " wide for " + std::to_string(c.frameWidth_px));
    TestFrame frame = testing::PatternFrame(c.frameWidth_px, c.frameHeight_px, 4);
    PixelScreen screen(c.terminal, c.cell);
    std::string error;
    const std::string full = EncodeIterm(frame.View(), palette, p, WholeFrame(p));
    ASSERT_TRUE(testing::ApplyIterm(full, screen, error)) << error;
    EXPECT_EQ(
        testing::PictureDifference(screen, frame.View(), palette, p, testing::WholePicture(p)), "");
    // The comparison above looks only inside the picture, so this catches paint that spills past
    // its edges.
    EXPECT_EQ(testing::PaintedArea(screen), testing::OnScreen(p, testing::WholePicture(p)));
    const PixelRect changed{150, 90, 21, 13};
    // XOR with 9 alters every pixel in columns 150 to 170 and rows 90 to 102, and keeps indices
    // within 0 to 15: 3 becomes 10.
    for (int y = changed.y_px; y < changed.y_px + changed.height_px; ++y) {
      for (int x = changed.x_px; x < changed.x_px + changed.width_px; ++x)
        frame.At(x, y) ^= 9;
    }
    const std::string update = EncodeIterm(frame.View(), palette, p, changed);
    ASSERT_TRUE(testing::ApplyIterm(update, screen, error)) << error;
    EXPECT_EQ(
        testing::PictureDifference(screen, frame.View(), palette, p, testing::WholePicture(p)), "");
    // On a blank screen an update that resent the whole picture shows up; on the first screen it
    // would look correct.
    PixelScreen alone(c.terminal, c.cell);
    ASSERT_TRUE(testing::ApplyIterm(update, alone, error)) << error;
    EXPECT_EQ(testing::PaintedArea(alone), testing::OnScreen(p, ScreenRectOf(p, changed)));
    // Without this argument the terminal moves its cursor past the image, which can scroll the
    // screen at the bottom. The colon pins it as the last argument before the data.
    EXPECT_TRUE(update.find(";doNotMoveCursor=1:") != std::string::npos);
  }
  // With a default CellSize the encoder must send nothing at all.
  const TestFrame frame = testing::PatternFrame(320, 200, 0);
  EXPECT_EQ(
      EncodeIterm(frame.View(), palette, PlacePixels({80, 24}, {}, 320, 200), {0, 0, 320, 200}),
      "");
}

}  // namespace
}  // namespace host::terminal
