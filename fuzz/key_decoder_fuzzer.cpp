// The key decoder, fed as the terminal frontend feeds it: a stream of whole keystrokes read
// one byte at a time, `moreWaiting` telling whether the byte read was the last one the
// terminal had sent so far. However the stream is cut into reads, it must decode to the
// keys its keystrokes give one by one: none invented, merged or lost.
//
// The input chooses the keystrokes from what terminals send for keys: ASCII and control
// bytes, ESC before a key (Alt), CSI and SS3 sequences with parameters and intermediate
// bytes (and the mouse, focus and paste reports that come the same way), the Linux console's
// F-keys, UTF-8 characters and bytes that can never start one. A keystroke whose meaning depends on
// nothing following it (ESC, ESC ESC, ESC [ and ESC O alone) always ends a read, as it does
// when a person types it; every other keystroke boundary may or may not end one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/host/cp437.h"
#include "platform/host/terminal/talk/key_decoder.h"

namespace {

using host::terminal::DecodeKey;
using host::terminal::KeyDecode;
using host::terminal::KeyDecodeStatus;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kMostKeystrokes = 64;

struct Keystroke {
  std::string bytes;
  bool endsRead = false;  // its meaning needs nothing to follow it at once
};

void AppendNumber(std::string& out, FuzzedDataProvider& input) {
  out += std::to_string(input.ConsumeIntegralInRange<int>(0, 99999));
}

// Up to four numbers separated by ';', perhaps with a private marker before them.
std::string Parameters(FuzzedDataProvider& input) {
  std::string text;
  const int marker = input.ConsumeIntegralInRange<int>(0, 7);
  if (marker < 4) text.push_back("<=>?"[marker]);
  const int count = input.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < count; ++i) {
    if (i > 0) text.push_back(';');
    AppendNumber(text, input);
  }
  return text;
}

std::string Utf8Character(FuzzedDataProvider& input) {
  char32_t c = input.ConsumeIntegralInRange<char32_t>(0x80, 0x10FFFF);
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xE9;
  std::string bytes;
  host::AppendUtf8(bytes, c);
  return bytes;
}

// A keystroke that never depends on what follows it.
std::string WholeKeystroke(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 6)) {
    case 0: {  // a byte of ASCII other than ESC
      auto byte = input.ConsumeIntegralInRange<char>(0, 0x7F);
      if (byte == kEsc) byte = 'x';
      return std::string(1, byte);
    }
    case 1: {  // Alt with a byte of ASCII
      auto byte = input.ConsumeIntegralInRange<char>(0, 0x7F);
      if (byte == kEsc || byte == '[' || byte == 'O') byte = 'y';
      return std::string{static_cast<char>(kEsc), byte};
    }
    case 2: {  // CSI parameters [intermediate] final; rxvt's '$' is a final of its own
      std::string bytes = "\x1b[" + Parameters(input);
      const int ending = input.ConsumeIntegralInRange<int>(0, 7);
      if (ending == 0) return bytes + '$';
      if (ending == 1) {
        auto intermediate = input.ConsumeIntegralInRange<char>(0x20, 0x2F);
        if (intermediate == '$') intermediate = ' ';
        bytes.push_back(intermediate);
      }
      auto final = input.ConsumeIntegralInRange<char>(0x40, 0x7E);
      if (final == '[' && bytes.size() == 2) final = 'A';  // ESC [ [ is the console's
      bytes.push_back(final);
      return bytes;
    }
    case 3: {  // SS3, perhaps with an old xterm's lone modifier
      std::string bytes = "\x1bO";
      if (input.ConsumeBool()) bytes.push_back(input.ConsumeIntegralInRange<char>('0', '9'));
      bytes.push_back(input.ConsumeIntegralInRange<char>(0x40, 0x7E));
      return bytes;
    }
    case 4:  // the Linux console's F1-F5
      return std::string("\x1b[[") + input.ConsumeIntegralInRange<char>('A', 'E');
    case 5:
      return Utf8Character(input);
    default: {  // a byte that can never start a UTF-8 character
      const std::uint8_t picks[] = {0x80, 0x9B, 0xBF, 0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF};
      return std::string(
          1,
          static_cast<char>(picks[input.ConsumeIntegralInRange<std::size_t>(0, sizeof picks - 1)]));
    }
  }
}

