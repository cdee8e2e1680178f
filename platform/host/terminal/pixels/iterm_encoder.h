// Frames as iTerm2 inline images (iTerm2, WezTerm).
#pragma once

#include <span>
#include <string>

#include "platform/host/terminal/cells/text_cells.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/pc/palette.h"

namespace host::terminal {

// The bytes that redraw the cells of `placement`'s picture holding the frame pixels in
// `changed` (WholeFrame(placement) for everything): a cursor move to the rectangle's
// top-left cell, then OSC 1337;File=inline=1;size=n;width=wpx;height=hpx;
// preserveAspectRatio=0;doNotMoveCursor=1: and the base64 of a PNG of the scaled pixels
// (palette image, the palette's exact colours), ended by ST. Empty when nothing shows or the
// placement is not Usable().
std::string EncodeIterm(const PixelFrame& frame, const pc::Palette& palette,
                        const PixelPlacement& placement, PixelRect changed);
// What an image of an incremental frame costs (ChangedScreenRects weighs it): an image: the cursor
// move, the OSC with its sizes, and a PNG's chunks (signature, IHDR, PLTE, IDAT, IEND) in base64; a
// screen pixel: a bit or two compressed, in base64 (as measured on the maze).
inline constexpr ImageCost kItermImageCost{300, 0.05};
// The same for several cell-aligned rectangles of the picture's screen pixels (as
// ChangedScreenRects gives them): an image for each.
std::string EncodeItermRects(const PixelFrame& frame, const pc::Palette& palette,
                             const PixelPlacement& placement, std::span<const PixelRect> screens);

}  // namespace host::terminal
