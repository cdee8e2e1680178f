// Making the terminal's frames: what the terminal shows, and the bytes that bring it up to
// the machine's screen, in real pixels (kitty graphics, sixel, iTerm2 images: only the
// rectangle that changed) or in cells (only the rows that changed). Pure state and bytes:
// nothing here writes to the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/options.h"
#include "platform/host/terminal/cells/cell_encoder.h"
#include "platform/host/terminal/cells/cell_grid.h"
#include "platform/host/terminal/cells/layout.h"
#include "platform/host/terminal/cells/screen_picture.h"
#include "platform/host/terminal/pixels/kitty_encoder.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/host/terminal/pixels/sixel_encoder.h"
#include "platform/host/terminal/talk/terminal_queries.h"
#include "platform/pc/machine.h"

namespace host::terminal {

// A graphics mode's frame in real pixels: where it is and the pixels it shows.
struct PlacedPixelFrame {
  PixelPlacement placement{};
  std::vector<std::uint8_t> pixels;
};

// What a frame shows, kept with it until it is all out.
struct FrameShows {
  bool incremental = false;   // drawn over the frame before, not from a cleared screen
  bool notice = false;        // the notice that the terminal is too small
  bool realPixels = false;    // a frame in real pixels (FrameMaker::pixelsMade)
  std::uint64_t changes = 0;  // the display's change count it shows
  // An incremental frame in real pixels: the frame pixels that changed, and its bytes.
  std::uint64_t changedPixels = 0;
  std::uint64_t pixelBytes = 0;
};

struct FrameMaker {
  PixelProtocol protocol = PixelProtocol::Cells;  // how graphics modes are drawn (never Auto)
  SixelLimits sixel{};                            // what the terminal said of its sixel images
  // Each changed rectangle painted whole: the terminal cannot be trusted with transparent
  // pixels (TerminalQuirks::opaqueFrames).
  bool opaqueFrames = false;
  CellEncoderStyle style{};
  CellPictureSettings cellSettings{};  // graphics modes in cells (the colours follow `style`)
  // What the terminal shows. Unknown at the start, after a resize and after a cut frame:
  // the next frame then draws everything.
  bool screenKnown = false;
  bool noticeShown = false;
  Layout layout{};
  CellGrid shown{};
  std::uint64_t shownChanges = 0;  // the display's change count when it was drawn
  CellPictureCache cellCache{};    // the frame in cells last made, drawn or not
  // Real pixels: whether the terminal shows them (when screenKnown), what it shows, the
  // frame last made, and the kitty images behind it.
  bool pixelsShown = false;
  PlacedPixelFrame pixelsDrawn{};
  PlacedPixelFrame pixelsMade{};
  KittyImage kitty{};
};

// Sets the maker up for a terminal that draws graphics modes as `pixels` (never Auto) or in
// cells of `cells`, as it answered and with its quirks, in a font of `glyphs`.
void StartFrameMaker(FrameMaker& maker, PixelProtocol protocol, CellStyle cells,
                     const TerminalAnswers& answers, const TerminalQuirks& quirks,
                     FontGlyphs glyphs);
// What takes the maker's picture off the screen however the run ends (TtySession's
// SetPictureErase): empty for a picture in cells.
std::string_view PictureErase(const FrameMaker& maker);

struct MadeFrame {
  std::string bytes;  // empty when the changes do not change the look
  FrameShows shows{};
};

// Whether the terminal shows the machine's screen as it is, for a cell of `cell`: a picture
// in real pixels is drawn again when the cell size it was made for has changed.
bool Unchanged(const FrameMaker& maker, const pc::Machine& machine, CellSize cell);
// The bytes that bring the terminal `size` cells large (cells of `cell`) up to the machine's
// screen, against what it shows.
MadeFrame MakeFrame(FrameMaker& maker, const pc::Machine& machine, TerminalSize size,
                    CellSize cell);
// The frame is all out: the terminal shows it.
void FrameShown(FrameMaker& maker, const FrameShows& shows);

}  // namespace host::terminal
