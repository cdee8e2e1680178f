// The splitter of the terminal's input into its replies and the bytes of typed keys, fed as
// the terminal frontend feeds it: a byte at a time, with pauses where the terminal has sent
// nothing more yet.
//
// The input plays two parts. First, a stream of whole replies (device attributes, graphics
// attributes, cell and text-area sizes, status reports, XTVERSION, DECRQSS and kitty's
// graphics answers) among whole keystrokes, paused between them or inside a reply: the keys'
// bytes must come out exactly, in order, and the replies must all be taken, none of their
// bytes among the keys. Then the same in time, through the terminal's input room: every
// token cut into pieces that come less than the escape timeout apart, a lone Esc followed
// by a pause of at least the escape timeout, and replies cut short and never finished, whose
// bytes must be dropped at the deadline and never typed. Then the rest of the input as raw
// bytes, pauses and give-ups anywhere: nothing may be invented, and what is held stays
// bounded.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/host/terminal/talk/terminal_input.h"
#include "platform/host/terminal/talk/terminal_queries.h"

namespace {

using host::terminal::InputPaused;
using host::terminal::InputSplitter;
using host::terminal::InputTimedOut;
using host::terminal::InputWaited;
using host::terminal::kCutRestWait_ns;
using host::terminal::kEscapeTimeout_ns;
using host::terminal::kReplyDeadline_ns;
using host::terminal::SplitInput;
using host::terminal::TakeTerminalByte;
using host::terminal::TerminalAnswers;
using host::terminal::TerminalInput;

constexpr std::size_t kMostTokens = 48;
// A reply held longer than this is given up on by the splitter itself.
constexpr std::size_t kMostHeld = 4200;

std::string Number(FuzzedDataProvider& input, int most) {
  return std::to_string(input.ConsumeIntegralInRange<int>(0, most));
}

struct Token {
  std::string bytes;
  bool key = false;
  bool status = false;      // a status report (CSI 0 n or CSI 3 n)
  bool attributes = false;  // primary device attributes
  bool endsRead = false;    // a lone ESC: the terminal has sent nothing behind it
};

Token Key(FuzzedDataProvider& input) {
  Token token;
  token.key = true;
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: {  // a byte other than ESC
      auto byte = input.ConsumeIntegral<char>();
      if (byte == '\x1b') byte = 'q';
      token.bytes = std::string(1, byte);
      break;
    }
    case 1: {  // a cursor, editing or function key as CSI, perhaps with a modifier
      const std::string finals = "ABCDHF~PQRSZ";
      const char finalByte =
          finals[input.ConsumeIntegralInRange<std::size_t>(0, finals.size() - 1)];
      token.bytes = "\x1b[";
      if (finalByte == 'R') {
        // F3: with two numbers only as a modifier after 1, since any other pair is a
        // cursor report, which a terminal may send in place of a status reply.
        if (input.ConsumeBool()) {
          token.bytes += "1;" + std::to_string(input.ConsumeIntegralInRange<int>(2, 16));
        }
      } else {
        if (input.ConsumeBool()) token.bytes += Number(input, 24);
        if (input.ConsumeBool()) token.bytes += ";" + Number(input, 16);
      }
      token.bytes.push_back(finalByte);
      break;
    }
    case 2:  // SS3
      token.bytes = std::string("\x1bO") + "ABCDPQRS"[input.ConsumeIntegralInRange<int>(0, 7)];
      break;
    case 3: {  // Alt with a letter that begins no reply
      auto letter = input.ConsumeIntegralInRange<char>('a', 'z');
      token.bytes = std::string("\x1b") + letter;
      break;
    }
    default:  // Esc, alone
      token.bytes = "\x1b";
      token.endsRead = true;
      break;
  }
  return token;
}

Token Reply(FuzzedDataProvider& input) {
  Token token;
  switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      token.bytes = "\x1b[?" + Number(input, 65) + ";4;" + Number(input, 29) + "c";
      token.attributes = true;
      break;
    case 1:
      token.bytes = "\x1b[?" + Number(input, 2) + ";" + Number(input, 3) + ";" +
                    Number(input, 4096) + (input.ConsumeBool() ? ";" + Number(input, 4096) : "") +
                    "S";
      break;
    case 2:
      token.bytes = "\x1b[" + std::string(input.ConsumeBool() ? "6;" : "4;") + Number(input, 2000) +
                    ";" + Number(input, 4000) + "t";
      break;
    case 3:
      token.bytes = input.ConsumeBool() ? "\x1b[0n" : "\x1b[3n";
      token.status = true;
      break;
    case 4:
      token.bytes = "\x1bP>|" + input.ConsumeRandomLengthString(40) + "\x1b\\";
      break;
    case 5:
      token.bytes = "\x1bP1$r0;48:2::" + Number(input, 255) + ":2:3m\x1b\\";
      break;
    case 6:
      token.bytes =
          "\x1b_Gi=" + Number(input, 99) + ";" + (input.ConsumeBool() ? "OK" : "ENOENT") + "\x1b\\";
      break;
    default:
      token.bytes = "\x1bP1+r524742=" + Number(input, 99) + "\x1b\\";
      break;
  }
  // A string's text is whatever the terminal put there, short of the bytes that end it.
  for (std::size_t i = 3; i + 2 < token.bytes.size(); ++i) {
    const char c = token.bytes[i];
    if (c == '\x1b' || c == '\x07' || c == '\x9c' || c == '\x18' || c == '\x1a')
      token.bytes[i] = '.';
  }
  return token;
}