Keystroke NextKeystroke(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:  // Esc, Alt-Esc
      return {input.ConsumeBool() ? "\x1b" : "\x1b\x1b", true};
    case 1:  // Alt-[ and Alt-O, which begin CSI and SS3
      return {input.ConsumeBool() ? "\x1b[" : "\x1bO", true};
    case 2: {  // Alt before a whole keystroke, as rxvt sends Alt-Up
      const std::string inner = WholeKeystroke(input);
      return {"\x1b" + inner, inner == "[" || inner == "O"};
    }
    default:
      return {WholeKeystroke(input), false};
  }
}

// The keystroke on its own, byte by byte with the rest waiting: every proper prefix asks for
// more, and the last byte gives its key or drops it.
std::optional<std::uint16_t> DecodeAlone(const Keystroke& keystroke) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < keystroke.bytes.size(); ++i) {
    bytes.push_back(static_cast<std::uint8_t>(keystroke.bytes[i]));
    const bool last = i + 1 == keystroke.bytes.size();
    const KeyDecode decoded = DecodeKey(bytes, !last);
    if (!last) {
      fuzz::Check(decoded.status == KeyDecodeStatus::NeedMore, "a keystroke ends early");
      continue;
    }
    fuzz::Check(decoded.status != KeyDecodeStatus::NeedMore, "a whole keystroke waits for more");
    if (decoded.status == KeyDecodeStatus::Key) {
      fuzz::Check(decoded.keyWord != 0, "key word 0");
      return decoded.keyWord;
    }
  }
  return std::nullopt;
}

// Runs the frontend's loop over the reads: a byte at a time, the bytes of a keystroke kept
// until they give a key or are dropped.
std::vector<std::uint16_t> DecodeReads(const std::vector<std::string>& reads) {
  std::vector<std::uint16_t> keys;
  std::vector<std::uint8_t> pending;
  for (const std::string& read : reads) {
    for (std::size_t i = 0; i < read.size(); ++i) {
      pending.push_back(static_cast<std::uint8_t>(read[i]));
      const KeyDecode decoded = DecodeKey(pending, i + 1 < read.size());
      if (decoded.status == KeyDecodeStatus::NeedMore) continue;
      if (decoded.status == KeyDecodeStatus::Key) keys.push_back(decoded.keyWord);
      pending.clear();
    }
    fuzz::Check(pending.empty(), "a read of whole keystrokes leaves bytes waiting");
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Where the third way of cutting the stream ends its reads, one bit a keystroke.
  const auto pattern = input.ConsumeIntegral<std::uint64_t>();
  std::vector<Keystroke> keystrokes;
  std::vector<std::uint16_t> expected;
  while (input.remaining_bytes() > 0 && keystrokes.size() < kMostKeystrokes) {
    keystrokes.push_back(NextKeystroke(input));
    if (const auto key = DecodeAlone(keystrokes.back())) expected.push_back(*key);
  }
  // Three ways to cut the stream: each keystroke a read of its own, as few reads as can be,
  // and reads ending where the pattern's bits say.
  for (int cutting = 0; cutting < 3; ++cutting) {
    std::vector<std::string> reads(1);
    for (std::size_t i = 0; i < keystrokes.size(); ++i) {
      reads.back() += keystrokes[i].bytes;
      const bool cut = cutting == 0   ? true
                       : cutting == 1 ? false
                                      : ((pattern >> (i % 64)) & 1) != 0;
      if (keystrokes[i].endsRead || cut) reads.emplace_back();
    }
    fuzz::Check(DecodeReads(reads) == expected, "the reads decode to other keys");
  }
  return 0;
}
