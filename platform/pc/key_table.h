// The keys of the PC's keyboard, a US 101-key one, and the key words the enhanced BIOS
// read (INT 16h function 10h) returns for each: scan code in the high byte, character in the
// low byte; E0h as the character of a grey key that has a twin on the keypad, 00h for a key
// without a character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

// A key word: scan code high, character low.
constexpr std::uint16_t KeyWord(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}

// The one modifier that decides a key's word. With several held, the BIOS looks at Alt
// first, then Ctrl, then Shift (see StrongestModifier).
enum class KeyModifier : std::uint8_t { None, Shift, Ctrl, Alt };

constexpr KeyModifier StrongestModifier(bool shift, bool ctrl, bool alt) {
  return alt     ? KeyModifier::Alt
         : ctrl  ? KeyModifier::Ctrl
         : shift ? KeyModifier::Shift
                 : KeyModifier::None;
}

// One key and its four words; 0 means the key gives no word with that modifier (the BIOS
// stores nothing, or does something else: Alt with a keypad digit types a character code,
// Shift with Print Screen prints the screen).
//
// The keypad is in the table twice: its digits and point as they type with Num Lock on
// ("kp-0".."kp-9", "kp-dot", only the plain word: a modified digit is the Num Lock-off
// key), and the same keys as the cursor keys they are with Num Lock off ("kp-home",
// "kp-up", "kp-pgup", "kp-left", "kp-center", "kp-right", "kp-end", "kp-down", "kp-pgdn",
// "kp-ins", "kp-del"), where Shift types the digit.
//
// Ctrl-Break is no entry: Ctrl with the Pause key makes the keyboard interrupt store the
// word 0000h (kCtrlBreakWord), which here would read as "no word".
struct KeyCap {
  std::string_view name;  // lower case: "a", "1", "[", "space", "f1", "up", "kp-enter"
  std::uint8_t scan = 0;  // the make code the keyboard sends (set 1, after any E0h prefix)
  std::uint16_t plain = 0;
  std::uint16_t shift = 0;
  std::uint16_t ctrl = 0;
  std::uint16_t alt = 0;
};

inline constexpr std::uint16_t kCtrlBreakWord = 0x0000;

