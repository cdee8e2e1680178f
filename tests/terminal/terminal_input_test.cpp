#include "platform/host/terminal/talk/terminal_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  in.terminal.waiting = std::string(5000, '\xA5') + "q";
  EXPECT_EQ(in.Read(0), std::nullopt) << "a flood of bytes that are no key is left for later";
  EXPECT_EQ(in.Read(0), 0x1071) << "and the key behind it read at the next look";
}

// What the terminal sends, piece by piece: `bytes` come at `at_ms`, and the input is read
// then (until no keystroke comes), and also at every time in `looks_ms`, in time order.
struct Piece {
  int at_ms;
  std::string_view bytes;
};

// Kitty's replies to the start-up queries, whole.
constexpr std::string_view kKittyReplies =
    "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;9t\x1b[4;600;900t"
    "\x1bP1$r48:2:1:2:3m\x1b\\\x1bP0+r524742\x1b\\\x1b[?62;c";

// `text` cut into pieces of `size` bytes, `apart_ms` apart from `from_ms`.
std::vector<Piece> InPieces(std::string_view text, std::size_t size, double apart_ms,
                            int from_ms = 0) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0, n = 0; at < text.size(); at += size, ++n) {
    pieces.push_back(
        {from_ms + static_cast<int>(static_cast<double>(n) * apart_ms), text.substr(at, size)});
  }
  return pieces;
}

std::vector<Piece> Then(std::vector<Piece> pieces, std::vector<Piece> more) {
  pieces.insert(pieces.end(), more.begin(), more.end());
  return pieces;
}

struct InputCase {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<int> looks_ms;        // further reads with nothing new
  std::vector<std::uint16_t> keys;  // the keystrokes read, in order
  std::uint64_t replies;            // replies taken
  bool answered = false;            // a status reply among them: every reply before it is in
};

// The input in time: replies whole or in pieces, at any rate, are taken and give no key; a
// lone ESC is the Esc key only once nothing has followed it for the escape timeout; a piece
// of a reply that never ends is dropped at the deadline, never typed.
TEST(TerminalInput, RepliesInPiecesAndKeysInTime) {
  constexpr int kEsc = static_cast<int>(kEscapeTimeout_ns / kMs);
  constexpr int kDeadline = static_cast<int>(kReplyDeadline_ns / kMs);
  const InputCase cases[] = {
      {"every reply form whole, among keys",
       {{0,
         "a\x1b[?62;4c"
         "b\x1b[0n\x1b[6;20;9t\x1b[?2;0;800;600S\x1b_Gi=31;OK\x1b\\\x1bP>|XTerm(379)\x1b\\"
         "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1bP1+r5463\x1b\\\x1bP0+r524742\x1b\\c"}},
       {},
       {0x1E61, 0x3062, 0x2E63},
       9,
       true},
      {"kitty's replies in 7-byte pieces 20 ms apart", InPieces(kKittyReplies, 7, 20), {}, {}, 7},
      {"kitty's replies at 300 bytes a second",
       InPieces(kKittyReplies, 1, 1000.0 / 300),
       {},
       {},
       7},
      {"a cell size cut after its first byte, the rest 40 ms later",
       {{0, "\x1b"}, {40, "[6;20;9t"}, {41, "x"}},
       {},
       {0x2D78},
       1},
      {"a cell size cut, no marker, the rest 300 ms later",
       {{0, "\x1b[6;2"}, {300, "0;9t"}, {301, "x"}},
       {},
       {0x2D78},
       1},
      {"a lone ESC is the Esc key once the escape timeout has passed",
       {{0, "\x1b"}},
       {kEsc - 1, kEsc},
       {0x011B},
       0},
      {"ESC [ alone is Alt-[ after the timeout", {{0, "\x1b["}}, {kEsc}, {0x1A00}, 0},
      {"an arrow key cut after its ESC", {{0, "\x1b"}, {20, "[A"}}, {kEsc + 20}, {0x48E0}, 0},
      {"Esc with a status reply right behind it", {{0, "\x1b\x1b[0n"}}, {}, {0x011B}, 1, true},
      {"Esc and a status reply 30 ms later", {{0, "\x1b"}, {30, "\x1b[0n"}}, {}, {0x011B}, 1, true},
      {"Alt-x", {{0, "\x1bx"}}, {}, {0x2D00}, 0},
      {"a status reply cut before its end, the key after it",
       {{0, "a\x1b[0"}, {25, "nb"}},
       {},
       {0x1E61, 0x3062},
       1,
       true},
      {"a piece that never ends is dropped at the deadline, never typed",
       {{0, "\x1b[6;20"}, {kDeadline + 1, "x"}},
       {kDeadline - 1, kDeadline},
       {0x2D78},
       0},
      {"a piece read again only after its deadline is dropped before the next byte",
       {{0, "\x1b[6;20"}, {kDeadline + 1, "x"}},
       {},
       {0x2D78},
       0},
      {"a cell size cut, its rest after the deadline: taken, not typed",
       {{0, "\x1b[6;1"}, {kDeadline + 200, "7;8t"}, {kDeadline + 201, "x"}},
       {kDeadline},
       {0x2D78},
       1},
      {"a key after a piece dropped at the deadline is still a key",
       {{0, "\x1b[6;1"}, {kDeadline + 200, "7"}},
       {kDeadline, kDeadline + 200 + kEsc},
       {0x0837},
       0},
      {"a piece dropped at the deadline, then a key that ends no reply",
       {{0, "\x1b[6;1"}, {kDeadline + 200, "7x"}},
       {kDeadline},
       {0x0837, 0x2D78},
       0},
      {"a piece dropped at the deadline, then the next reply whole",
       {{0, "\x1b[6;1"}, {kDeadline + 200, "\x1b[0n7"}},
       {kDeadline, kDeadline + 200 + kEsc},
       {0x0837},
       1,
       true},
      {"a control string that never ends, then a key",
       {{0, "\x1bP>|kit"}, {kDeadline + 5, "q"}},
       {},
       {0x1071},
       0},
      {"a piece broken off by a key is dropped, the key kept",
       {{0, "\x1b[?62;"}, {10, "\x01"}},
       {},
       {0x1E01},
       0},
      {"a replies' burst in pieces with keys between",
       Then(InPieces(kKittyReplies.substr(0, 40), 9, 15), {{200, "z"}}),
       {},
       {0x2C7A},
       3},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Input in;
    std::vector<std::uint16_t> keys;
    const auto readAll = [&](std::int64_t now_ns) {
      while (const auto key = in.Read(now_ns))
        keys.push_back(*key);
    };
    std::size_t look = 0;
    for (const Piece& piece : c.pieces) {
      for (; look < c.looks_ms.size() && c.looks_ms[look] < piece.at_ms; ++look)
        readAll(c.looks_ms[look] * kMs);
      in.terminal.waiting += piece.bytes;
      readAll(piece.at_ms * kMs);
    }
    for (; look < c.looks_ms.size(); ++look)
      readAll(c.looks_ms[look] * kMs);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(in.input.repliesTaken, c.replies);
    EXPECT_EQ(in.answers.answered, c.answered);
    EXPECT_EQ(TakeUnusedKeyBytes(in.input), "") << "bytes left for the shell";
  }
}

