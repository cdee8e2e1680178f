#include "platform/host/pacing.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "platform/host/wall_clock.h"

#ifdef __EMSCRIPTEN__
#include "platform/host/web/page_turns.h"
#endif

namespace host {
namespace {

// The wall clock; in a web page the page's, which the run waits for by giving the page its
// turns (platform/host/web/page_turns.h).
std::chrono::steady_clock::time_point WallNow() {
#ifdef __EMSCRIPTEN__
  return web::PageNow();
#else
  return SteadyNow();
#endif
}

}  // namespace

Pacing StartPacing(ClockMode clock, const Speed& speed) {
  Pacing pacing;
  pacing.clock = clock;
  pacing.unlimited = IsMax(speed);
  pacing.callCost_ns = CallCost_ns(speed);
  if (pacing.clock == ClockMode::Real) pacing.wallStart = WallNow();
  return pacing;
}

std::int64_t WallElapsed_ns(const Pacing& pacing) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(WallNow() - pacing.wallStart).count();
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
#ifdef __EMSCRIPTEN__
  web::WaitForPage(ahead_ns);
#else
  if (ahead_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ahead_ns));
#endif
}

double LocalTimeOfDay() {
  // clock_gettime, not std::chrono::system_clock, for the reason SteadyNow() gives.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  const double fraction = static_cast<double>(now.tv_nsec) / 1e9;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace host
