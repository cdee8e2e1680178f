#include "platform/host/pacing.h"

#include <cmath>
#include <ctime>
#include <thread>

#include "platform/pc/timer.h"

namespace host {

std::int64_t CallCost_ns(const Options& options) {
  return options.unlimitedSpeed
             ? 0
             : std::llround(static_cast<double>(kServiceCallCost_ns) / options.speed);
}

std::uint32_t LargestMazeNumber(const Options& options) {
  const std::int64_t cost_ns = CallCost_ns(options);
  if (cost_ns <= 0) return 0;
  // A count of N needs the tick to fall half a call past the N-th read: see the probe of
  // the start time in the run.
  const double tick_ns = 1e9 / pc::kTickHz;
  return static_cast<std::uint32_t>(std::floor(tick_ns / static_cast<double>(cost_ns) - 0.5));
}

Pacing StartPacing(const Options& options) {
  Pacing pacing;
  pacing.clock = options.clock;
  pacing.unlimited = options.unlimitedSpeed;
  pacing.callCost_ns = CallCost_ns(options);
  if (pacing.clock == ClockMode::Real) pacing.wallStart = std::chrono::steady_clock::now();
  return pacing;
}

std::int64_t WallElapsed_ns(const Pacing& pacing) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              pacing.wallStart)
      .count();
}

void ResumePacing(Pacing& pacing, std::int64_t emulated_ns) {
  if (pacing.clock != ClockMode::Real) return;
  // The time since the last service call, the stop within it: the wall clock no further on
  // than emulated time.
  const std::int64_t behind_ns = WallElapsed_ns(pacing) - emulated_ns;
  if (behind_ns > 0) pacing.wallStart += std::chrono::nanoseconds(behind_ns);
}

void WaitForWallClock(const Pacing& pacing, std::int64_t emulated_ns) {
  if (pacing.clock != ClockMode::Real) return;
  const auto ahead_ns = emulated_ns - WallElapsed_ns(pacing);
  if (ahead_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ahead_ns));
}

double LocalTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto fraction =
      std::chrono::duration<double>(now.time_since_epoch()).count() - static_cast<double>(seconds);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + std::max(0.0, fraction);
}

}  // namespace host
