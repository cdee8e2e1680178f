/*
 * Draws the emulated display into an image of one colour number, 0 to 15, per byte.
 * DrawScreenImage copies the pixels in graphics modes; in text modes it draws the active page's
 * cells with the given glyphs and then the cursor over them. The size is set anew at each call,
 * and in text modes it follows the height of the glyphs. The blink phase is passed in, so drawing
 * keeps no state of its own between calls.
 */
#include "platform/host/screen/screen_image.h"

#include <algorithm>

namespace host::screen {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;

struct CellColours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool underline = false;
};

// The attribute byte on a colour adapter: foreground in the low nibble, background in bits
// 4-6, bit 7 the blink (the power-on setting of the EGA and VGA).
CellColours ColourAttribute(std::uint8_t attribute, BlinkPhase phase) {
  CellColours colours{static_cast<std::uint8_t>(attribute & 0x0F),
                      static_cast<std::uint8_t>((attribute >> 4) & 0x07), false};
  // Blinking off means drawing the character in its own background: 9Eh is colour 14 on 1, and in
  // the off phase the whole cell is 1.
  if ((attribute & kBlinkBit) != 0 && !phase.charactersOn) colours.foreground = colours.background;
  return colours;
}

// The attribute byte on a monochrome display: normal, bright (bit 3), reverse (70h),
// underlined (foreground 1) or nothing at all (00h, 08h); bit 7 the blink.
CellColours MonochromeAttribute(std::uint8_t attribute, BlinkPhase phase) {
  const std::uint8_t bright = (attribute & 0x08) != 0 ? 15 : 7;
  CellColours colours{bright, 0, false};
  // The mask drops the bright and blink bits, so 08h is treated as 00h and F8h as 70h. An
  // attribute such as 09h reaches the default case and is both bright and underlined.
  switch (attribute & 0x77) {
    case 0x00:
      colours.foreground = 0;
      break;
    case 0x70:
      colours = {0, 7, false};
      break;
    default:
      colours.underline = (attribute & 0x07) == 0x01;
      break;
  }
  if ((attribute & kBlinkBit) != 0 && !phase.charactersOn) colours.foreground = colours.background;
  return colours;
}

void DrawGraphics(ScreenImage& image, const pc::Display& display) {
  image.width_px = display.mode.width;
  image.height_px = display.mode.height;
  image.pixels.resize(display.pixels.size());
  std::transform(display.pixels.begin(), display.pixels.end(), image.pixels.begin(),
                 [](std::uint8_t colour) { return static_cast<std::uint8_t>(colour & 0x0F); });
}

void DrawText(ScreenImage& image, const pc::Machine& machine, const CharacterGenerator& glyphs,
              BlinkPhase phase) {
  const pc::VideoMode& mode = machine.display.mode;
  const int cellHeight = glyphs.height_px;
  image.width_px = mode.columns * 8;
  image.height_px = mode.rows * cellHeight;
  image.pixels.resize(static_cast<std::size_t>(image.width_px * image.height_px));
  const std::vector<std::uint8_t> cells = pc::ActivePageCells(machine.memory, machine.display);
  const auto width = static_cast<std::size_t>(image.width_px);
  for (int row = 0; row < mode.rows; ++row) {
    for (int column = 0; column < mode.columns; ++column) {
      // A cell is two bytes, the character and then its attribute: at 80 columns, row 1 starts at
      // byte 160.
      const auto cell = static_cast<std::size_t>((row * mode.columns + column) * 2);
      const std::uint8_t attribute = cells[cell + 1];
      const CellColours colours = mode.monochrome ? MonochromeAttribute(attribute, phase)
                                                  : ColourAttribute(attribute, phase);
      const std::uint8_t* glyph = GlyphRows(glyphs, cells[cell]);
      for (int line = 0; line < cellHeight; ++line) {
        const bool underline = colours.underline && line == cellHeight - 1;
        const std::uint8_t bits = underline ? 0xFF : glyph[line];
        std::uint8_t* out = image.pixels.data() +
                            static_cast<std::size_t>(row * cellHeight + line) * width +
                            static_cast<std::size_t>(column * 8);
        for (int dot = 0; dot < 8; ++dot) {
          out[dot] = (bits & (0x80 >> dot)) != 0 ? colours.foreground : colours.background;
        }
      }
    }
  }
  // The cursor comes last because it overwrites the dots of the cell.
  if (!phase.cursorOn || !pc::CursorVisible(machine.memory, machine.display)) return;
  const pc::CursorPosition cursor = pc::GetCursor(machine.memory);
  const auto lines = CursorLinesOf(pc::CursorShape(machine.memory), cellHeight);
  if (!lines || cursor.row < 0 || cursor.row >= mode.rows || cursor.column < 0 ||
      cursor.column >= mode.columns) {
    return;
  }
  // The cursor is drawn in the foreground colour of the character under it.
  const auto cell = static_cast<std::size_t>((cursor.row * mode.columns + cursor.column) * 2);
  const std::uint8_t attribute = cells[cell + 1];
  // A default phase is passed instead of the current one, so the cursor's colour does not change
  // as the character under it blinks.
  const std::uint8_t colour = mode.monochrome ? MonochromeAttribute(attribute, {}).foreground
                                              : ColourAttribute(attribute, {}).foreground;
  for (int line = lines->first; line <= lines->last; ++line) {
    std::uint8_t* out = image.pixels.data() +
                        static_cast<std::size_t>(cursor.row * cellHeight + line) * width +
                        static_cast<std::size_t>(cursor.column * 8);
    std::fill(out, out + 8, colour);
  }
}

}  // namespace

