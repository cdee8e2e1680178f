#include "platform/host/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::terminal {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// The terminal's input as far as it has come: bytes read one at a time.
struct Bytes {
  std::string waiting;
  std::optional<std::uint8_t> ReadByte() {
    if (waiting.empty()) return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(waiting.front());
    waiting.erase(0, 1);
    return byte;
  }
  bool ByteWaiting() const { return !waiting.empty(); }
};

struct Input {
  TerminalInput input;
  TerminalAnswers answers;
  Bytes terminal;
  std::optional<std::uint16_t> Read(std::int64_t now_ns) {
    return ReadKeystrokeFrom(input, terminal, answers, now_ns);
  }
};

TEST(TerminalInput, KeystrokesAreReadOneAtATimeAndNoFurther) {
  Input in;
  in.terminal.waiting = "ab\x1b[A";
  EXPECT_EQ(in.Read(0), 0x1E61);
  EXPECT_EQ(in.terminal.waiting, "b\x1b[A") << "what comes after stays where it was";
  EXPECT_EQ(in.Read(0), 0x3062);
  EXPECT_EQ(in.Read(0), 0x48E0);  // up
  in.terminal.waiting = "\x1b";
  EXPECT_EQ(in.Read(0), 0x011B) << "nothing right behind it: the Esc key";
  in.terminal.waiting = std::string(5000, '\xA5') + "q";
  EXPECT_EQ(in.Read(0), std::nullopt) << "a flood of bytes that are no key is left for later";
  EXPECT_EQ(in.Read(0), 0x1071) << "and the key behind it read at the next look";
}

// A keystroke whose rest does not come within kKeystrokeGap_ns is dropped; one with the
// terminal's reply right behind it is all there.
TEST(TerminalInput, AKeystrokeLeftUnfinishedIsDroppedUnlessAReplyEndsIt) {
  Input in;
  in.terminal.waiting = "\x1b[1;";
  EXPECT_EQ(in.Read(0), std::nullopt);
  EXPECT_EQ(in.Read(kKeystrokeGap_ns), std::nullopt) << "still in time";
  in.terminal.waiting = "x";
  EXPECT_EQ(in.Read(2 * kKeystrokeGap_ns + kMs), 0x2D78);

  in.terminal.waiting = "\x1b\x1b[0n";
  EXPECT_EQ(in.Read(3 * kKeystrokeGap_ns), 0x011B);
  EXPECT_EQ(in.answers.statusReplies, 1U);

  // A reply begun and not ended is dropped after the gap, with what it held.
  in.terminal.waiting = "\x1b[?62";
  EXPECT_EQ(in.Read(10 * kKeystrokeGap_ns), std::nullopt);
  in.terminal.waiting = "z";
  EXPECT_EQ(in.Read(12 * kKeystrokeGap_ns), 0x2C7A);
}

// Replies among the keys are taken out; keys around them come in order, and what is not read
// is given back in order.
TEST(TerminalInput, RepliesAmongKeysAreTakenAndTheKeysGivenBackInOrder) {
  Input in;
  in.terminal.waiting = "a\x1b[0nb\x1b[?62;cc";
  EXPECT_EQ(in.Read(0), 0x1E61);
  ReadWaiting(in.input, in.terminal, in.answers, 0);
  EXPECT_EQ(in.answers.statusReplies, 1U);
  EXPECT_TRUE(in.answers.answered);
  EXPECT_TRUE(HoldsInput(in.input));
  EXPECT_EQ(TakeUnusedKeyBytes(in.input), "bc");
  EXPECT_FALSE(HoldsInput(in.input));
}

TEST(TerminalInput, TheTerminalIsLookedAtOnceACoarseTick) {
  TerminalInput input;
  EXPECT_TRUE(LookForKeys(input, 100));
  EXPECT_FALSE(LookForKeys(input, 100));
  EXPECT_TRUE(LookForKeys(input, 101));
  input.typed.push_back('a');
  EXPECT_TRUE(LookForKeys(input, 101)) << "bytes kept are read at once";
}

}  // namespace
}  // namespace host::terminal
