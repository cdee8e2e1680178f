#include "platform/host/web/page_turns.h"

#include <emscripten.h>

namespace host::web {
namespace {

using Clock = std::chrono::steady_clock;

Clock::duration gSkipped{};  // wall time the page's clock leaves out
Clock::time_point gLastTurnEnd = Clock::now();
std::uint64_t gTurns = 0;

// The page's side (web/page.js): resolves at its next animation frame, and not before the
// run is resumed when it is paused. Under node, where there are no frames, at once.
EM_ASYNC_JS(void, AwaitPageTurn, (), { await Module.mazewalkPage.turn(); });

void KeepAtMostBehind(Clock::time_point emulated) {
  const auto behind = PageNow() - emulated;
  const auto most = std::chrono::nanoseconds(kMostBehind_ns);
  if (behind > most) gSkipped += behind - most;
}

}  // namespace

Clock::time_point PageNow() {
  return Clock::now() - gSkipped;
}

void Turn() {
  AwaitPageTurn();
  gLastTurnEnd = Clock::now();
  ++gTurns;
}

std::uint64_t TurnsTaken() {
  return gTurns;
}

void TurnIfDue() {
  if (Clock::now() - gLastTurnEnd >= std::chrono::nanoseconds(kTurnEvery_ns)) Turn();
}

void WaitForPage(std::int64_t ahead_ns) {
  const Clock::time_point emulated = PageNow() + std::chrono::nanoseconds(ahead_ns);
  TurnIfDue();
  while (PageNow() < emulated)
    Turn();
  KeepAtMostBehind(emulated);
}

}  // namespace host::web
