/*
 * Feeds raw terminal bytes through a splitter that takes replies out, queues the typed rest, and
 * assembles keystrokes from that queue. A byte moves from splitter.held to typed, then, once taken
 * and handed to AddKeyByte, to keyBytes until it decodes. Time comes in as arguments, so stale
 * partial input goes only when DropStaleInput is called.
 */
#include "platform/host/terminal/terminal_input.h"

namespace host::terminal {

void TakeTerminalByte(TerminalInput& input, std::uint8_t byte, TerminalAnswers& answers,
                      std::int64_t now_ns) {
  const bool begun = !input.splitter.held.empty();
  const std::size_t typed = input.typed.size();
  SplitInput(input.splitter, byte, answers, input.typed);
  // Set once, when a sequence begins: later bytes of it do not extend the deadline.
  if (!begun && !input.splitter.held.empty()) input.heldDeadline_ns = now_ns + kKeystrokeGap_ns;
  // A sequence that ended without handing bytes on as typed was a reply, taken.
  if (begun && input.splitter.held.empty() && input.typed.size() == typed) ++input.repliesTaken;
}

void TerminalQuiet(TerminalInput& input) {
  InputPaused(input.splitter, input.typed);
}

void RepliesGivenUp(TerminalInput& input) {
  InputTimedOut(input.splitter, input.typed);
}

std::optional<std::uint8_t> TakeTypedByte(TerminalInput& input) {
  if (input.typed.empty()) return std::nullopt;
  const std::uint8_t byte = input.typed.front();
  input.typed.pop_front();
  return byte;
}

bool HoldsInput(const TerminalInput& input) {
  return !input.keyBytes.empty() || !input.typed.empty() || !input.splitter.held.empty();
}

bool LookForKeys(TerminalInput& input, std::int64_t coarseNow_ns) {
  if (!input.keyBytes.empty() || !input.typed.empty()) return true;
  if (coarseNow_ns == input.lastLook_ns) return false;
  input.lastLook_ns = coarseNow_ns;
  return true;
}

void DropStaleInput(TerminalInput& input, std::int64_t now_ns) {
  if (!input.keyBytes.empty() && now_ns > input.keyDeadline_ns) input.keyBytes.clear();
  // A byte held at 0 has its deadline at 50'000'000 ns: kept at exactly that time, dropped one
  // nanosecond later.
  if (!input.splitter.held.empty() && now_ns > input.heldDeadline_ns) {
    // The whole splitter is replaced so that inString goes with held.
    input.splitter = InputSplitter{};
  }
}

KeyDecode AddKeyByte(TerminalInput& input, std::uint8_t byte, bool moreWaiting,
                     std::int64_t now_ns) {
  input.keyBytes.push_back(byte);
  // Unlike the held deadline, this one is renewed by every byte.
  input.keyDeadline_ns = now_ns + kKeystrokeGap_ns;
  const KeyDecode decoded = DecodeKey(input.keyBytes, moreWaiting);
  if (decoded.status != KeyDecodeStatus::NeedMore) input.keyBytes.clear();
  return decoded;
}

std::optional<std::uint16_t> KeystrokeBeforeReply(TerminalInput& input,
                                                  std::uint64_t repliesBefore) {
  if (input.keyBytes.empty() || input.repliesTaken == repliesBefore) return std::nullopt;
  constexpr bool kNothingWaiting = false;  // a reply came behind it
  const KeyDecode decoded = DecodeKey(input.keyBytes, kNothingWaiting);
  // Still incomplete even with nothing waiting: the bytes stay for AddKeyByte to continue.
  if (decoded.status == KeyDecodeStatus::NeedMore) return std::nullopt;
  input.keyBytes.clear();
  if (decoded.status != KeyDecodeStatus::Key) return std::nullopt;
  return decoded.keyWord;
}

std::string TakeUnusedKeyBytes(TerminalInput& input) {
  // Must come first: it can move held bytes to typed, which is copied below.
  RepliesGivenUp(input);
  std::string bytes(input.keyBytes.begin(), input.keyBytes.end());
  bytes.append(input.typed.begin(), input.typed.end());
  input.keyBytes.clear();
  input.typed.clear();
  return bytes;
}

}  // namespace host::terminal
