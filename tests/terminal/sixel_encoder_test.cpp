/*
 * Checks the sixel encoder by playing its output back: a pattern frame is placed in a terminal,
 * encoded to bytes, and applied to a simulated pixel screen that is then compared with the frame.
 * The expected colours pass through sixel's percent levels first, since the format cannot carry
 * 8-bit levels exactly. Where the form of the output matters as well as the picture, the bytes are
 * also split into escapes and each image decoded. An update has to be applied after the full
 * picture it amends, on the same screen.
 */
#include "platform/host/terminal/pixels/sixel_encoder.h"

#include <gtest/gtest.h>

#include "tests/terminal/graphics_screen.h"
#include "tests/terminal/sixel_decoder.h"

namespace host::terminal {
namespace {

using testing::ApplySixel;
using testing::DecodeSixel;
using testing::Escape;
using testing::PixelScreen;
using testing::TestFrame;

// The palette as sixel percent levels give it back.
pc::Palette PercentPalette(const pc::Palette& palette) {
  // A copy, altered in place through the pointers below. Adding 127 before dividing by 255 rounds
  // to the nearest percent: level 170 gives 17127 / 255 = 67, level 85 gives 8627 / 255 = 33.
  // Comparing with the unrounded palette would report differences that come from the format alone.
  pc::Palette levels = palette;
  for (pc::Rgb& colour : levels) {
    for (std::uint8_t* level : {&colour.red, &colour.green, &colour.blue}) {
      *level = static_cast<std::uint8_t>(testing::LevelOfPercent((*level * 100 + 127) / 255));
    }
  }
  return levels;
}

using Case = testing::PlacementCase;
// The first entry is also the setting of the register and image size test, so reordering the table
// changes what that test runs on.
constexpr auto& kCases = testing::kPlacementCases;

// A fault in splitting is recorded with EXPECT, as ASSERT cannot be used in a function that
// returns a value; the caller goes on with whatever was split off.
std::vector<Escape> Escapes(const std::string& bytes) {
  std::vector<Escape> escapes;
  std::string error;
  EXPECT_TRUE(testing::SplitEscapes(bytes, escapes, error)) << error;
  return escapes;
}

TEST(SixelEncoder, DrawsTheWholeScaledPictureAndNothingElse) {
  const pc::Palette colours = PercentPalette(pc::kDefaultPalette);
  for (const Case& c : kCases) {
    const PixelPlacement p = PlacePixels(c.terminal, c.cell, c.frameWidth_px, c.frameHeight_px);
    const TestFrame frame = testing::PatternFrame(c.frameWidth_px, c.frameHeight_px, 0);
    const std::string bytes = EncodeSixel(frame.View(), pc::kDefaultPalette, p, WholeFrame(p));
    SCOPED_TRACE(std::to_string(p.width_px) + "x" + std::to_string(p.height_px));
    PixelScreen screen(c.terminal, c.cell);
    std::string error;
    ASSERT_TRUE(ApplySixel(bytes, screen, error)) << error;
    EXPECT_EQ(
        testing::PictureDifference(screen, frame.View(), colours, p, testing::WholePicture(p)), "");
    // The comparison above is given the picture's rectangle; this one catches paint that lands
    // outside it.
    EXPECT_EQ(testing::PaintedArea(screen), testing::OnScreen(p, testing::WholePicture(p)));
    // The cursor is kept beside each image; no image ends in a graphics new line, which could
    // scroll the screen.
    EXPECT_TRUE(bytes.starts_with("\x1b[?8452h"));
    EXPECT_TRUE(bytes.ends_with("\x1b[?8452l"));
    for (const Escape& escape : Escapes(bytes)) {
      // The cursor mode sequences around the images are escapes too, but hold no sixel data to
      // decode.
      if (escape.kind != Escape::Kind::Dcs) continue;
      const auto image = DecodeSixel(escape.body, error);
      ASSERT_TRUE(image) << error;
      EXPECT_EQ(image->parameters, "0;1;0");
      // An aspect of 1:1 makes one sixel dot one screen pixel, which the placement's sizes count
      // on.
      EXPECT_EQ(image->aspectNumerator, 1);
      EXPECT_EQ(image->aspectDenominator, 1);
      EXPECT_FALSE(image->endsWithGraphicsNewLine);
      EXPECT_EQ(image->registersDefined, 16);
    }
  }
}

TEST(SixelEncoder, RedrawsOnlyTheCellsOfAChange) {
  const pc::Palette colours = PercentPalette(pc::kDefaultPalette);
  // In frame pixels: the first and last pixel, a block away from the edges, a full-width row and a
  // full-height strip.
  const PixelRect changes[] = {
      {0, 0, 1, 1}, {319, 199, 1, 1}, {100, 50, 17, 9}, {0, 120, 320, 1}, {200, 0, 3, 200},
  };
  for (const Case& c : kCases) {
    // The rectangles above are laid out for a frame of 320 × 200.
    if (c.frameWidth_px != 320) continue;
    const PixelPlacement p = PlacePixels(c.terminal, c.cell, 320, 200);
    const TestFrame before = testing::PatternFrame(320, 200, 0);
    const std::string full = EncodeSixel(before.View(), pc::kDefaultPalette, p, WholeFrame(p));
    for (const PixelRect& changed : changes) {
      SCOPED_TRACE(std::to_string(p.width_px) + " wide, change at " + std::to_string(changed.x_px) +
                   "," + std::to_string(changed.y_px));
      TestFrame after = before;
      for (int y = changed.y_px; y < changed.y_px + changed.height_px; ++y) {
        for (int x = changed.x_px; x < changed.x_px + changed.width_px; ++x) {
          // Adding 5 modulo 16 gives each pixel a different colour that is still in the palette:
          // 14 becomes 19 % 16 = 3.
          after.At(x, y) = static_cast<std::uint8_t>((after.At(x, y) + 5) % 16);
        }
      }
      const std::string update = EncodeSixel(after.View(), pc::kDefaultPalette, p, changed);
      if (ScreenRectOf(p, changed).Empty()) {
        // Downscaled, the change is not shown.
        EXPECT_EQ(update, "");
        continue;
      }
      // Full picture first, then the update over it: this shows both that the change arrived and
      // that its surroundings were left intact.
      PixelScreen screen(c.terminal, c.cell);
      std::string error;
      ASSERT_TRUE(ApplySixel(full, screen, error)) << error;
      ASSERT_TRUE(ApplySixel(update, screen, error)) << error;
      EXPECT_EQ(
          testing::PictureDifference(screen, after.View(), colours, p, testing::WholePicture(p)),
          "");
      // On its own the update paints the cells holding the change, no more.
      PixelScreen alone(c.terminal, c.cell);
      ASSERT_TRUE(ApplySixel(update, alone, error)) << error;
      EXPECT_EQ(testing::PaintedArea(alone), testing::OnScreen(p, ScreenRectOf(p, changed)));
      // A single pixel must cost less than a twentieth of the full picture: against 20,000 bytes,
      // at most 999.
      if (changed.width_px * changed.height_px == 1) {
        EXPECT_LT(update.size() * 20, full.size());
      }
    }
  }
}

TEST(SixelEncoder, KeepsWithinTheTerminalsRegistersAndImageSize) {
  const Case c = kCases[0];
  const PixelPlacement p = PlacePixels(c.terminal, c.cell, 320, 200);
  // Mostly blue, then green, cyan and red; light red is rarest and nearest red.
  TestFrame frame{320, 200, std::vector<std::uint8_t>(320 * 200, 1)};
  // The counts differ so that the order by frequency has no ties: 100 green, 80 cyan, 60 red and
  // 40 light red, which leaves 63,720 blue.
  for (int x = 0; x < 100; ++x)
    frame.At(x, 10) = 2;
  for (int x = 0; x < 80; ++x)
    frame.At(x, 20) = 3;
  for (int x = 0; x < 60; ++x)
    frame.At(x, 30) = 4;
  for (int x = 0; x < 40; ++x)
    frame.At(x, 40) = 12;
  // What four registers can show: the 40 light red pixels come out red, the rest unchanged.
  TestFrame drawn = frame;
  for (int x = 0; x < 40; ++x)
    drawn.At(x, 40) = 4;
  const pc::Palette colours = PercentPalette(pc::kDefaultPalette);
  // Limits are registers, width and height, where 0 sets no limit. `expected` is a reference, so
  // both frames have to outlive this table.
  const struct {
    SixelLimits limits;
    const TestFrame& expected;
  } cases[] = {
      {{4, 0, 0}, drawn},
      {{0, 0, 0}, frame},
      {{256, 200, 100}, frame},
      {{16, 1000, 1000}, frame},
  };
  for (const auto& limited : cases) {
    const SixelLimits& limits = limited.limits;
    SCOPED_TRACE(std::to_string(limits.colourRegisters) + " registers, " +
                 std::to_string(limits.maxWidth_px) + "x" + std::to_string(limits.maxHeight_px));
    const std::string bytes =
        EncodeSixel(frame.View(), pc::kDefaultPalette, p, WholeFrame(p), limits);
    PixelScreen screen(c.terminal, c.cell);
    std::string error;
    std::vector<PixelRect> images;
    ASSERT_TRUE(ApplySixel(bytes, screen, error, &images)) << error;
    // Also holds when the size limits split the picture: the images together must leave no gap or
    // seam.
    EXPECT_EQ(testing::PictureDifference(screen, limited.expected.View(), colours, p,
                                         testing::WholePicture(p)),
              "");
    for (const PixelRect& image : images) {
      if (limits.maxWidth_px > 0) {
        EXPECT_LE(image.width_px, limits.maxWidth_px);
      }
      if (limits.maxHeight_px > 0) {
        EXPECT_LE(image.height_px, limits.maxHeight_px);
      }
    }
    for (const Escape& escape : Escapes(bytes)) {
      if (escape.kind != Escape::Kind::Dcs) continue;
      const auto image = DecodeSixel(escape.body, error);
      ASSERT_TRUE(image) << error;
      // With no register limit, the palette's sixteen colours are still the ceiling.
      EXPECT_LE(image->registersDefined, limits.colourRegisters > 0 ? limits.colourRegisters : 16);
    }
    // Flat areas go as repeats: a few bytes a band and colour.
    if (images.size() == 1) {
      // Without repeats, even one colour at 320 × 200 would take a byte per column in 34 bands,
      // 10,880 bytes. A split picture is exempt, as each image brings its own overhead.
      EXPECT_LT(bytes.size(), 4000U);
    }
  }
}

TEST(SixelEncoder, PicturesInTheSixelRoomBeginNoLaterBandOnTheBottomRow) {
  // xterm scrolls the screen for a band after an image's first that begins on the bottom row.
  const TestFrame frame = testing::PatternFrame(320, 200, 0);
  for (const Case& c : kCases) {
    for (const TerminalSize terminal : {c.terminal, TerminalSize{80, 28}, TerminalSize{90, 25}}) {
      // Placed in the reduced room but drawn on a screen of the terminal's full size, so the
      // bottom row checked below is the real one.
      const PixelPlacement p = PlacePixels(SixelRoom(terminal), c.cell, 320, 200);
      PixelScreen screen(terminal, c.cell);
      std::string error;
      std::vector<PixelRect> images;
      ASSERT_TRUE(
          ApplySixel(EncodeSixel(frame.View(), pc::kDefaultPalette, p, WholeFrame(p), {16, 0, 120}),
                     screen, error, &images))
          << error;
      for (const PixelRect& image : images) {
        // Starts at the second band, since an image's first may begin on the bottom row; a band is
        // 6 pixels high.
        for (int bandTop_px = image.y_px + 6; bandTop_px < image.y_px + image.height_px;
             bandTop_px += 6) {
          // With 30 rows of 20 pixels the bottom row is 29, from pixel 580: a band at 576 is in
          // row 28 and passes, one at 582 is in row 29 and fails.
          EXPECT_LT(bandTop_px / c.cell.height_px, terminal.rows - 1);
        }
      }
    }
  }
}

TEST(SixelEncoder, DrawsNothingWithoutAPlaceOrAChange) {
  const TestFrame frame = testing::PatternFrame(320, 200, 0);
  const PixelPlacement p = PlacePixels({100, 40}, {9, 18}, 320, 200);
  EXPECT_EQ(EncodeSixel(frame.View(), pc::kDefaultPalette, p, {}), "");
  // Column 320 is one past the frame's last, so this change lies wholly outside it.
  EXPECT_EQ(EncodeSixel(frame.View(), pc::kDefaultPalette, p, {320, 0, 10, 10}), "");
  // Here the change is valid and only the placement differs, made from a default cell size instead
  // of 9 × 18.
  EXPECT_EQ(EncodeSixel(frame.View(), pc::kDefaultPalette, PlacePixels({100, 40}, {}, 320, 200),
                        {0, 0, 320, 200}),
            "");
}

}  // namespace
}  // namespace host::terminal
