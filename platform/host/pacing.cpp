#include "platform/host/pacing.h"

#include <cmath>
#include <ctime>
#include <thread>

namespace host {

Pacing StartPacing(const Options& options) {
  Pacing pacing;
  pacing.clock = options.clock;
  pacing.unlimited = options.unlimitedSpeed;
  pacing.callCost_ns =
      pacing.unlimited ? 0 : std::llround(static_cast<double>(kServiceCallCost_ns) / options.speed);
  if (pacing.clock == ClockMode::Real) pacing.wallStart = std::chrono::steady_clock::now();
  return pacing;
}

std::int64_t WallElapsed_ns(const Pacing& pacing) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              pacing.wallStart)
      .count();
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
