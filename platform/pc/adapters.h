// The display adapters the virtual PC can have, the BIOS video modes they know, and which
// adapter shows which mode: the graphics modes, the text modes a machine may be in at
// start-up, and the text memory that holds its pages. The display reads these tables to
// set modes and count pages; the command line reads them for its names and messages.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace pc {

enum class Adapter { Vga, Ega, Ega200, Mcga, Cga, Hercules, Mda };

inline constexpr std::uint8_t kMode40x25 = 0x01;
inline constexpr std::uint8_t kMode80x25 = 0x03;
inline constexpr std::uint8_t kModeMono80x25 = 0x07;
inline constexpr std::uint8_t kMode320x200x16 = 0x0D;
inline constexpr std::uint8_t kMode640x350x16 = 0x10;

inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;
inline constexpr std::uint16_t kGraphicsSegment = 0xA000;

// A BIOS video mode's shape. Text modes are given with 25 rows; with 43 or 50 the
// display makes the cells 8 lines high and the pages as large as the rows need.
struct ModeShape {
  std::uint8_t bios = 0;
  bool graphics = false;
  bool monochrome = false;
  int columns = 0;
  int width = 0;  // pixels, graphics only
  int height = 0;
  int charHeight = 0;  // scan lines of a character cell
  std::uint16_t segment = 0;
  std::uint16_t pageBytes = 0;
};

inline constexpr std::array kModeShapes = {
    ModeShape{kMode40x25, false, false, 40, 0, 0, 16, kColourTextSegment, 0x0800},
    ModeShape{kMode80x25, false, false, 80, 0, 0, 16, kColourTextSegment, 0x1000},
    ModeShape{kModeMono80x25, false, true, 80, 0, 0, 14, kMonoTextSegment, 0x1000},
    ModeShape{kMode320x200x16, true, false, 40, 320, 200, 8, kGraphicsSegment, 0x2000},
    ModeShape{kMode640x350x16, true, false, 80, 640, 350, 14, kGraphicsSegment, 0x8000},
};

// The 16-colour graphics modes, as messages and --help name them.
struct GraphicsModeName {
  std::string_view name;
  std::uint8_t bios = 0;
};
inline constexpr std::array kGraphicsModes = {
    GraphicsModeName{"0Dh", kMode320x200x16},
    GraphicsModeName{"10h", kMode640x350x16},
};

// The text modes a machine may be in at start-up, as the command line names them.
struct TextModeName {
  std::string_view name;
  std::uint8_t bios = 0;
  int rows = 25;
};
inline constexpr std::array kTextModes = {
    TextModeName{"01h", kMode40x25, 25},     TextModeName{"03h", kMode80x25, 25},
    TextModeName{"07h", kModeMono80x25, 25}, TextModeName{"03h-43", kMode80x25, 43},
    TextModeName{"03h-50", kMode80x25, 50},
};

// A set of the modes of one of the tables above, a bit for each entry in its order.
using ModeSet = std::uint32_t;

// The set of the named modes of the table; a name the table lacks does not compile.
template <typename Table>
constexpr ModeSet ModesNamed(const Table& table, std::initializer_list<std::string_view> names) {
  ModeSet set = 0;
  for (const std::string_view name : names) {
    std::size_t index = 0;
    while (index < table.size() && table[index].name != name)
      ++index;
    if (index == table.size()) throw "no such mode";
    set |= ModeSet{1} << index;
  }
  return set;
}

struct AdapterFacts {
  Adapter adapter = Adapter::Vga;
  std::string_view name;              // on the command line
  ModeSet graphicsModes = 0;          // of kGraphicsModes
  ModeSet textModes = 0;              // of kTextModes, the start-up modes
  std::uint32_t textMemoryBytes = 0;  // at the text segment: pages of a text mode, at most 8
  bool monochrome = false;            // mode 07h only, text at B000h
};

inline constexpr std::array kAdapters = {
    AdapterFacts{Adapter::Vga, "vga", ModesNamed(kGraphicsModes, {"0Dh", "10h"}),
                 ModesNamed(kTextModes, {"01h", "03h", "07h", "03h-43", "03h-50"}), 0x8000, false},
    AdapterFacts{Adapter::Ega, "ega", ModesNamed(kGraphicsModes, {"0Dh", "10h"}),
                 ModesNamed(kTextModes, {"01h", "03h", "03h-43"}), 0x8000, false},
    AdapterFacts{Adapter::Ega200, "ega200", ModesNamed(kGraphicsModes, {"0Dh"}),
                 ModesNamed(kTextModes, {"01h", "03h"}), 0x8000, false},
    AdapterFacts{Adapter::Mcga, "mcga", 0, ModesNamed(kTextModes, {"01h", "03h"}), 0x8000, false},
    AdapterFacts{Adapter::Cga, "cga", 0, ModesNamed(kTextModes, {"01h", "03h"}), 0x4000, false},
    AdapterFacts{Adapter::Hercules, "hercules", 0, ModesNamed(kTextModes, {"07h"}), 0x1000, true},
    AdapterFacts{Adapter::Mda, "mda", 0, ModesNamed(kTextModes, {"07h"}), 0x1000, true},
};

// The table is in the order of the enumeration, so an adapter's facts are at its number.
constexpr bool InEnumerationOrder() {
  for (std::size_t i = 0; i < kAdapters.size(); ++i) {
    if (static_cast<std::size_t>(kAdapters[i].adapter) != i) return false;
  }
  return true;
}
static_assert(InEnumerationOrder() && kAdapters.back().adapter == Adapter::Mda);

constexpr const AdapterFacts& FactsOf(Adapter adapter) {
  return kAdapters[static_cast<std::size_t>(adapter)];
}

constexpr bool InSet(ModeSet set, std::size_t index) {
  return ((set >> index) & 1) != 0;
}

}  // namespace pc