// A keystroke whose rest does not come within kKeystrokeGap_ns is dropped.
TEST(TerminalInput, AKeystrokeLeftUnfinishedIsDropped) {
  Input in;
  in.terminal.waiting = "\xC3";  // a UTF-8 character's first byte
  EXPECT_EQ(in.Read(0), std::nullopt);
  EXPECT_EQ(in.Read(kKeystrokeGap_ns), std::nullopt) << "still in time";
  in.terminal.waiting = "x";
  EXPECT_EQ(in.Read(2 * kKeystrokeGap_ns + kMs), 0x2D78);
  in.terminal.waiting = "\xC3";
  EXPECT_EQ(in.Read(3 * kKeystrokeGap_ns), std::nullopt);
  in.terminal.waiting = "\xA9";
  EXPECT_EQ(in.Read(3 * kKeystrokeGap_ns + kMs), 0x0082) << "é, its two bytes in time";
}

// Replies among the keys are taken out, and when each kind first came is kept; keys around
// them come in order, and what is not read is given back in order.
TEST(TerminalInput, RepliesAmongKeysAreTakenAndTheKeysGivenBackInOrder) {
  Input in;
  in.terminal.waiting = "a\x1b[0nb\x1b[?62;cc";
  EXPECT_EQ(in.Read(0), 0x1E61);
  ReadWaiting(in.input, in.terminal, in.answers, 7 * kMs);
  EXPECT_EQ(in.answers.statusReplies, 1U);
  EXPECT_TRUE(in.answers.answered);
  EXPECT_EQ(in.input.firstReply_ns[static_cast<int>(ReplyKind::Status)], 7 * kMs)
      << "not read with the key before it";
  EXPECT_EQ(in.input.firstReply_ns[static_cast<int>(ReplyKind::Attributes)], 7 * kMs);
  EXPECT_TRUE(HoldsInput(in.input));
  EXPECT_EQ(TakeUnusedKeyBytes(in.input), "bc");
  EXPECT_FALSE(HoldsInput(in.input));
  // Given back, an introducer held is a key; a piece of a reply is not.
  in.terminal.waiting = "\x1b[?6";
  ReadWaiting(in.input, in.terminal, in.answers, 8 * kMs);
  EXPECT_EQ(TakeUnusedKeyBytes(in.input), "");
  in.terminal.waiting = "\x1b";
  ReadWaiting(in.input, in.terminal, in.answers, 9 * kMs);
  EXPECT_EQ(HeldUntil_ns(in.input), 9 * kMs + kEscapeTimeout_ns);
  EXPECT_EQ(TakeUnusedKeyBytes(in.input), "\x1b");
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
