/*
 * Feeds the bytes from EncodeKitty and DeleteKitty to a KittyTerminal, paints what it then holds
 * and compares that with the source frame. A KittyImage carries the encoder's state from one call
 * to the next, so each call must get the same image and its bytes must be applied in order, or
 * image and terminal no longer agree. The tests cover a first full send, small changes on top of
 * it, and a new placement followed by deletion, each for both Tiles and FrameEdit.
 */
#include "platform/host/terminal/pixels/kitty_encoder.h"

#include <gtest/gtest.h>

#include "tests/terminal/graphics_screen.h"

namespace host::terminal {
namespace {

using testing::KittyTerminal;
using testing::PixelScreen;
using testing::TestFrame;

using Case = testing::PlacementCase;
constexpr auto& kCases = testing::kPlacementCases;

// The terminal's screen after `bytes`, checked against the picture of `frame`.
void ExpectShows(KittyTerminal& terminal, const std::string& bytes, const Case& c,
                 const PixelPlacement& p, const TestFrame& frame) {
  // A failed ASSERT returns only from this helper; the calling test still runs its own checks
  // afterwards.
  std::string error;
  ASSERT_TRUE(terminal.Apply(bytes, error)) << error;
  // A fresh screen painted from all the terminal holds, so leftovers of earlier updates show up as
  // differences.
  PixelScreen screen(c.terminal, c.cell);
  terminal.Paint(screen);
  EXPECT_EQ(testing::PictureDifference(screen, frame.View(), pc::kDefaultPalette, p,
                                       testing::WholePicture(p)),
            "");
  // The comparison above looks only inside the picture; this one catches pixels painted beyond it.
  EXPECT_EQ(testing::PaintedArea(screen), testing::OnScreen(p, testing::WholePicture(p)));
}

TEST(KittyEncoder, SendsTheWholeScaledPictureInExactColours) {
  for (const KittyUpdate update : {KittyUpdate::Tiles, KittyUpdate::FrameEdit}) {
    for (const Case& c : kCases) {
      const PixelPlacement p = PlacePixels(c.terminal, c.cell, c.frameWidth_px, c.frameHeight_px);
      SCOPED_TRACE(std::to_string(p.width_px) + (update == KittyUpdate::Tiles ? " tiles" : ""));
      const TestFrame frame = testing::PatternFrame(c.frameWidth_px, c.frameHeight_px, 1);
      KittyImage image;
      image.firstId = 77;
      image.update = update;
      KittyTerminal terminal;
      ExpectShows(terminal, EncodeKitty(frame.View(), pc::kDefaultPalette, p, WholeFrame(p), image),
                  c, p, frame);
      EXPECT_EQ(image.shown, p);
      EXPECT_EQ(static_cast<int>(terminal.images.size()), image.imageCount);
      EXPECT_EQ(terminal.images.begin()->first, 77U);
      if (update == KittyUpdate::FrameEdit) {
        // An edit addresses one root frame, so this mode must not split the picture into several
        // images.
        EXPECT_EQ(image.imageCount, 1);
      }
      // Nothing changed: nothing to send.
      EXPECT_EQ(EncodeKitty(frame.View(), pc::kDefaultPalette, p, {}, image), "");
    }
  }
}

TEST(KittyEncoder, UpdatesOnlyWhatAChangeTouches) {
  const PixelRect changes[] = {
      {0, 0, 1, 1}, {319, 199, 1, 1}, {100, 50, 17, 9}, {0, 120, 320, 1}, {200, 0, 3, 200},
  };
  for (const KittyUpdate update : {KittyUpdate::Tiles, KittyUpdate::FrameEdit}) {
    for (const Case& c : kCases) {
      // The changes are in 320×200 coordinates, {319, 199} being the last pixel, so frames of
      // another width are left out.
      if (c.frameWidth_px != 320) continue;
      const PixelPlacement p = PlacePixels(c.terminal, c.cell, 320, 200);
      TestFrame frame = testing::PatternFrame(320, 200, 2);
      KittyImage image;
      image.update = update;
      KittyTerminal terminal;
      const std::string full =
          EncodeKitty(frame.View(), pc::kDefaultPalette, p, WholeFrame(p), image);
      std::string error;
      ASSERT_TRUE(terminal.Apply(full, error)) << error;
      // The terminal's own count is not reset between changes, so this runs along with it; the
      // first edit must find 1, which means the full send adds none.
      int animationCalls = 0;
      // Each change over the frame before it.
      for (const PixelRect& changed : changes) {
        SCOPED_TRACE(std::to_string(p.width_px) + " wide, change at " +
                     std::to_string(changed.x_px) + "," + std::to_string(changed.y_px) +
                     (update == KittyUpdate::Tiles ? " in tiles" : ""));
        for (int y = changed.y_px; y < changed.y_px + changed.height_px; ++y) {
          for (int x = changed.x_px; x < changed.x_px + changed.width_px; ++x) {
            // Adding 7 modulo 16 gives every touched pixel another colour within the 16, for
            // example 12 becomes 3.
            frame.At(x, y) = static_cast<std::uint8_t>((frame.At(x, y) + 7) % 16);
          }
        }
        // Copied before the new bytes are applied, to compare the untouched tiles with later.
        const auto imagesBefore = terminal.images;
        // Emptied so that the size checked below counts this change's edits alone.
        terminal.frameEdits.clear();
        const std::string bytes = EncodeKitty(frame.View(), pc::kDefaultPalette, p, changed, image);
        ExpectShows(terminal, bytes, c, p, frame);
        const PixelRect screen = ScreenRectOf(p, changed);
        if (screen.Empty()) {
          // Downscaled, the change is not shown.
          EXPECT_EQ(bytes, "");
        } else if (update == KittyUpdate::FrameEdit) {
          // One edit of the root frame: just the screen pixels of the change.
          ASSERT_EQ(terminal.frameEdits.size(), 1U);
          const PixelRect edit = terminal.frameEdits[0];
          // Edits follow the exact pixel spans, not whole cells: in a picture 640 wide, columns
          // 100 to 116 give x 200 to 234, where cells 10 wide would reach 240.
          EXPECT_EQ(edit.x_px, ColumnSpan(p, changed.x_px).begin_px);
          EXPECT_EQ(edit.y_px, RowSpan(p, changed.y_px).begin_px);
          EXPECT_EQ(edit.x_px + edit.width_px,
                    ColumnSpan(p, changed.x_px + changed.width_px - 1).end_px);
          EXPECT_EQ(edit.y_px + edit.height_px,
                    RowSpan(p, changed.y_px + changed.height_px - 1).end_px);
          EXPECT_EQ(terminal.animationCalls, ++animationCalls);
        } else {
          // Only tiles meeting the change's cells were sent again.
          for (const auto& [id, tile] : terminal.images) {
            const auto placement = terminal.placements.at({id, 1});
            // Placements count cells from the terminal's corner, while `screen` counts pixels from
            // the picture's. With cells 9 wide and origin column 10, column 12 gives x 18.
            const int x = placement.column * c.cell.width_px - p.originColumn * c.cell.width_px;
            const int y = placement.row * c.cell.height_px - p.originRow * c.cell.height_px;
            // Both rectangles exclude their far edges, so a tile that merely touches the change
            // does not meet it.
            const bool meets =
                x < screen.x_px + screen.width_px && screen.x_px < x + tile.width_px &&
                y < screen.y_px + screen.height_px && screen.y_px < y + tile.height_px;
            if (!meets) {
              EXPECT_EQ(tile.rgb, imagesBefore.at(id).rgb) << "tile " << id;
            }
          }
        }
        if (update == KittyUpdate::FrameEdit && changed.width_px * changed.height_px == 1) {
          // A single pixel must cost under a quarter of the full send; an empty update passes too.
          EXPECT_LT(bytes.size() * 4, full.size());
        }
      }
    }
  }
}

TEST(KittyEncoder, StartsAgainUnderANewPlacementAndDeletesWhatItDrew) {
  const TestFrame frame = testing::PatternFrame(320, 200, 3);
  for (const KittyUpdate update : {KittyUpdate::Tiles, KittyUpdate::FrameEdit}) {
    KittyImage image;
    image.update = update;
    KittyTerminal terminal;
    std::string error;
    const PixelPlacement large = PlacePixels({100, 40}, {9, 18}, 320, 200);
    ASSERT_TRUE(terminal.Apply(
        EncodeKitty(frame.View(), pc::kDefaultPalette, large, WholeFrame(large), image), error))
        << error;
    // A resize: the old images go, the picture is sent whole whatever the change says.
    const Case small{{40, 16}, {9, 18}, 320, 200};
    const PixelPlacement p = PlacePixels(small.terminal, small.cell, 320, 200);
    ExpectShows(terminal, EncodeKitty(frame.View(), pc::kDefaultPalette, p, {0, 0, 1, 1}, image),
                small, p, frame);
    // An image surviving from the large placement would make the terminal hold more than the
    // encoder counts.
    EXPECT_EQ(static_cast<int>(terminal.images.size()), image.imageCount);
    // The end: nothing left.
    ASSERT_TRUE(terminal.Apply(DeleteKitty(image), error)) << error;
    EXPECT_TRUE(terminal.images.empty());
    EXPECT_TRUE(terminal.placements.empty());
    // The first deletion also clears the encoder's record, so a second has nothing to send.
    EXPECT_EQ(DeleteKitty(image), "");
    // No room to draw: what was drawn is deleted.
    ASSERT_TRUE(terminal.Apply(
        EncodeKitty(frame.View(), pc::kDefaultPalette, p, WholeFrame(p), image), error))
        << error;
    // An empty cell size gives an unusable placement.
    ASSERT_TRUE(terminal.Apply(EncodeKitty(frame.View(), pc::kDefaultPalette,
                                           PlacePixels({40, 16}, {}, 320, 200), {}, image),
                               error))
        << error;
    EXPECT_TRUE(terminal.images.empty());
  }
}

}  // namespace
}  // namespace host::terminal
