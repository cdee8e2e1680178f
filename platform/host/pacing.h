// Pacing: how emulated time relates to the wall clock. Every service call of the program
// costs the same small amount of emulated time; the real clock sleeps whenever emulated
// time runs ahead of the wall clock, the virtual clock never looks at it.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/host/pace.h"

namespace host {

// The real clock catches up with emulated time in slices of this length.
inline constexpr std::int64_t kPaceSlice_ns = 10'000'000;

struct Pacing {
  ClockMode clock = ClockMode::Real;
  bool unlimited = false;
  std::int64_t callCost_ns = kServiceCallCost_ns;
  std::chrono::steady_clock::time_point wallStart{};
};

Pacing StartPacing(ClockMode clock, const Speed& speed);
// Wall time since the start, in nanoseconds.
std::int64_t WallElapsed_ns(const Pacing& pacing);
// After the process was stopped (job control): the wall clock's origin moves on by the time
// stopped, so that emulated time goes on from emulated_ns with no catching up. The real clock
// only.
void ResumePacing(Pacing& pacing, std::int64_t emulated_ns);
// Sleeps until the wall clock has caught up with emulated time (the real clock only:
// the virtual clock has no wall time to wait for).
void WaitForWallClock(const Pacing& pacing, std::int64_t emulated_ns);
// The host's local time of day in seconds since midnight.
double LocalTimeOfDay();

}  // namespace host