// In this order: the character keys of the main block by scan code (named by the character
// they type unshifted), then Esc, Backspace, Tab, Enter, the function keys, Print Screen,
// the grey keys, and the keypad.
// clang-format off
inline constexpr std::array<KeyCap, 102> kKeyCaps = {{
    {"1", 0x02, 0x0231, 0x0221, 0,      0x7800},
    {"2", 0x03, 0x0332, 0x0340, 0x0300, 0x7900},
    {"3", 0x04, 0x0433, 0x0423, 0,      0x7A00},
    {"4", 0x05, 0x0534, 0x0524, 0,      0x7B00},
    {"5", 0x06, 0x0635, 0x0625, 0,      0x7C00},
    {"6", 0x07, 0x0736, 0x075E, 0x071E, 0x7D00},
    {"7", 0x08, 0x0837, 0x0826, 0,      0x7E00},
    {"8", 0x09, 0x0938, 0x092A, 0,      0x7F00},
    {"9", 0x0A, 0x0A39, 0x0A28, 0,      0x8000},
    {"0", 0x0B, 0x0B30, 0x0B29, 0,      0x8100},
    {"-", 0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {"=", 0x0D, 0x0D3D, 0x0D2B, 0,      0x8300},
    {"q", 0x10, 0x1071, 0x1051, 0x1011, 0x1000},
    {"w", 0x11, 0x1177, 0x1157, 0x1117, 0x1100},
    {"e", 0x12, 0x1265, 0x1245, 0x1205, 0x1200},
    {"r", 0x13, 0x1372, 0x1352, 0x1312, 0x1300},
    {"t", 0x14, 0x1474, 0x1454, 0x1414, 0x1400},
    {"y", 0x15, 0x1579, 0x1559, 0x1519, 0x1500},
    {"u", 0x16, 0x1675, 0x1655, 0x1615, 0x1600},
    {"i", 0x17, 0x1769, 0x1749, 0x1709, 0x1700},
    {"o", 0x18, 0x186F, 0x184F, 0x180F, 0x1800},
    {"p", 0x19, 0x1970, 0x1950, 0x1910, 0x1900},
    {"[", 0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {"]", 0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {"a", 0x1E, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {"s", 0x1F, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {"d", 0x20, 0x2064, 0x2044, 0x2004, 0x2000},
    {"f", 0x21, 0x2166, 0x2146, 0x2106, 0x2100},
    {"g", 0x22, 0x2267, 0x2247, 0x2207, 0x2200},
    {"h", 0x23, 0x2368, 0x2348, 0x2308, 0x2300},
    {"j", 0x24, 0x246A, 0x244A, 0x240A, 0x2400},
    {"k", 0x25, 0x256B, 0x254B, 0x250B, 0x2500},
    {"l", 0x26, 0x266C, 0x264C, 0x260C, 0x2600},
    {";", 0x27, 0x273B, 0x273A, 0,      0x2700},
    {"'", 0x28, 0x2827, 0x2822, 0,      0x2800},
    {"`", 0x29, 0x2960, 0x297E, 0,      0x2900},
    {"\\", 0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {"z", 0x2C, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {"x", 0x2D, 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {"c", 0x2E, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {"v", 0x2F, 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {"b", 0x30, 0x3062, 0x3042, 0x3002, 0x3000},
    {"n", 0x31, 0x316E, 0x314E, 0x310E, 0x3100},
    {"m", 0x32, 0x326D, 0x324D, 0x320D, 0x3200},
    {",", 0x33, 0x332C, 0x333C, 0,      0x3300},
    {".", 0x34, 0x342E, 0x343E, 0,      0x3400},
    {"/", 0x35, 0x352F, 0x353F, 0,      0x3500},
    {"space", 0x39, 0x3920, 0x3920, 0x3920, 0x3920},

    {"esc",       0x01, 0x011B, 0x011B, 0x011B, 0x0100},
    {"backspace", 0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"tab",       0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"enter",     0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},

    {"f1",  0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"f2",  0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"f3",  0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"f4",  0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"f5",  0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"f6",  0x40, 0x4000, 0x5900, 0x6300, 0x6D00},
    {"f7",  0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"f8",  0x42, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"f9",  0x43, 0x4300, 0x5C00, 0x6600, 0x7000},
    {"f10", 0x44, 0x4400, 0x5D00, 0x6700, 0x7100},
    {"f11", 0x57, 0x8500, 0x8700, 0x8900, 0x8B00},
    {"f12", 0x58, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {"prtsc", 0x37, 0, 0, 0x7200, 0},

    {"ins",   0x52, 0x52E0, 0x52E0, 0x92E0, 0xA200},
    {"del",   0x53, 0x53E0, 0x53E0, 0x93E0, 0xA300},
    {"home",  0x47, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    {"end",   0x4F, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {"pgup",  0x49, 0x49E0, 0x49E0, 0x84E0, 0x9900},
    {"pgdn",  0x51, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {"up",    0x48, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {"left",  0x4B, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {"down",  0x50, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    {"right", 0x4D, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},

    {"kp-slash", 0x35, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {"kp-star",  0x37, 0x372A, 0x372A, 0x9600, 0x3700},
    {"kp-minus", 0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {"kp-plus",  0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {"kp-enter", 0x1C, 0xE00D, 0xE00D, 0xE00A, 0xA600},
    {"kp-0",   0x52, 0x5230, 0, 0, 0},
    {"kp-1",   0x4F, 0x4F31, 0, 0, 0},
    {"kp-2",   0x50, 0x5032, 0, 0, 0},
    {"kp-3",   0x51, 0x5133, 0, 0, 0},
    {"kp-4",   0x4B, 0x4B34, 0, 0, 0},
    {"kp-5",   0x4C, 0x4C35, 0, 0, 0},
    {"kp-6",   0x4D, 0x4D36, 0, 0, 0},
    {"kp-7",   0x47, 0x4737, 0, 0, 0},
    {"kp-8",   0x48, 0x4838, 0, 0, 0},
    {"kp-9",   0x49, 0x4939, 0, 0, 0},
    {"kp-dot", 0x53, 0x532E, 0, 0, 0},
    {"kp-ins",    0x52, 0x5200, 0x5230, 0x9200, 0},
    {"kp-end",    0x4F, 0x4F00, 0x4F31, 0x7500, 0},
    {"kp-down",   0x50, 0x5000, 0x5032, 0x9100, 0},
    {"kp-pgdn",   0x51, 0x5100, 0x5133, 0x7600, 0},
    {"kp-left",   0x4B, 0x4B00, 0x4B34, 0x7300, 0},
    {"kp-center", 0x4C, 0x4C00, 0x4C35, 0x8F00, 0},
    {"kp-right",  0x4D, 0x4D00, 0x4D36, 0x7400, 0},
    {"kp-home",   0x47, 0x4700, 0x4737, 0x7700, 0},
    {"kp-up",     0x48, 0x4800, 0x4838, 0x8D00, 0},
    {"kp-pgup",   0x49, 0x4900, 0x4939, 0x8400, 0},
    {"kp-del",    0x53, 0x5300, 0x532E, 0x9300, 0},
}};
// clang-format on

constexpr std::span<const KeyCap> KeyCaps() {
  return kKeyCaps;
}

// The key's word with the modifier; 0 for none.
constexpr std::uint16_t WordOf(const KeyCap& key, KeyModifier modifier) {
  switch (modifier) {
    case KeyModifier::None:
      return key.plain;
    case KeyModifier::Shift:
      return key.shift;
    case KeyModifier::Ctrl:
      return key.ctrl;
    case KeyModifier::Alt:
      return key.alt;
  }
  return 0;
}

// The key of that name (exactly as in the table, lower case); nullptr for none.
constexpr const KeyCap* FindKeyCap(std::string_view name) {
  for (const KeyCap& key : kKeyCaps) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// A key and the modifier held with it.
struct KeyStroke {
  const KeyCap* key = nullptr;  // nullptr: no key
  KeyModifier modifier = KeyModifier::None;
};

// The keystroke that types the character: the first key in the table whose plain or Shift
// word has it, else the first whose Ctrl word has it. Character keys come first, so '*' is
// Shift-8 (not the keypad's *) and 0Ah is Ctrl-J (not Ctrl-Enter), while 0Dh is Enter (not
// Ctrl-M). No key for 00h and E0h, which mark the words of keys without a character.
constexpr KeyStroke FindKeyTyping(std::uint8_t character) {
  if (character == 0x00 || character == 0xE0) return {};
  const auto types = [character](std::uint16_t word) {
    return word != 0 && (word & 0xFF) == character;
  };
  for (const KeyCap& key : kKeyCaps) {
    if (types(key.plain)) return {&key, KeyModifier::None};
    if (types(key.shift)) return {&key, KeyModifier::Shift};
  }
  for (const KeyCap& key : kKeyCaps) {
    if (types(key.ctrl)) return {&key, KeyModifier::Ctrl};
  }
  return {};
}

namespace key_table_checks {
constexpr bool NamesAreUnique() {
  for (std::size_t i = 0; i < kKeyCaps.size(); ++i) {
    if (FindKeyCap(kKeyCaps[i].name) != &kKeyCaps[i]) return false;
  }
  return true;
}
static_assert(NamesAreUnique(), "two keys of the table share a name");
}  // namespace key_table_checks

}  // namespace pc
