// The page's turns: a run in a web page is one long call, and nothing in a page may block,
// so the run hands control back to the page (Asyncify unwinds the call and rewinds it when
// the page calls back) whenever it would wait for the wall clock, and at least once every
// kTurnEvery_ns of the processor. A wait is a timer of the page's, at least a frame's
// worth (kLeastWait_ns), so that at --speed 1 the page wakes about as often as it draws; a
// turn that waits for nothing comes back at the page's next task. The page's clock is the
// wall clock less the time the run could not have used: after each turn it is at most
// kMostBehind_ns ahead of emulated time, so that a tab hidden for a while, or a run paused,
// does not come back to a burst.
#pragma once

#include <chrono>
#include <cstdint>

namespace host::web {

// The run has had the processor this long without a turn: the page gets one.
inline constexpr std::int64_t kTurnEvery_ns = 12'000'000;
// The shortest wait for the page's clock: a frame at the frontends' 24 a second.
inline constexpr std::int64_t kLeastWait_ns = 1'000'000'000 / 24;
// Emulated time catches up on at most this much of the page's clock a turn.
inline constexpr std::int64_t kMostBehind_ns = 50'000'000;

// The page's clock, as std::chrono::steady_clock would give it.
std::chrono::steady_clock::time_point PageNow();

// The wait for the page's clock to be ahead_ns further on than now: nothing when it is
// already there (ahead_ns <= 0), else at least kLeastWait_ns, which the page cuts short
// when a key comes.
std::int64_t WaitFor_ns(std::int64_t ahead_ns);
// Waits for the page's clock to be ahead_ns further on than now, in one turn of
// WaitFor_ns(ahead_ns); a turn also when kTurnEvery_ns went by since the last one. ahead_ns
// may be negative: emulated time is behind, and it is kept at most kMostBehind_ns behind.
void WaitForPage(std::int64_t ahead_ns);
// A turn if kTurnEvery_ns went by since the last one.
void TurnIfDue();
// One turn, now, back after wait_ns or sooner: the page draws, takes keys, and answers
// pause and resume.
void Turn(std::int64_t wait_ns = 0);
// How many turns the page has had: keys can have come only in one.
std::uint64_t TurnsTaken();

}  // namespace host::web