void Feed(InputSplitter& splitter, std::uint8_t byte, TerminalAnswers& answers,
          std::deque<std::uint8_t>& keys) {
  SplitInput(splitter, byte, answers, keys);
  fuzz::Check(splitter.held.size() <= kMostHeld, "the splitter holds ever more");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  InputSplitter splitter;
  TerminalAnswers answers;
  std::deque<std::uint8_t> keys;

  // Whole replies among whole keystrokes.
  std::string expectedKeys;
  std::uint64_t statusReports = 0;
  bool attributes = false;
  const std::size_t tokens = input.ConsumeIntegralInRange<std::size_t>(0, kMostTokens);
  for (std::size_t t = 0; t < tokens && input.remaining_bytes() > 0; ++t) {
    const Token token = input.ConsumeBool() ? Key(input) : Reply(input);
    for (std::size_t i = 0; i < token.bytes.size(); ++i) {
      Feed(splitter, static_cast<std::uint8_t>(token.bytes[i]), answers, keys);
      // A reply's longer beginnings may wait for the rest of it.
      if (!token.key && i >= 2 && i + 1 < token.bytes.size() && input.ConsumeBool()) {
        InputPaused(splitter, keys);
      }
    }
    if (token.endsRead || input.ConsumeBool()) InputPaused(splitter, keys);
    if (token.key) expectedKeys += token.bytes;
    statusReports += token.status ? 1 : 0;
    attributes = attributes || token.attributes;
  }
  InputPaused(splitter, keys);
  fuzz::Check(splitter.held.empty(), "a whole stream leaves bytes held");
  const std::string gotKeys(keys.begin(), keys.end());
  fuzz::Check(gotKeys == expectedKeys, "the keys typed among the replies came out otherwise");
  fuzz::Check(answers.statusReplies == statusReports, "status reports miscounted");
  fuzz::Check(!attributes || answers.sixel, "the device attributes' sixel was not taken");

  // In time, through the input room: tokens in pieces, replies cut short among them.
  {
    TerminalInput timed;
    TerminalAnswers timedAnswers;
    std::string expected;
    std::uint64_t replies = 0;
    std::int64_t now_ns = 0;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, kMostTokens);
    for (std::size_t t = 0; t < count && input.remaining_bytes() > 0; ++t) {
      const Token token = input.ConsumeBool() ? Key(input) : Reply(input);
      // A reply cut short: at least three bytes of it (an introducer alone would be a key).
      const bool cut =
          !token.key && token.bytes.size() > 3 && input.ConsumeIntegral<int>() % 5 == 0;
      const std::size_t length =
          cut ? input.ConsumeIntegralInRange<std::size_t>(3, token.bytes.size() - 1)
              : token.bytes.size();
      // Pieces less than the escape timeout apart, the whole well within the deadline.
      const std::int64_t mostGap_ns =
          std::min<std::int64_t>(kEscapeTimeout_ns - 1, kReplyDeadline_ns / 2 / 64);
      for (std::size_t i = 0; i < length; ++i) {
        if (i > 0 && input.ConsumeBool()) {
          now_ns += input.ConsumeIntegralInRange<std::int64_t>(0, mostGap_ns);
          if (input.ConsumeBool()) InputWaited(timed, now_ns);  // a look between pieces
        }
        TakeTerminalByte(timed, static_cast<std::uint8_t>(token.bytes[i]), timedAnswers, now_ns);
      }
      if (token.key) expected += token.bytes;
      if (!token.key && !cut) ++replies;
      // A lone Esc is one once nothing has followed it for the escape timeout; a piece that
      // never ends is given up at the deadline, and its rest waited for a while longer (bytes
      // typed meanwhile that complete it as a reply are taken as its rest: not modelled here).
      const std::int64_t pause_ns = cut              ? kReplyDeadline_ns + kCutRestWait_ns
                                    : token.endsRead ? kEscapeTimeout_ns
                                                     : 0;
      now_ns += pause_ns + input.ConsumeIntegralInRange<std::int64_t>(0, 3 * kEscapeTimeout_ns);
      if (pause_ns > 0 || input.ConsumeBool()) InputWaited(timed, now_ns);
      fuzz::Check(timed.splitter.held.size() <= kMostHeld, "the input holds ever more");
    }
    now_ns += kReplyDeadline_ns;
    InputWaited(timed, now_ns);
    fuzz::Check(timed.splitter.held.empty(), "bytes held past the deadline");
    const std::string typed(timed.typed.begin(), timed.typed.end());
    fuzz::Check(typed == expected, "in time, the keys typed came out otherwise");
    fuzz::Check(timed.repliesTaken == replies, "in time, the replies were miscounted");
  }

  // The rest as raw bytes, with pauses and give-ups anywhere.
  keys.clear();
  splitter = {};
  std::size_t fed = 0;
  while (input.remaining_bytes() > 0) {
    const auto byte = input.ConsumeIntegral<std::uint8_t>();
    if (byte == 0xFE && input.remaining_bytes() > 0) {  // a pause or a give-up, not a byte
      if (input.ConsumeBool()) {
        InputPaused(splitter, keys);
      } else {
        InputTimedOut(splitter, keys);
      }
      continue;
    }
    Feed(splitter, byte, answers, keys);
    ++fed;
  }
  InputTimedOut(splitter, keys);
  fuzz::Check(splitter.held.empty(), "bytes held after giving up");
  fuzz::Check(keys.size() <= fed, "more key bytes than bytes");
  return 0;
}
