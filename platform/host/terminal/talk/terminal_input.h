// What comes from the terminal, byte by byte: the terminal's replies taken out, the typed bytes
// kept in order, and keystrokes assembled from them. Pure state fed bytes and times (now_ns,
// wall time from any fixed origin); the frontend reads the terminal and feeds it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/terminal/talk/key_decoder.h"
#include "platform/host/terminal/talk/terminal_queries.h"

namespace host::terminal {

// The bytes of a keystroke come together; a keystroke begun and not finished within this
// time is dropped.
inline constexpr std::int64_t kKeystrokeGap_ns = 50'000'000;
// An ESC (or ESC [, ESC P, ESC _) with nothing behind it for this long, counted from when it
// came, is a key (Esc, Alt-[ ...) and not a reply's beginning. A terminal writes each reply
// whole, but a network link or a slow line may cut one: pieces 20 ms apart, or bytes 3 ms
// apart on a 300 bytes/s line, must stay one reply, so the timeout is more than twice the
// longest of those gaps; and it is short enough that the Esc key still feels immediate.
inline constexpr std::int64_t kEscapeTimeout_ns = 50'000'000;
// A reply begun is held until it ends or this long after its first byte, then dropped (never
// typed): a reply cut by a slow link comes whole within it.
inline constexpr std::int64_t kReplyDeadline_ns = 1'000'000'000;
// A reply's piece dropped at that deadline: its rest is still known as such when it comes
// within this time of the piece's last byte, the longest round trip waited for at the end.
inline constexpr std::int64_t kCutRestWait_ns = 4'000'000'000;

struct TerminalInput {
  InputSplitter splitter{};
  std::int64_t heldSince_ns = 0;   // when the sequence the splitter holds began
  std::int64_t heldLast_ns = 0;    // when its last byte came
  std::uint64_t repliesTaken = 0;  // sequences the splitter took as replies
  // When each kind of reply first came (the frontend's clock; 0: not yet).
  std::int64_t firstReply_ns[kReplyKinds] = {};
  std::deque<std::uint8_t> typed;  // key bytes not read yet, in the order typed
  // A keystroke read in part, and when its next byte is due at the latest.
  std::vector<std::uint8_t> keyBytes;
  std::int64_t keyDeadline_ns = 0;
  std::int64_t lastLook_ns = -1;  // the coarse time the terminal was last looked at for keys
};

// Takes one byte from the terminal, come at now_ns: a reply's bytes are held and taken into
// `answers`, key bytes go to `typed`.
void TakeTerminalByte(TerminalInput& input, std::uint8_t byte, TerminalAnswers& answers,
                      std::int64_t now_ns);
// Nothing more has come by now_ns, everything waiting having been read (a byte read late
// must not look like a pause): an introducer held (ESC, ESC [, ESC P, ESC _) with nothing
// behind it for kEscapeTimeout_ns is typed after all; a longer piece held since
// kReplyDeadline_ns ago is dropped.
void InputWaited(TerminalInput& input, std::int64_t now_ns);
// The terminal's input is given up on (it is given back): an introducer held is typed, a
// longer piece dropped.
void RepliesGivenUp(TerminalInput& input);
// When the splitter next gives up on what it holds by itself (InputWaited), if it holds
// anything.
std::optional<std::int64_t> HeldUntil_ns(const TerminalInput& input);
// The next typed byte, if one is kept.
std::optional<std::uint8_t> TakeTypedByte(TerminalInput& input);
// Whether input is held in any form: typed, in a keystroke begun, or in a reply begun.
bool HoldsInput(const TerminalInput& input);

// Whether the terminal is to be looked at for keys at coarseNow_ns: always with a keystroke
// begun or bytes kept, else once a tick of the coarse clock.
bool LookForKeys(TerminalInput& input, std::int64_t coarseNow_ns);
// A keystroke whose rest did not come in time is dropped, unless its rest is among the bytes
// typed or held.
void DropStaleInput(TerminalInput& input, std::int64_t now_ns);
// Adds a typed byte to the keystroke begun; `moreWaiting`: another byte is waiting right
// behind it. The bytes are kept only while the keystroke NeedMore.
KeyDecode AddKeyByte(TerminalInput& input, std::uint8_t byte, bool moreWaiting,
                     std::int64_t now_ns);
// Nothing more has come for the keystroke begun. A terminal sends a keystroke whole, so one
// with a reply taken behind it (repliesTaken moved past repliesBefore) is all there: its key,
// or nothing (its bytes dropped when they are no key). Otherwise its rest may still come.
std::optional<std::uint16_t> KeystrokeBeforeReply(TerminalInput& input,
                                                  std::uint64_t repliesBefore);
// Everything typed and not used, in order (a keystroke begun first), taken out: the
// replies given up on first.
std::string TakeUnusedKeyBytes(TerminalInput& input);

// Keystrokes with no key that one read drops before it leaves the rest for the next.
inline constexpr int kMostDiscardedAtOnce = 4096;

// Where the input comes from: the terminal (TtySession) or, in tests, bytes of their own.
// `source.ReadByte()` gives one byte if one is there, without waiting;
// `source.ByteWaiting()` tells whether one is.

// Reads what is waiting, at most `most` bytes, into the input; how many it read.
template <typename ByteSource>
int ReadWaiting(TerminalInput& input, ByteSource& source, TerminalAnswers& answers,
                std::int64_t now_ns, int most = INT32_MAX) {
  int read = 0;
  for (; read < most; ++read) {
    const std::optional<std::uint8_t> byte = source.ReadByte();
    if (!byte) break;
    TakeTerminalByte(input, *byte, answers, now_ns);
  }
  return read;
}

// Reads what is waiting into the input until the status replies counted pass `replies`.
template <typename ByteSource>
void ReadUntilStatusReply(TerminalInput& input, ByteSource& source, TerminalAnswers& answers,
                          std::uint64_t replies, std::int64_t now_ns) {
  while (answers.statusReplies == replies) {
    const std::optional<std::uint8_t> byte = source.ReadByte();
    if (!byte) return;
    TakeTerminalByte(input, *byte, answers, now_ns);
  }
}

// One whole keystroke as a key word, read byte by byte from `source` and never past its own
// bytes, if one has been typed: the typed bytes kept from before first, then the source's,
// with any replies among them taken out. Never waits.
template <typename ByteSource>
std::optional<std::uint16_t> ReadKeystrokeFrom(TerminalInput& input, ByteSource& source,
                                               TerminalAnswers& answers, std::int64_t now_ns) {
  DropStaleInput(input, now_ns);
  int discarded = 0;
  for (;;) {
    // With a keystroke begun, its rest may still be on its way: it is looked for next time.
    const std::uint64_t replies = input.repliesTaken;
    std::optional<std::uint8_t> byte = TakeTypedByte(input);
    while (!byte) {
      if (const auto read = source.ReadByte()) {
        TakeTerminalByte(input, *read, answers, now_ns);
      } else {
        InputWaited(input, now_ns);
        if (input.typed.empty()) return KeystrokeBeforeReply(input, replies);
      }
      byte = TakeTypedByte(input);
    }
    const bool more = !input.typed.empty() || !input.splitter.held.empty() || source.ByteWaiting();
    const KeyDecode decoded = AddKeyByte(input, *byte, more, now_ns);
    switch (decoded.status) {
      case KeyDecodeStatus::NeedMore:
        continue;
      case KeyDecodeStatus::Key:
        return decoded.keyWord;
      case KeyDecodeStatus::Discard:
        // A keystroke the PC has no key for: gone. What is waiting behind it is looked at
        // now, not at the next read, unless a flood of such bytes keeps coming.
        if (++discarded == kMostDiscardedAtOnce) return std::nullopt;
        continue;
    }
  }
}

}  // namespace host::terminal
