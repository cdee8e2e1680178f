// The page's turns: a run in a web page is one long call, and nothing in a page may block,
// so the run hands control back to the page (Asyncify unwinds the call and rewinds it on
// the page's next animation frame) whenever it would wait for the wall clock, and at least
// once a frame's worth of wall time. The page's clock is the wall clock less the time the
// run could not have used: after each turn it is at most kMostBehind_ns ahead of emulated
// time, so that a tab hidden for a while, or a run paused, does not come back to a burst.
#pragma once

#include <chrono>
#include <cstdint>

namespace host::web {

// The run has had the processor this long without a turn: the page gets one.
inline constexpr std::int64_t kTurnEvery_ns = 12'000'000;
// Emulated time catches up on at most this much of the page's clock a turn.
inline constexpr std::int64_t kMostBehind_ns = 50'000'000;

// The page's clock, as std::chrono::steady_clock would give it.
std::chrono::steady_clock::time_point PageNow();

// Waits for the page's clock, turn by turn, until it is no more than ahead_ns further on
// than now; a turn also when kTurnEvery_ns went by since the last one. ahead_ns may be
// negative: emulated time is behind, and it is kept at most kMostBehind_ns behind.
void WaitForPage(std::int64_t ahead_ns);
// A turn if kTurnEvery_ns went by since the last one.
void TurnIfDue();
// One turn, now: the page draws, takes keys, and answers pause and resume.
void Turn();
// How many turns the page has had: keys can have come only in one.
std::uint64_t TurnsTaken();

}  // namespace host::web
