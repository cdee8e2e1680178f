/*
 * Checks how PollKey turns the key words waiting in the virtual PC's keyboard buffer into strings.
 * A test boots a session, pushes words in which the high byte is a scan code and the low byte a
 * character, then polls and compares. The result depends on which BIOS keyboard functions were
 * chosen at start, so the model byte and keyboard flag are set before booting. Other tests cover
 * the buffer's order and capacity, and the timer count that moves on as BIOS bytes are read.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/keyboard.h"
#include "tests/platform/session_fixture.h"

namespace {

// One row of a table: the word to push, the string one poll must return, and text for the failure
// message. An empty expected string means the key is dropped.
struct Translation {
  std::uint16_t keyWord;
  std::string expected;
  const char* what;
};

class PollKeyTest : public testing_support::SessionTest {
 protected:
  // ASSERT_TRUE returns only from this helper, so a refused push is reported but the calling test
  // carries on.
  void Push(std::uint16_t word) { ASSERT_TRUE(pc::PushKey(machine().memory, word)); }
  int Waiting() { return pc::KeysWaiting(machine().memory); }
  // The options must be filled in before Start, because the choice of keyboard functions is
  // already checked right after it.
  void StartWithModel(std::uint8_t model, bool enhancedKeyboard) {
    host::Options options;
    options.machine.modelByte = model;
    options.machine.enhancedKeyboard = enhancedKeyboard;
    Start(options);
  }
};

TEST_F(PollKeyTest, EnhancedFunctionsTranslateEachKeyWord) {
  StartWithModel(0xFC, true);
  ASSERT_EQ(session.keyboardFunctions, pc::KeyboardFunctions::Enhanced);
  // A key with a character gives one byte, as 1E61h gives 61h, "a". A key without one gives two, a
  // zero and the scan code, as 3B00h gives 00h 3Bh. Those strings are built with an explicit
  // length of 2, since a plain literal would end at its zero byte.
  const Translation cases[] = {
      {0x1E61, "a", "a letter"},
      {0x2E03, "\x03", "Ctrl-C is an ordinary key"},
      {0x1C0D, "\r", "Enter"},
      {0x011B, "\x1b", "Esc"},
      {0x0080, "\x80", "80h as itself"},
      {0x00FE, "\xFE", "FEh"},
      {0x00FF, "\xFF", "FFh"},
      {0x3B00, std::string("\0\x3B", 2), "F1"},
      {0x48E0, std::string("\0\x48", 2), "grey up arrow counts as the keypad's"},
      {0x4800, std::string("\0\x48", 2), "keypad up arrow"},
      {0x8500, std::string("\0\x85", 2), "F11"},
      {0x8600, std::string("\0\x86", 2), "F12"},
      {0x1EF0, std::string("\0\x1E", 2), "F0h counts as 0"},
      {0x0300, std::string("\0\x03", 2), "Ctrl-2 (NUL)"},
      {0x8C00, std::string("\0\x8C", 2), "Alt-F12, the last reported scan code"},
      {0xE00D, "\r", "keypad Enter"},
      {0x1C00, "", "Alt-Enter is dropped"},
      {0x00FD, "", "FDh typed on the keypad is dropped"},
      {0x0100, "", "Alt-Esc is dropped"},
      {0x8D00, "", "beyond 8Ch is dropped"},
      {0x4A00, "", "4Ah is not reported"},
      // Both ends of every range of reported scan codes, and the codes just outside.
      {0x0200, "", "scan code 02h"},
      {0x0400, "", "scan code 04h"},
      {0x0E00, "", "Alt-Backspace (0Eh)"},
      {0x0F00, std::string("\0\x0F", 2), "Shift-Tab (0Fh)"},
      {0x1900, std::string("\0\x19", 2), "Alt-P (19h)"},
      {0x1A00, "", "Alt-[ (1Ah)"},
      {0x1D00, "", "scan code 1Dh"},
      {0x1E00, std::string("\0\x1E", 2), "Alt-A (1Eh)"},
      {0x2600, std::string("\0\x26", 2), "Alt-L (26h)"},
      {0x2700, "", "Alt-; (27h)"},
      {0x2B00, "", "Alt-\\ (2Bh)"},
      {0x2C00, std::string("\0\x2C", 2), "Alt-Z (2Ch)"},
      {0x3200, std::string("\0\x32", 2), "Alt-M (32h)"},
      {0x3300, "", "Alt-, (33h)"},
      {0x3A00, "", "scan code 3Ah"},
      {0x4400, std::string("\0\x44", 2), "F10 (44h)"},
      {0x4500, "", "scan code 45h"},
      {0x4600, "", "scan code 46h"},
      {0x4700, std::string("\0\x47", 2), "keypad Home (47h)"},
      {0x49E0, std::string("\0\x49", 2), "PgUp (49h)"},
      {0x4BE0, std::string("\0\x4B", 2), "Left (4Bh)"},
      {0x4C00, "", "keypad 5 with Num Lock off (4Ch)"},
      {0x4DE0, std::string("\0\x4D", 2), "Right (4Dh)"},
      {0x4E00, "", "Alt with keypad + (4Eh)"},
      {0x4FE0, std::string("\0\x4F", 2), "End (4Fh)"},
      {0x8DE0, "", "Ctrl-Up (8Dh)"},
  };
  for (const auto& c : cases) {
    Push(c.keyWord);
    EXPECT_EQ(PollKey(), c.expected) << c.what;
    // A dropped key must leave the buffer too; otherwise it would be in front of the next case's
    // key.
    EXPECT_EQ(Waiting(), 0) << c.what << ": the keystroke is removed";
  }
}

// Two rows differ from the enhanced table: 8500h and 1EF0h give nothing here, where the enhanced
// functions report 00h 85h and 00h 1Eh.
TEST_F(PollKeyTest, OriginalFunctionsSeeAnEightyFourKeyKeyboard) {
  StartWithModel(0xFF, true);  // a PC: the enhanced functions are not there
  ASSERT_EQ(session.keyboardFunctions, pc::KeyboardFunctions::Original);
  const Translation cases[] = {
      {0x48E0, std::string("\0\x48", 2), "grey up arrow, as the BIOS gives it"},
      {0xE00D, "\r", "keypad Enter"},
      {0x8500, "", "F11 does not exist there"},
      {0x1EF0, "", "F0h entries are skipped"},
      {0x1E61, "a", "a letter"},
  };
  for (const auto& c : cases) {
    Push(c.keyWord);
    EXPECT_EQ(PollKey(), c.expected) << c.what;
    EXPECT_EQ(Waiting(), 0) << c.what;
  }
}

// Both conditions are needed. Models FDh and FFh get the original functions even with the flag
// set, and model FCh gets them once the flag is clear. The machine is booted directly, without a
// session.
TEST(KeyboardFunctions, ChosenFromTheModelByteAndTheKeyboardFlag) {
  struct Case {
    std::uint8_t model;
    bool enhancedKeyboard;
    pc::KeyboardFunctions expected;
  };
  for (const Case c : {Case{0xFC, true, pc::KeyboardFunctions::Enhanced},
                       Case{0xF8, true, pc::KeyboardFunctions::Enhanced},
                       Case{0xFE, true, pc::KeyboardFunctions::Enhanced},
                       Case{0xFD, true, pc::KeyboardFunctions::Original},
                       Case{0xFF, true, pc::KeyboardFunctions::Original},
                       Case{0xFC, false, pc::KeyboardFunctions::Original}}) {
    pc::Machine machine;
    pc::MachineConfig config;
    config.modelByte = c.model;
    config.enhancedKeyboard = c.enhancedKeyboard;
    pc::Boot(machine, config);
    // The braces widen the model byte to int, so a failure prints a number and not a character.
    EXPECT_EQ(pc::DetectKeyboardFunctions(machine.memory), c.expected) << int{c.model};
  }
}

TEST_F(PollKeyTest, EmptyBufferCtrlBreakAndOrder) {
  Start();
  EXPECT_EQ(PollKey(), "");
  Push(0x0000);  // Ctrl-Break's entry
  Push(0x2D78);
  EXPECT_EQ(PollKey(), "x") << "Ctrl-Break is skipped within the same poll";
  // With nothing behind it, the Ctrl-Break entry is still taken out, and the poll returns empty.
  Push(0x0000);
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(Waiting(), 0);
  Push(0x1E61);
  Push(0x3062);
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(Waiting(), 1) << "the second key stays for whoever reads next";
  EXPECT_EQ(PollKey(), "b");
}

TEST_F(PollKeyTest, BufferHoldsFifteenKeys) {
  Start();
  // The low byte runs from 61h to 6Fh, "a" to "o", without carrying into the scan code, so each
  // key can be told apart when read back.
  for (int i = 0; i < 15; ++i)
    Push(static_cast<std::uint16_t>(0x1E61 + i));
  // Calls PushKey directly because the Push helper would report the refusal expected here as a
  // failure.
  EXPECT_FALSE(pc::PushKey(machine().memory, 0x1E61));
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(PollKey(), std::string(1, static_cast<char>(0x61 + i)));
  }
  EXPECT_EQ(PollKey(), "");
}

TEST_F(PollKeyTest, ReadBiosByteSeesTheTimerAdvance) {
  Start();
  // One second apart the tick byte differs by 18 or 19, wrapping at 256.
  for (int start = 0; start < 40; ++start) {
    // Only the low byte of the tick count is read. Forty rounds of about 18 ticks make it wrap
    // more than once, so the wrapped case is really met.
    const int before = ReadBiosByte(0x046C);
    const auto until = machine().timer.now_ns + 1'000'000'000;
    // The reads themselves move the virtual clock forward; the loop would not end if they cost no
    // time.
    while (machine().timer.now_ns < until)
      ReadBiosByte(0x046C);
    // Adding 256 keeps the difference positive across a wrap: from 250 to 12 gives (12 - 250 +
    // 256) % 256 = 18.
    const int difference = (ReadBiosByte(0x046C) - before + 256) % 256;
    EXPECT_TRUE(difference == 18 || difference == 19) << difference;
  }
  EXPECT_EQ(ReadBiosByte(0x0410) & 0x30, 0x20) << "equipment: 80x25 colour";
  EXPECT_EQ(ReadBiosByte(0x0449), 0x03);
}

}  // namespace
