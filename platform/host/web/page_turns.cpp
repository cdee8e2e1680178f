#include "platform/host/web/page_turns.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/host/wall_clock.h"

namespace host::web {
namespace {

using Clock = std::chrono::steady_clock;

Clock::duration gSkipped{};  // wall time the page's clock leaves out
Clock::time_point gLastTurnEnd = SteadyNow();
std::uint64_t gTurns = 0;

// The page's side (web/page.js): resolves after wait_ms (at the page's next task for 0, at
// once when a key comes), and not before the run is resumed when it is paused or its tab
// is shown again when hidden. Under node, at once.
EM_ASYNC_JS(void, AwaitPageTurn, (double wait_ms), { await Module.mazewalkPage.turn(wait_ms); });

void KeepAtMostBehind(Clock::time_point emulated) {
  const auto behind = PageNow() - emulated;
  const auto most = std::chrono::nanoseconds(kMostBehind_ns);
  if (behind > most) gSkipped += behind - most;
}

}  // namespace

Clock::time_point PageNow() {
  return SteadyNow() - gSkipped;
}

std::int64_t WaitFor_ns(std::int64_t ahead_ns) {
  return ahead_ns <= 0 ? 0 : std::max(ahead_ns, kLeastWait_ns);
}

void Turn(std::int64_t wait_ns) {
  AwaitPageTurn(static_cast<double>(wait_ns) / 1e6);
  gLastTurnEnd = SteadyNow();
  ++gTurns;
}

std::uint64_t TurnsTaken() {
  return gTurns;
}

void TurnIfDue() {
  if (SteadyNow() - gLastTurnEnd >= std::chrono::nanoseconds(kTurnEvery_ns)) Turn();
}

void WaitForPage(std::int64_t ahead_ns) {
  const Clock::time_point emulated = PageNow() + std::chrono::nanoseconds(ahead_ns);
  TurnIfDue();
  const std::int64_t left_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(emulated - PageNow()).count();
  // One wait, at least as long as what is left: cut short by a key, the run goes on to
  // read it, a little ahead of the page's clock until its next wait.
  if (left_ns > 0) Turn(WaitFor_ns(left_ns));
  KeepAtMostBehind(emulated);
}

}  // namespace host::web
