// The terminal's replies over the run: the start-up queries asked and waited for, which
// replies are still on their way, the wait for them before the terminal is given back, and
// the trace's account of what was chosen from them.
#include "platform/host/terminal/terminal_frontend.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/host/wall_clock.h"

namespace host::terminal {
namespace {

// The replies awaited: the start-up queries' until the device attributes come, the status
// request's after a frame; only from a terminal that has shown it answers.
bool AnswersAtAll(const TerminalFrontend& frontend) {
  return KeyboardOpen(frontend) && frontend.input.repliesTaken > 0;
}
// A terminal asked and silent so far, whose replies may still come (terminal_frontend.h:
// kMostReplyWait_ns): waited for unless the run was asked to end from outside.
bool SilentSoFar(const TerminalFrontend& frontend) {
  return KeyboardOpen(frontend) && frontend.input.repliesTaken == 0 && frontend.asked_ns != 0 &&
         frontend.startupStatusAsked > 0;
}
// The start-up rounds' status replies not in yet: from a terminal silent so far, one, unless
// it is not to be waited for.
int StartupStatusOwed(const TerminalFrontend& frontend) {
  if (SilentSoFar(frontend)) return frontend.waitForSilence ? 1 : 0;
  if (!AnswersAtAll(frontend)) return 0;
  const std::uint64_t replies = frontend.answers.statusReplies;
  return replies >= frontend.startupStatusAsked
             ? 0
             : static_cast<int>(frontend.startupStatusAsked - replies);
}
bool QueriesOutstanding(const TerminalFrontend& frontend) {
  return StartupStatusOwed(frontend) > 0;
}
// The status replies still owed: to the start-up rounds, and to the frames' requests, every
// one of them, those waited for in vain during the run included (a reply slower than the
// frames' wait still comes), from a terminal that answers them (a frame's, or the start-up's:
// a reply that came only at the end, behind the key) or has not yet been waited for in vain.
int StatusOwed(const TerminalFrontend& frontend) {
  if (!AnswersAtAll(frontend)) return 0;
  const StatusFlow& status = frontend.flow.status;
  const bool answersStatus = status.answering || frontend.answers.statusReplies > 0;
  if (!answersStatus && status.unanswered > 0) return StartupStatusOwed(frontend);
  const std::uint64_t asked = frontend.startupStatusAsked + status.sent;
  const std::uint64_t replies = frontend.answers.statusReplies;
  return asked > replies ? static_cast<int>(std::min<std::uint64_t>(asked - replies, 64)) : 0;
}
bool StatusOutstanding(const TerminalFrontend& frontend) {
  return StatusOwed(frontend) > StartupStatusOwed(frontend);
}
bool RepliesOutstanding(const TerminalFrontend& frontend) {
  return QueriesOutstanding(frontend) || StatusOutstanding(frontend);
}

// Sends one round of queries and reads what comes back until its status reply (the last) is
// in or the time is up. Key bytes that come meanwhile are kept; a reply still on its way is
// taken when it comes. Whether the round's replies are all in.
bool AskRound(TerminalFrontend& frontend, std::string_view queries, int wait_ms,
              const volatile std::sig_atomic_t* interrupt) {
  TtySession& tty = *frontend.tty;
  const std::int64_t deadline_ns = WallNow_ns() + std::int64_t{wait_ms} * 1'000'000;
  if (!tty.WriteAll(queries)) return false;
  if (frontend.asked_ns == 0) frontend.asked_ns = WallNow_ns();
  ++frontend.startupStatusAsked;
  while (frontend.answers.statusReplies < frontend.startupStatusAsked && !tty.InputClosed() &&
         (interrupt == nullptr || *interrupt == 0)) {
    const std::int64_t now_ns = WallNow_ns();
    if (ReadWaiting(frontend.input, tty, frontend.answers, now_ns) > 0) continue;
    const std::int64_t left_ms = (deadline_ns - now_ns + 999'999) / 1'000'000;
    if (left_ms <= 0) break;
    tty.WaitForInput_ns(left_ms * 1'000'000);
  }
  NoteRepliesAwaited(frontend);
  return frontend.answers.statusReplies >= frontend.startupStatusAsked;
}

}  // namespace

// Tells the terminal session which replies are on their way, for a restore from a signal
// handler.
void NoteRepliesAwaited(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr) return;
  frontend.tty->SetRepliesAwaited(StatusOwed(frontend), false,
                                  static_cast<int>(ReplyWait_ns(frontend) / 1'000'000));
}

void AskTerminal(TerminalFrontend& frontend, int wait_ms, const TerminalEnvironment& environment,
                 const volatile std::sig_atomic_t* interrupt) {
  // The second round only once the first has shown no multiplexer: a round that did not
  // come back in time shows nothing.
  const Utf8Probe probe = IsUtf8(environment.codeset) ? Utf8Probe::Yes : Utf8Probe::No;
  if (!AskRound(frontend, FirstQueries(probe), wait_ms, interrupt)) return;
  if (!SecondRound(frontend.answers, environment)) return;
  AskRound(frontend, SecondQueries(), wait_ms, interrupt);
}

// Before the terminal is given back: its replies still on their way are read here, in raw
// mode, rather than by the shell, for at most twice the longest round trip they have shown
// (kMostReplyWait_ns). Key bytes that come meanwhile are kept, in order, for GiveBackTypedKeys.
void AwaitOutstandingReplies(TerminalFrontend& frontend, ReplyWaitFor waitFor) {
  frontend.waitForSilence = waitFor == ReplyWaitFor::End && !frontend.endAskedFor;
  if (!RepliesOutstanding(frontend)) return;
  TtySession& tty = *frontend.tty;
  const std::int64_t deadline_ns = SilentSoFar(frontend) ? frontend.asked_ns + kMostReplyWait_ns
                                                         : WallNow_ns() + ReplyWait_ns(frontend);
  for (;;) {
    ReadWaiting(frontend.input, tty, frontend.answers, WallNow_ns());
    TakeStatusReply(frontend.flow.status, frontend.answers.statusReplies, WallNow_ns());
    if (!RepliesOutstanding(frontend)) break;
    const std::int64_t left_ms = (deadline_ns - WallNow_ns() + 999'999) / 1'000'000;
    if (left_ms <= 0) break;
    tty.WaitForInput_ns(left_ms * 1'000'000);
  }
  tty.SetRepliesAwaited(0, false, 0);  // waited for already
  frontend.waitForSilence = false;
}

std::string ChoiceFields(const TerminalFrontend& frontend) {
  const auto cellsName = [](LayoutStyle encoding) {
    switch (encoding) {
      case LayoutStyle::kHalfBlock:
        return "halfblock";
      case LayoutStyle::kQuadrant:
        return "quadrant";
      case LayoutStyle::kBraille:
        return "braille";
      case LayoutStyle::kAscii:
        return "ascii";
      case LayoutStyle::kFullBlock:
        return "fullblock";
      case LayoutStyle::kTooSmall:
      case LayoutStyle::kText:
        break;
    }
    return "none";
  };
  const char* picture = "cells";
  switch (frontend.maker.protocol) {
    case PixelProtocol::Kitty:
      picture = "kitty";
      break;
    case PixelProtocol::Sixel:
      picture = "sixel";
      break;
    case PixelProtocol::Iterm:
      picture = "iterm";
      break;
    case PixelProtocol::Auto:
    case PixelProtocol::Cells:
      break;
  }
  std::string fields = std::string(",\"picture\":\"") + picture + "\"";
  if (frontend.maker.protocol == PixelProtocol::Cells) {
    fields += std::string(",\"cells\":\"") + cellsName(frontend.cellsDrawn) + "\"";
  }
  const bool trueColour = frontend.maker.style.colourMode == ColourMode::TrueColour;
  fields += std::string(",\"colours\":\"") + (trueColour ? "24-bit" : "16") + "\"";
  if (frontend.terminal != nullptr) {
    fields += ",\"terminal\":\"" + std::string(frontend.terminal->name) + "\"";
  }
  if (frontend.asked_ns == 0) return fields;
  fields += ",\"answers\":{";
  bool first = true;
  for (int kind = 0; kind < kReplyKinds; ++kind) {
    const std::int64_t at_ns = frontend.input.firstReply_ns[kind];
    const auto reply = static_cast<ReplyKind>(kind);
    if (at_ns == 0 || reply == ReplyKind::Status || reply == ReplyKind::Other) continue;
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", static_cast<double>(at_ns - frontend.asked_ns) / 1e6);
    fields += std::string(first ? "" : ",") + "\"" + ReplyName(reply) + "\":" + took;
    first = false;
  }
  return fields + "}";
}

std::int64_t ReplyWait_ns(const TerminalFrontend& frontend) {
  std::int64_t longest_ns = frontend.flow.status.longestRoundTrip_ns;
  // The first status reply is the start-up's first round's: its round trip, a frame's
  // included (a terminal slow to answer at the start is as slow at the end).
  const std::int64_t status_ns = frontend.input.firstReply_ns[static_cast<int>(ReplyKind::Status)];
  if (status_ns != 0 && frontend.asked_ns != 0) {
    longest_ns = std::max(longest_ns, status_ns - frontend.asked_ns);
  }
  return std::clamp(2 * longest_ns, kLeastReplyWait_ns, kMostReplyWait_ns);
}

}  // namespace host::terminal
