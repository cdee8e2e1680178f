// Frames through the kitty graphics protocol (kitty, WezTerm, Ghostty, Konsole).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/host/terminal/cells/text_cells.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/pc/palette.h"

namespace host::terminal {

// How a drawn picture is updated.
enum class KittyUpdate {
  // The picture is a grid of tile images (cell-aligned, about 128 screen pixels each way);
  // a change re-sends the tiles it touches, each replacing its own placement. Every
  // terminal with the protocol draws this.
  Tiles,
  // The picture is one image; a change is written into its frame (a=f with x, y, s, v) and
  // shown with a=a. Needs the protocol's animation part (kitty itself).
  FrameEdit,
};

// What the terminal holds of the picture; one per picture, kept between frames.
struct KittyImage {
  std::uint32_t firstId = 0x4D570001;  // image ids firstId, firstId+1, ... (one a tile)
  KittyUpdate update = KittyUpdate::Tiles;
  // Kept by the encoder: the placement drawn (not Usable() when nothing is on the screen)
  // and how many image ids it uses.
  PixelPlacement shown;
  int imageCount = 0;
};

// The bytes that bring the picture of `frame` under `placement` up to date, where only the
// frame pixels in `changed` differ from the frame drawn last. With nothing drawn yet, or
// drawn under another placement, the old images are deleted and the whole picture sent
// (`changed` is then ignored). Images are sent pre-scaled to the placement's pixel size (the
// terminal shows them at their own size, so without filtering) as palette PNGs (f=100) in
// the palette's exact colours, in base64 chunks of at most 4096 bytes, quietly
// (q=2), placed at their top-left cell after a cursor move without moving the cursor
// (C=1). Empty when nothing changes; when the placement is not Usable() only the deletion of
// what was drawn.
std::string EncodeKitty(const PixelFrame& frame, const pc::Palette& palette,
                        const PixelPlacement& placement, PixelRect changed, KittyImage& image);
// What an image of an incremental frame costs (ChangedScreenRects weighs it): an image: the cursor
// move or the edit's keys, and a PNG's chunks in base64; a screen pixel that did not change:
// next to nothing (transparent in an edit, it compresses away).
inline constexpr ImageCost kKittyImageCost{150, 0.01};
// The same where the frame pixels that differ are shown in several cell-aligned rectangles
// of the picture's screen pixels (as ChangedScreenRects gives them): the tiles meeting any
// of them, each once, or an edit of the frame for each and one a=a. With `shown`, the frame
// the terminal shows, an edit carries the pixels that did not change as transparent and is
// blended over the frame (no X=1), so that they cost next to nothing.
std::string EncodeKittyRects(const PixelFrame& frame, const pc::Palette& palette,
                             const PixelPlacement& placement, std::span<const PixelRect> screens,
                             KittyImage& image, const PixelFrame* shown = nullptr);

// A terminal may drop its images when the screen is cleared (kitty does on ED 2): after a
// clear, DeleteKitty (or a fresh KittyImage) makes the next EncodeKitty send the picture
// whole.

// The bytes that delete the images drawn (a=d, d=I: placements and data) and forget them:
// for mode changes, clears, resizes and the end. Empty when nothing is drawn.
std::string DeleteKitty(KittyImage& image);

}  // namespace host::terminal
