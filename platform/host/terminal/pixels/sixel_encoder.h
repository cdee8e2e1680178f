// Frames as sixel images (DEC's sixel graphics, as xterm -ti vt340, foot, mlterm and WezTerm
// draw them).
#pragma once

#include <span>
#include <string>

#include "platform/host/terminal/cells/text_cells.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/pc/palette.h"

namespace host::terminal {

// The room to place a sixel picture in (PlacePixels): all but the bottom row. xterm scrolls
// the screen when any band of an image but its first begins on the bottom row, whatever the
// modes, so a sixel picture cannot use that row whole.
TerminalSize SixelRoom(TerminalSize terminal);

// What the terminal can take (its answers to XTSMGRAPHICS); 0 where unknown.
struct SixelLimits {
  int colourRegisters = 0;  // 0: 16, what a VT340 has and all an EGA palette needs
  int maxWidth_px = 0;      // the largest image; 0: no limit known
  int maxHeight_px = 0;
};

// The bytes that redraw the cells of `placement`'s picture holding the frame pixels in
// `changed` (WholeFrame(placement) for everything): for each image, a cursor move to its
// top-left cell, then DCS 0;1;0 q "1;1;w;h, the colours it uses as #n;2;r;g;b in percent
// (the nearest), the bands of six rows with run lengths (!n), ST. The pixels come scaled
// (the terminal cannot scale a sixel): every screen pixel of the rectangle is drawn. Images
// larger than the limits are cut into cell-aligned pieces; with fewer registers than colours
// the rarer colours are drawn in the nearest kept one. The cursor is kept to the right of
// the images (private mode 8452, set before them and reset after) and no image ends in a
// graphics new line, so that an image reaching the last row of the room never scrolls the
// screen; the cursor is left at an unspecified place. Empty when nothing shows or
// the placement is not Usable().
std::string EncodeSixel(const PixelFrame& frame, const pc::Palette& palette,
                        const PixelPlacement& placement, PixelRect changed,
                        const SixelLimits& limits = {});
// What an image of an incremental frame costs (ChangedScreenRects weighs it): an image: the cursor
// move, DCS and its raster size, the colours it defines (about three, of 13 bytes each), ST; a
// screen pixel that did not change: next to nothing (skipped, a run of empty sixels for each
// colour and band). On the maze one image around a frame's changes costs about what several
// would, but changes far apart go apart.
inline constexpr ImageCost kSixelImageCost{70, 0.02};
// The same for several cell-aligned rectangles of the picture's screen pixels (as
// ChangedScreenRects gives them): the images of each in turn. With `shown`, the frame the
// terminal shows under the same placement, an image paints only the pixels that differ from
// it and leaves the others as they are (its background is transparent), and a piece with
// none is not sent.
std::string EncodeSixelRects(const PixelFrame& frame, const pc::Palette& palette,
                             const PixelPlacement& placement, std::span<const PixelRect> screens,
                             const SixelLimits& limits = {}, const PixelFrame* shown = nullptr);

}  // namespace host::terminal
