// Turns cell grids into the escape sequences that put them on the terminal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/terminal/cells/cell_grid.h"
#include "platform/host/terminal/cells/terminal_size.h"
#include "platform/host/terminal/talk/escapes.h"
#include "platform/pc/palette.h"

namespace host::terminal {

enum class ColourMode {
  Ansi16,     // SGR 30-37/90-97 and 40-47/100-107; the terminal's own palette
  TrueColour  // SGR 38;2 and 48;2 with the palette's exact colours
};

// 24-bit colour when COLORTERM says "truecolor" or "24bit" (nullptr: not set), else 16.
ColourMode ColourModeFromColorterm(const char* colorterm);

struct CellEncoderStyle {
  ColourMode colourMode = ColourMode::Ansi16;
  pc::Palette palette = pc::kDefaultPalette;  // used in TrueColour
  // The terminal takes no UTF-8 (the locale's character set is another): every glyph beyond
  // ASCII goes as an ASCII one (AsciiStandIn).
  bool asciiOnly = false;
};

// What stands for a glyph beyond ASCII on a terminal that takes no UTF-8: lines and corners
// as - | +, blocks and shades as #, anything else as ?.
char AsciiStandIn(char32_t glyph);

// The bytes that change the screen from `previous` (the grid drawn last time at the same
// origin) to `next`, with next's top-left cell at originColumn, originRow (0-based). Only
// cells that look different are written, with the shortest cursor moves and an SGR only
// where the colours change; the frame is wrapped in synchronized output. With no previous
// grid, or one of another size, the screen is cleared and every cell drawn. Empty when
// nothing changes. Each frame assumes nothing of the cursor or colours left by the last.
std::string EncodeCellFrame(const CellGrid* previous, const CellGrid& next, int originColumn,
                            int originRow, const CellEncoderStyle& style);

// EncodeCellFrame from a `previous` of the same size, looking only at the rows flagged in
// `changedRows` (one flag a row of cells; a missing flag counts as set): the caller knows
// the others are as they were.
std::string EncodeChangedCellRows(const CellGrid& previous, const CellGrid& next,
                                  std::span<const std::uint8_t> changedRows, int originColumn,
                                  int originRow, const CellEncoderStyle& style);

inline constexpr std::string_view kTooSmallMessage = "Terminal too small";

// Clears the screen and shows `message` centred on the middle row, cut to the width.
std::string EncodeNotice(TerminalSize terminal, std::string_view message = kTooSmallMessage);

}  // namespace host::terminal
