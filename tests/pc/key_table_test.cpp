// The key table against the rules the enhanced BIOS builds its words by, so that a mistyped
// word shows.
#include "platform/pc/key_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
namespace {

const KeyCap& Key(std::string_view name) {
  const KeyCap* key = FindKeyCap(name);
  EXPECT_NE(key, nullptr) << name;
  static constexpr KeyCap kNone{};
  return key != nullptr ? *key : kNone;
}

void ExpectWords(const KeyCap& key, std::uint16_t plain, std::uint16_t shift, std::uint16_t ctrl,
                 std::uint16_t alt) {
  SCOPED_TRACE(std::string(key.name));
  EXPECT_EQ(key.plain, plain) << std::hex << key.plain;
  EXPECT_EQ(key.shift, shift) << std::hex << key.shift;
  EXPECT_EQ(key.ctrl, ctrl) << std::hex << key.ctrl;
  EXPECT_EQ(key.alt, alt) << std::hex << key.alt;
}

// Each character key gives its scan code with the character it types, unshifted or
// shifted; Ctrl turns the characters 40h-5Fh into 00h-1Fh and gives nothing for the other
// keys; Alt gives the scan code alone, on the digit row a scan code of its own (76h on).
TEST(KeyTable, CharacterKeysFollowTheUsLayout) {
  const struct {
    std::uint8_t firstScan;
    std::string_view plain;
    std::string_view shifted;
  } rows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  int keys = 0;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto scan = static_cast<std::uint8_t>(row.firstScan + i);
      const auto plain = static_cast<std::uint8_t>(row.plain[i]);
      const auto shifted = static_cast<std::uint8_t>(row.shifted[i]);
      const KeyCap& key = Key(row.plain.substr(i, 1));
      EXPECT_EQ(key.scan, scan) << key.name;
      const std::uint8_t control = shifted >= 0x40 && shifted <= 0x5F ? shifted : plain;
      const std::uint16_t ctrl =
          control >= 0x40 && control <= 0x5F ? KeyWord(scan, control & 0x1F) : 0;
      const std::uint16_t alt = row.firstScan == 0x02
                                    ? KeyWord(static_cast<std::uint8_t>(scan + 0x76), 0)
                                    : KeyWord(scan, 0);
      ExpectWords(key, KeyWord(scan, plain), KeyWord(scan, shifted), ctrl, alt);
      ++keys;
    }
  }
  ExpectWords(Key("space"), 0x3920, 0x3920, 0x3920, 0x3920);
  int named = 0;
  for (const KeyCap& key : KeyCaps())
    named += key.name.size() == 1 ? 1 : 0;
  EXPECT_EQ(named, keys) << "a character key outside the layout";
}

// The keypad's digits with Num Lock on, the same keys as cursor keys with Num Lock off
// (Shift types the digit), and the grey keys: the cursor key's word with E0h for a
// character, and Alt adding 50h to the scan code.
TEST(KeyTable, TheKeypadAndTheGreyKeysAgree) {
  const struct {
    std::string_view digit;
    std::string_view cursor;
    std::string_view grey;
  } keys[] = {
      {"kp-0", "kp-ins", "ins"},     {"kp-1", "kp-end", "end"},   {"kp-2", "kp-down", "down"},
      {"kp-3", "kp-pgdn", "pgdn"},   {"kp-4", "kp-left", "left"}, {"kp-5", "kp-center", ""},
      {"kp-6", "kp-right", "right"}, {"kp-7", "kp-home", "home"}, {"kp-8", "kp-up", "up"},
      {"kp-9", "kp-pgup", "pgup"},   {"kp-dot", "kp-del", "del"},
  };
  for (const auto& k : keys) {
    const KeyCap& digit = Key(k.digit);
    const KeyCap& cursor = Key(k.cursor);
    const char typed = k.digit == "kp-dot" ? '.' : k.digit.back();
    ExpectWords(digit, KeyWord(digit.scan, static_cast<std::uint8_t>(typed)), 0, 0, 0);
    EXPECT_EQ(cursor.scan, digit.scan) << cursor.name;
    ExpectWords(cursor, KeyWord(digit.scan, 0), digit.plain, cursor.ctrl, 0);
    EXPECT_NE(cursor.ctrl, 0) << cursor.name;
    EXPECT_EQ(cursor.ctrl & 0xFF, 0) << cursor.name;
    if (k.grey.empty()) continue;
    const KeyCap& grey = Key(k.grey);
    EXPECT_EQ(grey.scan, digit.scan) << grey.name;
    ExpectWords(grey, cursor.plain | 0xE0, cursor.plain | 0xE0,
                static_cast<std::uint16_t>(cursor.ctrl | 0xE0),
                KeyWord(static_cast<std::uint8_t>(grey.scan + 0x50), 0));
  }
}

// F1-F10 from 3Bh, with Shift from 54h, Ctrl from 5Eh, Alt from 68h; F11 and F12 from 85h,
// 87h, 89h and 8Bh.
TEST(KeyTable, FunctionKeysCountUpInFourBlocks) {
  for (int n = 1; n <= 12; ++n) {
    const auto scan = static_cast<std::uint8_t>(n <= 10 ? 0x3A + n : 0x56 + n - 10);
    const int i = n <= 10 ? n - 1 : n - 11;
    const auto word = [&](int first) { return KeyWord(static_cast<std::uint8_t>(first + i), 0); };
    const KeyCap& key = Key("f" + std::to_string(n));
    EXPECT_EQ(key.scan, scan) << key.name;
    if (n <= 10) {
      ExpectWords(key, word(0x3B), word(0x54), word(0x5E), word(0x68));
    } else {
      ExpectWords(key, word(0x85), word(0x87), word(0x89), word(0x8B));
    }
  }
}

}  // namespace
}  // namespace pc