BlinkPhase BlinkAt(std::int64_t elapsed_ns) {
  // Each blink is on during its even intervals and off during the odd ones, so both start on at
  // time 0.
  return {(elapsed_ns / kCursorBlink_ns) % 2 == 0, (elapsed_ns / kCharacterBlink_ns) % 2 == 0};
}

int TextCellHeight(pc::Adapter adapter, const pc::VideoMode& mode) {
  // A mode with 8-row characters keeps them on every adapter; otherwise the adapter decides.
  if (mode.charHeight == 8) return 8;
  switch (adapter) {
    case pc::Adapter::Vga:
    case pc::Adapter::Mcga:
      return 16;
    case pc::Adapter::Ega:
    case pc::Adapter::Hercules:
    case pc::Adapter::Mda:
      return 14;
    case pc::Adapter::Ega200:
    case pc::Adapter::Cga:
      return 8;
  }
  return 16;
}

std::optional<CursorLines> CursorLinesOf(std::uint16_t shape, int cellHeight) {
  if ((shape & pc::kHiddenCursorBit) != 0) return std::nullopt;
  int first = (shape >> 8) & 0x1F;
  int last = shape & 0x1F;
  if (cellHeight > 8) {
    // The EGA's and VGA's translation of a shape into the taller cell.
    const int bottom = cellHeight - 1;
    // A start below the end wraps: 0702h in a 16-row cell becomes rows 2 to 15. With an end of 0
    // nothing is changed, and the final test finds no cursor.
    if (last < first) {
      if (last != 0) {
        first = last;
        last = bottom;
      }
    } else if (last > 3) {
      if (first + 2 < last) {
        if (first > 2) first = (bottom + 1) / 2;
        // A tall shape is stretched to the bottom: in 16 rows, 0007h becomes 0 to 15 and 0407h
        // becomes 8 to 15.
        last = bottom;
      } else {
        // A thin shape keeps its thickness and moves to the bottom, one row higher in cells of 14
        // rows or more: 0607h becomes 14 to 15, then 13 to 14.
        first = first - last + bottom;
        last = bottom;
        if (bottom > 12) {
          --first;
          --last;
        }
      }
    }
  }
  last = std::min(last, cellHeight - 1);
  // Also reached when the end was cut to the cell: in 8 rows, 0B0Ch becomes 11 to 7, and no cursor
  // is drawn.
  if (first > last) return std::nullopt;
  return CursorLines{first, last};
}

void DrawScreenImage(ScreenImage& image, const pc::Machine& machine,
                     const CharacterGenerator& glyphs, BlinkPhase phase) {
  if (machine.display.mode.graphics) {
    DrawGraphics(image, machine.display);
  } else {
    DrawText(image, machine, glyphs, phase);
  }
}

}  // namespace host::screen
