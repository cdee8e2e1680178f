// The virtual screen as the adapter puts it out, one colour index (0-15) a dot: a graphics
// mode at its pixels, a text mode at its character cells drawn by the character generator, with the
// cursor and blinking characters as the hardware shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/screen/character_generator.h"
#include "platform/host/screen/refresh.h"
#include "platform/pc/machine.h"

namespace host::screen {

// The cursor is on for 16 frames of the display, then off for 16; characters with the
// blink attribute twice as slowly.
inline constexpr std::int64_t kCursorBlink_ns = 16 * kRefresh_ns;
inline constexpr std::int64_t kCharacterBlink_ns = 32 * kRefresh_ns;

struct BlinkPhase {
  bool cursorOn = true;
  bool charactersOn = true;
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};
// The phase at a time since the display started.
BlinkPhase BlinkAt(std::int64_t elapsed_ns);

// The scan lines of a character cell of a text mode on the adapter: 16 on a VGA or MCGA,
// 14 on an EGA and a monochrome adapter, 8 on a CGA and an EGA with a 200-line display,
// and 8 in the modes of 43 and 50 lines.
int TextCellHeight(pc::Adapter adapter, const pc::VideoMode& mode);

struct CursorLines {
  int first = 0;
  int last = 0;
};
// The scan lines the cursor covers in a cell of cellHeight lines, from the BIOS's cursor
// shape (start line in the high byte, end line in the low byte); nullopt when hidden.
// Shapes given for the CGA's 8-line cell are moved into a taller cell as the EGA's and
// VGA's BIOS do (0607h, the underline, becomes lines 11-12 of 14 and 13-14 of 16).
std::optional<CursorLines> CursorLinesOf(std::uint16_t shape, int cellHeight);

struct ScreenImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> pixels;  // colour indices, row by row
};

// Draws the machine's screen. A text mode takes its cell height from the generator.
void DrawScreenImage(ScreenImage& image, const pc::Machine& machine,
                     const CharacterGenerator& glyphs, BlinkPhase phase);

}  // namespace host::screen
