/*
 * Checks KeyWordForName from both sides: a table of names must each give an exact 16-bit key word,
 * and a list of strings must each give no word at all.
 */
#include "platform/host/key_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host {
namespace {

TEST(KeyNames, NameTheWordsOfTheEnhancedKeyboard) {
  const struct {
    std::string_view name;
    // The scan code is in the high byte and the character in the low: a is 1Eh with 61h, A the
    // same key with 41h. Case counts for a lone character but not in a key's name, as SPACE and
    // CTRL-BREAK show.
    std::uint16_t word;
  } cases[] = {
      {"a", 0x1E61},          {"A", 0x1E41},
      {"!", 0x0221},          {"*", 0x092A},
      {"+", 0x0D2B},          {"\x1b", 0x011B},
      {"space", 0x3920},      {"SPACE", 0x3920},
      {"esc", 0x011B},        {"enter", 0x1C0D},
      {"backspace", 0x0E08},  {"tab", 0x0F09},
      {"f1", 0x3B00},         {"F10", 0x4400},
      {"f11", 0x8500},        {"f12", 0x8600},
      {"up", 0x48E0},         {"pgup", 0x49E0},
      {"del", 0x53E0},        {"kp-enter", 0xE00D},
      {"kp-5", 0x4C35},       {"kp-center", 0x4C00},
      {"ctrl-c", 0x2E03},     {"Ctrl-C", 0x2E03},
      {"ctrl-A", 0x1E01},     {"ctrl-2", 0x0300},
      {"ctrl-up", 0x8DE0},    {"alt-x", 0x2D00},
      {"alt-1", 0x7800},      {"alt-!", 0x7800},
      {"alt-=", 0x8300},      {"alt-f12", 0x8C00},
      {"shift-tab", 0x0F00},  {"shift-f1", 0x5400},
      {"ctrl-prtsc", 0x7200}, {"ctrl-tab", 0x9400},
      {"alt-tab", 0xA500},    {"ctrl-enter", 0x1C0A},
      {"alt-enter", 0x1C00},  {"ctrl-backspace", 0x0E7F},
      {"alt-esc", 0x0100},    {"ctrl-break", 0x0000},
      {"CTRL-BREAK", 0x0000},
  };
  for (const auto& c : cases) {
    const auto word = KeyWordForName(c.name);
    // 0000h is a real word, the one ctrl-break gives, so presence is checked apart from the value.
    // ASSERT also leaves the test before an empty result is dereferenced.
    ASSERT_TRUE(word.has_value()) << c.name;
    EXPECT_EQ(*word, c.word) << c.name << std::hex << ": got " << *word;
  }
}

// 4294967297 is 2^32 + 1, which would pass for f1 if cut to 32 bits; the long run of nines is
// beyond 64 bits too.
TEST(KeyNames, RefuseWhatNamesNoWord) {
  for (const std::string_view name : {
           "",
           "nokey",
           "ctrl-brake",
           "f0",
           "f13",
           "f01",
           "f-1",
           "f4294967297",
           "f99999999999999999999",
           "ctrl-",
           "alt-ctrl-x",
           "ctrl-1",    // Ctrl-1 gives no word
           "alt-kp-5",  // Alt-keypad enters codes
           "prtsc",     // prints the screen
           "\x01",      // a control character is no key's own character
           "\xe9",
       }) {
    // PrintToString quotes and escapes the name, so the empty string and the control character can
    // be read in the message.
    EXPECT_FALSE(KeyWordForName(name).has_value()) << testing::PrintToString(std::string(name));
  }
}

}  // namespace
}  // namespace host
