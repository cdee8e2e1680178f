// An incremental frame as several small images: which cells ChangedScreenRects picks, and
// that the sixel, kitty and iTerm2 bytes of several rectangles still bring the terminal's
// screen to the new frame exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/terminal/pixels/iterm_encoder.h"
#include "platform/host/terminal/pixels/kitty_encoder.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/host/terminal/pixels/sixel_encoder.h"
#include "tests/terminal/graphics_screen.h"
#include "tests/terminal/sixel_decoder.h"

namespace host::terminal {
namespace {

using testing::PixelScreen;
using testing::TestFrame;

// With the cell size below, the terminal is 100 × 8 = 800 pixels wide and 30 × 17 = 510 high.
constexpr TerminalSize kTerminal{100, 30};
// The two sides differ, so a mix-up of width and height gives the wrong multiples in the alignment
// checks.
constexpr CellSize kCell{8, 17};

// A frame with pixels changed at each of `points` (x, y).
TestFrame Changed(const TestFrame& before, const std::vector<std::pair<int, int>>& points) {
  // Works on a copy, so the caller still has the old frame to compare with. Adding 5 modulo 16
  // turns a colour index of 0-15 into another in the same range, 14 into 3 for instance, so a
  // point listed once is sure to differ.
  TestFrame after = before;
  for (const auto& [x, y] : points)
    after.At(x, y) = static_cast<std::uint8_t>((after.At(x, y) + 5) % 16);
  return after;
}

// A walk of `steps` pixels from (x, y), right and down in turn, as the maze grows.
std::vector<std::pair<int, int>> Walk(int x, int y, int steps) {
  std::vector<std::pair<int, int>> points;
  // Three steps right, then three down, and so on. No point comes twice, as every step raises x or
  // y. Nothing clips the walk to the frame, so the start and length must keep it inside: 40 points
  // from (270, 150) end at (291, 168), within 320 × 200.
  for (int i = 0; i < steps; ++i) {
    points.emplace_back(x, y);
    (i / 3) % 2 == 0 ? ++x : ++y;
  }
  return points;
}

bool Covers(const std::vector<PixelRect>& rects, int x, int y) {
  // The right and bottom edges are exclusive: a rectangle at x 8, 8 wide, holds 8 to 15 but not
  // 16. An empty list covers nothing.
  return std::any_of(rects.begin(), rects.end(), [&](const PixelRect& r) {
    return x >= r.x_px && x < r.x_px + r.width_px && y >= r.y_px && y < r.y_px + r.height_px;
  });
}

// Each row changes its points in a copy of one frame, asks for the rectangles of the difference,
// and checks their number, their cover of the changes and their place on the cell grid.
TEST(ChangedScreenRects, ChangesFarApartAsImagesOfTheirOwnCellsAndNearOnesAsOne) {
  const PixelPlacement p = PlacePixels(SixelRoom(kTerminal), kCell, 320, 200);
  const TestFrame before = testing::PatternFrame(320, 200, 0);
  struct Row {
    const char* what;
    std::vector<std::pair<int, int>> points;
    // Both bounds are inclusive. Equal ones fix the number exactly; the walks get a span, because
    // how their cells are grouped may vary.
    std::size_t fewest;  // images
    std::size_t most;
  };
  const Row rows[] = {
      {"nothing", {}, 0, 0},
      {"one pixel", {{100, 100}}, 1, 1},
      {"two corners", {{0, 0}, {319, 199}}, 2, 2},
      {"neighbouring cells", {{10, 10}, {14, 10}}, 1, 1},
      {"a walk in each corner and one in the middle",
       [] {
         auto points = Walk(5, 5, 40);
         for (const auto& point : Walk(270, 150, 40))
           points.push_back(point);
         for (const auto& point : Walk(150, 90, 20))
           points.push_back(point);
         return points;
       }(),
       3, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const TestFrame after = Changed(before, row.points);
    // The rectangles come from comparing the two frames; the list of points is not passed. With no
    // points the frames are equal and the result must be empty.
    const std::vector<PixelRect> rects =
        ChangedScreenRects(before.pixels, after.pixels, p, kSixelImageCost);
    EXPECT_GE(rects.size(), row.fewest);
    EXPECT_LE(rects.size(), row.most);
    // Every screen pixel of every change is in one, and each is cell-aligned.
    for (const auto& [x, y] : row.points) {
      // The points are in frame pixels and the rectangles in screen pixels, so each point is
      // converted first. Its top left and bottom right screen pixels are then looked up, the
      // latter at size minus 1 because the edges are exclusive.
      const PixelRect shown = ScreenRectOf(p, {x, y, 1, 1});
      EXPECT_TRUE(Covers(rects, shown.x_px, shown.y_px) &&
                  Covers(rects, shown.x_px + shown.width_px - 1, shown.y_px + shown.height_px - 1))
          << x << "," << y;
    }
    for (const PixelRect& rect : rects) {
      EXPECT_EQ(rect.x_px % kCell.width_px, 0);
      EXPECT_EQ(rect.y_px % kCell.height_px, 0);
    }
  }
  // A lone pixel's image is its cells, as for one rectangle.
  const TestFrame one = Changed(before, {{100, 100}});
  // Comparing whole vectors also fixes the number of rectangles at one.
  EXPECT_EQ(ChangedScreenRects(before.pixels, one.pixels, p, kSixelImageCost),
            std::vector<PixelRect>{ScreenRectOf(p, {100, 100, 1, 1})});
}

// Each protocol: the whole picture, then the changes of three walks far apart as several
// images; the screen is the new frame, and fewer bytes go than for the box around them all.
TEST(ChangedScreenRects, SeveralImagesBringEveryProtocolsScreenToTheNewFrame) {
  const TestFrame before = testing::PatternFrame(320, 200, 3);
  auto points = Walk(5, 5, 30);
  for (const auto& point : Walk(270, 150, 30))
    points.push_back(point);
  for (const auto& point : Walk(20, 170, 20))
    points.push_back(point);
  const TestFrame after = Changed(before, points);
  // The box around all of them, as one image would carry them.
  int left = 320, top = 200, right = 0, bottom = 0;
  // Left and top start at the frame's size and right and bottom at 0, so the first point replaces
  // all four. The 1 added makes right and bottom exclusive.
  for (const auto& [x, y] : points) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
  }
  // In frame pixels, unlike the rectangles below. The walks reach from (5, 5) to x 285 and y 179,
  // which gives 281 × 175 at (5, 5).
  const PixelRect box{left, top, right - left, bottom - top};

  {
    SCOPED_TRACE("sixel");
    const PixelPlacement p = PlacePixels(SixelRoom(kTerminal), kCell, 320, 200);
    const auto rects = ChangedScreenRects(before.pixels, after.pixels, p, kSixelImageCost);
    EXPECT_GE(rects.size(), 3U);
    PixelScreen screen(kTerminal, kCell);
    std::string error;
    // The old picture has to be on the screen first, since the update carries only the changed
    // rectangles. A failure here ends the whole test, the other protocols included.
    ASSERT_TRUE(testing::ApplySixel(
        EncodeSixel(before.View(), pc::kDefaultPalette, p, WholeFrame(p)), screen, error))
        << error;
    const std::string update = EncodeSixelRects(after.View(), pc::kDefaultPalette, p, rects);
    std::vector<PixelRect> images;
    ASSERT_TRUE(testing::ApplySixel(update, screen, error, &images)) << error;
    EXPECT_EQ(images.size(), rects.size());
    // Sixel gives colours in percent, so the screen is compared with a palette taken through the
    // same rounding. A level of 170 becomes (17000 + 127) / 255 = 67 percent, and then the level
    // of 67 percent.
    pc::Palette levels = pc::kDefaultPalette;
    for (pc::Rgb& colour : levels) {
      for (std::uint8_t* level : {&colour.red, &colour.green, &colour.blue}) {
        *level = static_cast<std::uint8_t>(testing::LevelOfPercent((*level * 100 + 127) / 255));
      }
    }
    EXPECT_EQ(testing::PictureDifference(screen, after.View(), levels, p, testing::WholePicture(p)),
              "");
    EXPECT_LT(update.size() * 2, EncodeSixel(after.View(), pc::kDefaultPalette, p, box).size());

    // Over the frame the terminal shows: only the pixels that changed are painted, the rest
    // left as they are, for fewer bytes still.
    const PixelFrame shown = before.View();
    const std::string over =
        EncodeSixelRects(after.View(), pc::kDefaultPalette, p, rects, {}, &shown);
    // A second screen with the old picture: the first already shows the new frame and would hide
    // pixels that this update leaves out.
    PixelScreen again(kTerminal, kCell);
    ASSERT_TRUE(testing::ApplySixel(
        EncodeSixel(before.View(), pc::kDefaultPalette, p, WholeFrame(p)), again, error))
        << error;
    ASSERT_TRUE(testing::ApplySixel(over, again, error)) << error;
    EXPECT_EQ(testing::PictureDifference(again, after.View(), levels, p, testing::WholePicture(p)),
              "");
    // This screen starts without the old picture, so whatever is no longer unpainted was painted
    // by the update itself.
    PixelScreen alone(kTerminal, kCell);
    ASSERT_TRUE(testing::ApplySixel(over, alone, error)) << error;
    std::size_t painted = 0;
    std::size_t changedScreenPixels = 0;
    for (const pc::Rgb& pixel : alone.pixels)
      painted += pixel == testing::kUnpainted ? 0U : 1U;
    for (int y = 0; y < p.height_px; ++y) {
      for (int x = 0; x < p.width_px; ++x) {
        // Goes back from each screen pixel to the frame pixel it shows, because one frame pixel
        // may fill several on the screen and the number of points would not do.
        const int column = FrameColumnAt(p, x);
        const int row = FrameRowAt(p, y);
        changedScreenPixels += before.pixels[static_cast<std::size_t>(row * 320 + column)] !=
                                       after.pixels[static_cast<std::size_t>(row * 320 + column)]
                                   ? 1U
                                   : 0U;
      }
    }
    // Equality catches both errors: a larger count means unchanged pixels were sent, a smaller one
    // that changes were missed.
    EXPECT_EQ(painted, changedScreenPixels);
    EXPECT_LT(over.size(), update.size());
  }
  {
    SCOPED_TRACE("iTerm2");
    const PixelPlacement p = PlacePixels(kTerminal, kCell, 320, 200);
    const auto rects = ChangedScreenRects(before.pixels, after.pixels, p, kItermImageCost);
    EXPECT_GE(rects.size(), 2U);
    PixelScreen screen(kTerminal, kCell);
    std::string error;
    ASSERT_TRUE(testing::ApplyIterm(
        EncodeIterm(before.View(), pc::kDefaultPalette, p, WholeFrame(p)), screen, error))
        << error;
    const std::string update = EncodeItermRects(after.View(), pc::kDefaultPalette, p, rects);
    ASSERT_TRUE(testing::ApplyIterm(update, screen, error)) << error;
    // Compared with the palette as it is, without sixel's rounding to percent.
    EXPECT_EQ(testing::PictureDifference(screen, after.View(), pc::kDefaultPalette, p,
                                         testing::WholePicture(p)),
              "");
    EXPECT_LT(update.size(), EncodeIterm(after.View(), pc::kDefaultPalette, p, box).size());
  }
  for (const KittyUpdate update : {KittyUpdate::Tiles, KittyUpdate::FrameEdit}) {
    SCOPED_TRACE(update == KittyUpdate::Tiles ? "kitty tiles" : "kitty frame edits");
    const PixelPlacement p = PlacePixels(kTerminal, kCell, 320, 200);
    const auto rects = ChangedScreenRects(before.pixels, after.pixels, p, kKittyImageCost);
    KittyImage image;
    image.update = update;
    testing::KittyTerminal terminal;
    std::string error;
    ASSERT_TRUE(terminal.Apply(
        EncodeKitty(before.View(), pc::kDefaultPalette, p, WholeFrame(p), image), error))
        << error;
    // Taken after the whole picture and before the update, so that the check at the end counts the
    // update's calls alone.
    const int calls = terminal.animationCalls;
    // The copies are made before the update is encoded, so all three encodings start from the same
    // state, that of the old picture sent whole.
    KittyImage boxed = image;
    KittyImage blended = image;
    // Holds the old picture too, as the update goes to the other terminal only.
    testing::KittyTerminal blending = terminal;
    const std::string bytes = EncodeKittyRects(after.View(), pc::kDefaultPalette, p, rects, image);
    ASSERT_TRUE(terminal.Apply(bytes, error)) << error;
    PixelScreen screen(kTerminal, kCell);
    terminal.Paint(screen);
    EXPECT_EQ(testing::PictureDifference(screen, after.View(), pc::kDefaultPalette, p,
                                         testing::WholePicture(p)),
              "");
    // Over the frame the terminal shows: the frame's edits blend the changed pixels over it,
    // the others transparent.
    const PixelFrame shown = before.View();
    const std::string over =
        EncodeKittyRects(after.View(), pc::kDefaultPalette, p, rects, blended, &shown);
    ASSERT_TRUE(blending.Apply(over, error)) << error;
    PixelScreen blendedScreen(kTerminal, kCell);
    blending.Paint(blendedScreen);
    EXPECT_EQ(testing::PictureDifference(blendedScreen, after.View(), pc::kDefaultPalette, p,
                                         testing::WholePicture(p)),
              "");
    // In kitty's frame edits X=1 asks for pixels to be replaced instead of blended, which would
    // let the transparent ones wipe out the old picture.
    if (update == KittyUpdate::FrameEdit) {
      EXPECT_EQ(over.find("X=1"), std::string::npos) << "blended, not overwritten";
      EXPECT_LT(over.size(), bytes.size());
    }
    if (update == KittyUpdate::FrameEdit) {
      // One edit for each rectangle, so the whole picture sent first must not have counted as an
      // edit.
      EXPECT_EQ(terminal.frameEdits.size(), rects.size());
      EXPECT_EQ(terminal.animationCalls, calls + 1) << "one a=a for all the edits";
    }
    // The box's bytes are only measured, not applied to a terminal.
    EXPECT_LT(bytes.size(), EncodeKitty(after.View(), pc::kDefaultPalette, p, box, boxed).size());
  }
}

}  // namespace
}  // namespace host::terminal
