/*
 * Emulates the text and graphics screen behind the BIOS video services. SetVideoMode comes first:
 * it fills in the mode description, resets the BIOS data area and clears the screen, and the
 * drawing functions then rely on that geometry. Text lives in emulated memory as character and
 * attribute bytes, graphics in the display's pixel store, so most drawing functions branch on the
 * mode. Cursor and page state is kept in the data area alone and read back when needed. Changes to
 * the screen or cursor raise a counter that a frontend can watch.
 */
#include "platform/pc/display.h"

#include <algorithm>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/font8x8.h"

namespace pc {
namespace {

constexpr std::uint16_t kColourCursorShape = 0x0607;
constexpr std::uint16_t kMonoCursorShape = 0x0B0C;
constexpr std::uint32_t kTextBufferBytes = 0x8000;

// Rounds up to a multiple of 256: 80 columns by 43 rows need 6880 (0x1AE0) bytes, which becomes
// 0x1B00.
std::uint16_t RoundUpToPage(int bytes) {
  return static_cast<std::uint16_t>((bytes + 0xFF) & ~0xFF);
}

// A character cell of a graphics mode: the glyph in the colour, the rest of the cell in
// colour 0. Cells taller than the glyph get it centred.
void DrawGlyph(Display& display, int row, int column, std::uint8_t character, std::uint8_t colour) {
  const VideoMode& mode = display.mode;
  // Cells outside the grid are skipped, since their pixel index could fall outside the store or in
  // another row.
  if (row < 0 || column < 0 || row >= mode.rows || column >= mode.columns) return;
  const std::uint8_t* glyph = GlyphRows(character);
  const int top = (mode.charHeight - 8) / 2;
  for (int line = 0; line < mode.charHeight; ++line) {
    const int glyphLine = line - top;
    const std::uint8_t bits =
        glyph != nullptr && glyphLine >= 0 && glyphLine < 8 ? glyph[glyphLine] : 0;
    const int y = row * mode.charHeight + line;
    for (int bit = 0; bit < 8; ++bit) {
      // Bit 7 of a glyph row is the leftmost pixel.
      display.pixels[static_cast<std::size_t>(y * mode.width + column * 8 + bit)] =
          (bits & (0x80 >> bit)) != 0 ? colour : 0;
    }
  }
  ++display.changes;
}

}  // namespace

bool CanShow(Adapter adapter, std::uint8_t biosMode, int rows) {
  const AdapterFacts& facts = FactsOf(adapter);
  // The position in the table, not the BIOS number, is what the adapter's mode set is indexed by.
  // A graphics mode is decided here, without looking at rows.
  for (std::size_t i = 0; i < kGraphicsModes.size(); ++i) {
    if (kGraphicsModes[i].bios == biosMode) return InSet(facts.graphicsModes, i);
  }
  for (std::size_t i = 0; i < kTextModes.size(); ++i) {
    // The same BIOS mode can be listed with several row counts, so both must match.
    if (kTextModes[i].bios == biosMode && kTextModes[i].rows == rows) {
      return InSet(facts.textModes, i);
    }
  }
  return false;
}

bool IsMonochrome(Adapter adapter) {
  return FactsOf(adapter).monochrome;
}

std::uint8_t PowerOnMode(Adapter adapter) {
  return IsMonochrome(adapter) ? kModeMono80x25 : kMode80x25;
}

int TextPages(Adapter adapter, const VideoMode& mode) {
  // The division drops a partial page: 32 KiB with pages of 0x2000 bytes gives 4.
  return static_cast<int>(
      std::min<std::uint32_t>(8, FactsOf(adapter).textMemoryBytes / mode.pageBytes));
}

VideoMode DescribeMode(std::uint8_t biosMode, int rows) {
  // A mode number that matches no shape keeps the struct's defaults for everything but the number
  // and the values derived from rows.
  VideoMode mode;
  mode.bios = biosMode;
  for (const ModeShape& shape : kModeShapes) {
    if (shape.bios != biosMode) continue;
    mode.graphics = shape.graphics;
    mode.monochrome = shape.monochrome;
    mode.columns = shape.columns;
    mode.width = shape.width;
    mode.height = shape.height;
    mode.charHeight = shape.charHeight;
    mode.segment = shape.segment;
    mode.pageBytes = shape.pageBytes;
  }
  if (!mode.graphics) {
    // rows applies to text modes alone; a graphics mode keeps the default of 25. Text with any
    // other row count uses 8-line characters.
    mode.rows = rows;
    if (rows != 25) mode.charHeight = 8;
    // The page grows if the rows need it but never drops below the table's size: 80 by 50 takes
    // 8000 bytes, rounded up to 0x2000.
    mode.pageBytes = std::max(mode.pageBytes, RoundUpToPage(mode.columns * rows * 2));
  }
  return mode;
}

void SetVideoMode(Memory& memory, Display& display, std::uint8_t biosMode, int rows) {
  // The mode is stored first because everything written below is derived from it.
  display.mode = DescribeMode(biosMode, rows);
  const VideoMode& mode = display.mode;
  using namespace bda;
  SetByte(memory, kVideoMode, biosMode);
  SetWord(memory, kScreenColumns, static_cast<std::uint16_t>(mode.columns));
  SetWord(memory, kPageSize, mode.pageBytes);
  SetWord(memory, kPageOffset, 0);
  // All eight page cursors go to the top left, not just that of the active page.
  for (std::uint16_t page = 0; page < 8; ++page) {
    SetWord(memory, static_cast<std::uint16_t>(kCursorPositions + page * 2), 0);
  }
  SetWord(memory, kCursorShape, mode.monochrome ? kMonoCursorShape : kColourCursorShape);
  SetByte(memory, kActivePage, 0);
  SetWord(memory, kCrtcPort, mode.monochrome ? 0x3B4 : 0x3D4);
  SetByte(memory, kScreenRowsMinusOne, static_cast<std::uint8_t>(mode.rows - 1));
  SetWord(memory, kCharacterHeight, static_cast<std::uint16_t>(mode.charHeight));
  // The pixel store exists only in graphics modes. Its size must match width times height, as the
  // pixel functions index it without a check.
  if (mode.graphics) {
    display.pixels.assign(static_cast<std::size_t>(mode.width * mode.height), 0);
  } else {
    display.pixels.clear();
    const auto base = LinearAddress(mode.segment, 0);
    // The whole 32 KiB is filled, not just one page, so the other pages start blank too. Each cell
    // is a character byte followed by its attribute.
    for (std::uint32_t i = 0; i < kTextBufferBytes; i += 2) {
      WriteByte(memory, base + i, ' ');
      WriteByte(memory, base + i + 1, kTextFillAttribute);
    }
  }
  ++display.changes;
}

int ActivePage(const Memory& memory) {
  // The mask keeps the page within the eight cursor slots whatever the data area holds.
  return bda::Byte(memory, bda::kActivePage) & 7;
}

std::uint16_t PageOffset(const Memory& memory) {
  return bda::Word(memory, bda::kPageOffset);
}

CursorPosition GetCursor(const Memory& memory) {
  const auto word =
      bda::Word(memory, static_cast<std::uint16_t>(bda::kCursorPositions + ActivePage(memory) * 2));
  // The row is the high byte and the column the low one: 0x0A05 is row 10, column 5.
  return {word >> 8, word & 0xFF};
}

void SetCursor(Memory& memory, Display& display, CursorPosition position) {
  bda::SetWord(memory, static_cast<std::uint16_t>(bda::kCursorPositions + ActivePage(memory) * 2),
               static_cast<std::uint16_t>((position.row << 8) | (position.column & 0xFF)));
  ++display.changes;
}

std::uint16_t CursorShape(const Memory& memory) {
  return bda::Word(memory, bda::kCursorShape);
}

void SetCursorShape(Memory& memory, Display& display, std::uint16_t shape) {
  bda::SetWord(memory, bda::kCursorShape, shape);
  ++display.changes;
}

bool CursorVisible(const Memory& memory, const Display& display) {
  // Graphics modes report no cursor, whatever shape is stored.
  return !display.mode.graphics && (CursorShape(memory) & kHiddenCursorBit) == 0;
}

std::uint32_t TextCellAddress(const Memory& memory, const Display& display, int row, int column) {
  // With 80 columns, row 1, column 2 lies (80 + 2) * 2 = 164 bytes after the page offset. The cast
  // below wraps the sum within the 64 KiB segment. Row and column are not checked here.
  const auto offset = PageOffset(memory) + (row * display.mode.columns + column) * 2;
  return LinearAddress(display.mode.segment, static_cast<std::uint16_t>(offset));
}

std::vector<std::uint8_t> ActivePageCells(const Memory& memory, const Display& display) {
  const VideoMode& mode = display.mode;
  std::vector<std::uint8_t> cells;
  // Two bytes a cell, so 80 by 25 reserves 4000.
  cells.reserve(static_cast<std::size_t>(mode.columns * mode.rows * 2));
  for (int row = 0; row < mode.rows; ++row) {
    for (int column = 0; column < mode.columns; ++column) {
      const std::uint32_t address = TextCellAddress(memory, display, row, column);
      cells.push_back(ReadByte(memory, address));
      cells.push_back(ReadByte(memory, address + 1));
    }
  }
  return cells;
}

void WriteCharacter(Memory& memory, Display& display, int row, int column, std::uint8_t character,
                    std::uint8_t attribute) {
  if (display.mode.graphics) {
    // Only the low four attribute bits reach the pixels; the background bits have no effect in
    // graphics modes.
    DrawGlyph(display, row, column, character, static_cast<std::uint8_t>(attribute & 0x0F));
    return;
  }
  const auto address = TextCellAddress(memory, display, row, column);
  WriteByte(memory, address, character);
  WriteByte(memory, address + 1, attribute);
  ++display.changes;
}

void ScrollUp(Memory& memory, Display& display, int firstRow, int lastRow, std::uint8_t attribute) {
  const VideoMode& mode = display.mode;
  if (mode.graphics) {
    const auto rowPixels = static_cast<std::size_t>(mode.width * mode.charHeight);
    auto* const pixels = display.pixels.data();
    // Source and destination overlap. A forward copy works because the destination starts before
    // the source.
    std::copy(pixels + static_cast<std::size_t>(firstRow + 1) * rowPixels,
              pixels + static_cast<std::size_t>(lastRow + 1) * rowPixels,
              pixels + static_cast<std::size_t>(firstRow) * rowPixels);
  } else {
    // Going from top to bottom reads each row before it is overwritten. When firstRow equals
    // lastRow nothing moves and the row is just blanked.
    for (int row = firstRow; row < lastRow; ++row) {
      for (int column = 0; column < mode.columns; ++column) {
        const auto from = TextCellAddress(memory, display, row + 1, column);
        const auto to = TextCellAddress(memory, display, row, column);
        WriteByte(memory, to, ReadByte(memory, from));
        WriteByte(memory, to + 1, ReadByte(memory, from + 1));
      }
    }
  }
  // BlankRows also raises the change counter, so a scroll counts once.
  BlankRows(memory, display, lastRow, lastRow, attribute);
}

void BlankRows(Memory& memory, Display& display, int firstRow, int lastRow,
               std::uint8_t attribute) {
  const VideoMode& mode = display.mode;
  if (mode.graphics) {
    const auto rowPixels = static_cast<std::size_t>(mode.width * mode.charHeight);
    auto* const pixels = display.pixels.data();
    // lastRow is inclusive, hence the + 1 at the end of the range. The attribute is not used for
    // pixels.
    std::fill(pixels + static_cast<std::size_t>(firstRow) * rowPixels,
              pixels + static_cast<std::size_t>(lastRow + 1) * rowPixels, std::uint8_t{0});
  } else {
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < mode.columns; ++column) {
        const auto address = TextCellAddress(memory, display, row, column);
        WriteByte(memory, address, ' ');
        WriteByte(memory, address + 1, attribute);
      }
    }
  }
  ++display.changes;
}

