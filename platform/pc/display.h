// The display adapter: which BIOS video modes it can show, the mode in use, the text
// buffer in memory at B800h (B000h monochrome) with its pages, and a pixel store for the
// graphics modes. The INT 10h services the platform needs are plain functions here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc/adapters.h"
#include "platform/pc/memory.h"

namespace pc {

inline constexpr std::uint8_t kTextFillAttribute = 0x07;
inline constexpr std::uint16_t kHiddenCursorBit = 0x2000;  // start line bit 5

struct VideoMode {
  std::uint8_t bios = kMode80x25;
  bool graphics = false;
  bool monochrome = false;
  int columns = 80;  // text grid
  int rows = 25;
  int width = 0;  // pixels, graphics only
  int height = 0;
  int charHeight = 16;  // scan lines of a character cell
  std::uint16_t segment = kColourTextSegment;
  std::uint16_t pageBytes = 0x1000;
};

struct Display {
  Adapter adapter = Adapter::Vga;
  VideoMode mode{};
  std::vector<std::uint8_t> pixels;  // graphics modes: one byte a pixel, row by row
  std::uint64_t changes = 0;         // bumped on every change a frontend may want to redraw
};

// Whether the adapter can show the BIOS mode: a graphics mode of kGraphicsModes it has, or
// a text mode of kTextModes with that many rows (25, 43 or 50).
bool CanShow(Adapter adapter, std::uint8_t biosMode, int rows = 25);
VideoMode DescribeMode(std::uint8_t biosMode, int rows = 25);
// Monochrome adapters (MDA, Hercules) have only mode 07h, at B000h.
bool IsMonochrome(Adapter adapter);
// The text mode an adapter is in at power-on: 07h on a monochrome adapter, else 03h.
std::uint8_t PowerOnMode(Adapter adapter);
// How many pages of a text mode the adapter's memory holds, at most 8: an MDA has 4 KiB,
// a CGA 16 KiB, the others 32 KiB at the text segment.
int TextPages(Adapter adapter, const VideoMode& mode);

// INT 10h AH=00h: sets the mode, clears the display, loads the default palette, page 0,
// the cursor at the top left with the mode's default shape. The caller checks CanShow.
void SetVideoMode(Memory& memory, Display& display, std::uint8_t biosMode, int rows = 25);

// The page in use and the cursor, as the data area holds them (0-based positions).
int ActivePage(const Memory& memory);
std::uint16_t PageOffset(const Memory& memory);
struct CursorPosition {
  int row = 0;
  int column = 0;
};
CursorPosition GetCursor(const Memory& memory);
void SetCursor(Memory& memory, Display& display, CursorPosition position);
std::uint16_t CursorShape(const Memory& memory);
void SetCursorShape(Memory& memory, Display& display, std::uint16_t shape);
bool CursorVisible(const Memory& memory, const Display& display);

// Text cells of the active page, 0-based. In a graphics mode these act on the pixels of
// the character cell: a character write draws the glyph of the adapter's character
// generator (font8x8.cpp) in the attribute's colour, centred in the cell, on colour 0.
std::uint32_t TextCellAddress(const Memory& memory, const Display& display, int row, int column);
// The active page's cells as character/attribute pairs, row by row from the top.
std::vector<std::uint8_t> ActivePageCells(const Memory& memory, const Display& display);
void WriteCharacter(Memory& memory, Display& display, int row, int column, std::uint8_t character,
                    std::uint8_t attribute);
// INT 10h AH=06h over whole rows: rows first..last scroll up by one, the last becomes blank.
void ScrollUp(Memory& memory, Display& display, int firstRow, int lastRow, std::uint8_t attribute);
// INT 10h AH=06h with nothing to scroll: rows first..last become blanks in the attribute
// (pixels of colour 0 in a graphics mode).
void BlankRows(Memory& memory, Display& display, int firstRow, int lastRow, std::uint8_t attribute);

// INT 10h AH=0Eh over a string: characters at the cursor with carriage return, line feed
// and backspace acted on, the whole screen scrolling at the bottom.
void TeletypeWrite(Memory& memory, Display& display, std::string_view text);

// Pixels of the graphics modes. The caller keeps (x, y) on the screen.
inline std::uint8_t Pixel(const Display& display, int x, int y) {
  return display.pixels[static_cast<std::size_t>(y * display.mode.width + x)];
}
inline void SetPixel(Display& display, int x, int y, std::uint8_t colour) {
  display.pixels[static_cast<std::size_t>(y * display.mode.width + x)] = colour;
  ++display.changes;
}
void ClearPixels(Display& display);

}  // namespace pc
