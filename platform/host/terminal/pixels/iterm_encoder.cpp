/*
 * Builds iTerm2 inline images for parts of a frame, one for each rectangle that shows. EncodeIterm
 * turns a change in frame pixels into a single screen rectangle and passes it to EncodeItermRects,
 * which joins the images in one string.
 */
#include "platform/host/terminal/pixels/iterm_encoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/terminal/pixels/image_bytes.h"
#include "platform/host/terminal/talk/escapes.h"

namespace host::terminal {

std::string EncodeIterm(const PixelFrame& frame, const pc::Palette& palette,
                        const PixelPlacement& placement, PixelRect changed) {
  const PixelRect screen = ScreenRectOf(placement, changed);
  return EncodeItermRects(frame, palette, placement, std::span(&screen, 1));
}

std::string EncodeItermRects(const PixelFrame& frame, const pc::Palette& palette,
                             const PixelPlacement& placement, std::span<const PixelRect> screens) {
  std::string out;
  if (!placement.Usable()) return out;
  for (const PixelRect& screen : screens) {
    if (screen.Empty()) continue;
    const std::string png = PalettePng(ScalePixels(frame, placement, screen), screen.width_px,
                                       screen.height_px, palette);
    // Checked before anything is appended, so a picture that fails leaves no trace and the other
    // rectangles still go out.
    if (png.empty()) continue;
    // Base64 makes 4 characters of 3 bytes; a 3000-byte PNG reserves 4000 more, plus 128 for the
    // escape text.
    out.reserve(out.size() + png.size() * 4 / 3 + 128);
    const CellRect cells = CellsOf(placement, screen);
    AppendCursorTo(out, cells.column, cells.row);
    out += kItermImage;
    AppendNumber(out, static_cast<long long>(png.size()));
    out += ";width=";
    AppendNumber(out, screen.width_px);
    out += "px;height=";
    AppendNumber(out, screen.height_px);
    out += "px;preserveAspectRatio=0;doNotMoveCursor=1:";
    AppendBase64(out, png);
    out += kStringEnd;
  }
  return out;
}

}  // namespace host::terminal