void TeletypeWrite(Memory& memory, Display& display, std::string_view text) {
  const int rows = display.mode.rows;
  const int columns = display.mode.columns;
  for (const char c : text) {
    // The cursor is read afresh for each character, because SetCursor stores it at the end of
    // every pass.
    auto cursor = GetCursor(memory);
    switch (c) {
      case '\r':
        cursor.column = 0;
        break;
      case '\n':
        // A line feed keeps the column; it takes a carriage return as well to reach the start of
        // the next line.
        ++cursor.row;
        break;
      case '\b':
        if (cursor.column > 0) --cursor.column;
        break;
      // The bell draws nothing and leaves the cursor where it is.
      case '\a':
        break;
      default:
        if (display.mode.graphics) {
          DrawGlyph(display, cursor.row, cursor.column, static_cast<std::uint8_t>(c),
                    kTextFillAttribute);
        } else {
          // Only the character byte is written, so the cell keeps the attribute it already had.
          WriteByte(memory, TextCellAddress(memory, display, cursor.row, cursor.column),
                    static_cast<std::uint8_t>(c));
        }
        // Wrapping happens as soon as the last column is filled. On an 80 by 25 screen, a
        // character at row 24, column 79 moves the cursor to row 25, which scrolls at once and
        // leaves it at row 24, column 0.
        if (++cursor.column >= columns) {
          cursor.column = 0;
          ++cursor.row;
        }
        break;
    }
    if (cursor.row >= rows) {
      ScrollUp(memory, display, 0, rows - 1, kTextFillAttribute);
      cursor.row = rows - 1;
    }
    SetCursor(memory, display, cursor);
  }
}

void ClearPixels(Display& display) {
  // The store keeps its size; in a text mode it is empty and just the counter changes.
  std::fill(display.pixels.begin(), display.pixels.end(), std::uint8_t{0});
  ++display.changes;
}

}  // namespace pc
