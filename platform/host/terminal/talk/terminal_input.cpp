#include "platform/host/terminal/talk/terminal_input.h"

namespace host::terminal {

void TakeTerminalByte(TerminalInput& input, std::uint8_t byte, TerminalAnswers& answers,
                      std::int64_t now_ns) {
  InputSplitter& splitter = input.splitter;
  // A piece held past its deadline is no beginning of this byte's sequence. (An introducer
  // waits for the escape timeout only once everything waiting is read: InputWaited.)
  if (!HoldsIntroducer(splitter) && !splitter.held.empty() &&
      now_ns - input.heldSince_ns >= kReplyDeadline_ns) {
    InputTimedOut(splitter, input.typed);
  }
  // A sequence cut is still the held one's: its last byte came at heldLast_ns.
  if (!splitter.cut.empty() && now_ns - input.heldLast_ns >= kCutRestWait_ns) splitter.cut.clear();
  const std::size_t heldBefore = splitter.held.size();
  SplitInput(splitter, byte, answers, input.typed);
  if (!splitter.held.empty()) {
    // A sequence begun afresh (at this byte, or at an ESC that broke off the one before and
    // is held shorter than it was) counts from now.
    if (heldBefore == 0 || splitter.held.size() < heldBefore) input.heldSince_ns = now_ns;
    input.heldLast_ns = now_ns;
  }
  if (splitter.taken != ReplyKind::None) {
    ++input.repliesTaken;
    std::int64_t& first = input.firstReply_ns[static_cast<int>(splitter.taken)];
    if (first == 0) first = now_ns;
    splitter.taken = ReplyKind::None;
  }
}

void InputWaited(TerminalInput& input, std::int64_t now_ns) {
  InputSplitter& splitter = input.splitter;
  if (splitter.held.empty()) return;
  if (HoldsIntroducer(splitter)) {
    if (now_ns - input.heldLast_ns >= kEscapeTimeout_ns) InputPaused(splitter, input.typed);
  } else if (now_ns - input.heldSince_ns >= kReplyDeadline_ns) {
    InputTimedOut(splitter, input.typed);
  }
}

void RepliesGivenUp(TerminalInput& input) {
  InputTimedOut(input.splitter, input.typed);
}

std::optional<std::int64_t> HeldUntil_ns(const TerminalInput& input) {
  if (input.splitter.held.empty()) return std::nullopt;
  if (HoldsIntroducer(input.splitter)) return input.heldLast_ns + kEscapeTimeout_ns;
  return input.heldSince_ns + kReplyDeadline_ns;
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
  if (!input.keyBytes.empty() && now_ns > input.keyDeadline_ns && input.typed.empty() &&
      input.splitter.held.empty()) {
    input.keyBytes.clear();
  }
}

KeyDecode AddKeyByte(TerminalInput& input, std::uint8_t byte, bool moreWaiting,
                     std::int64_t now_ns) {
  input.keyBytes.push_back(byte);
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
  if (decoded.status == KeyDecodeStatus::NeedMore) return std::nullopt;
  input.keyBytes.clear();
  if (decoded.status != KeyDecodeStatus::Key) return std::nullopt;
  return decoded.keyWord;
}

std::string TakeUnusedKeyBytes(TerminalInput& input) {
  RepliesGivenUp(input);
  std::string bytes(input.keyBytes.begin(), input.keyBytes.end());
  bytes.append(input.typed.begin(), input.typed.end());
  input.keyBytes.clear();
  input.typed.clear();
  return bytes;
}

}  // namespace host::terminal
