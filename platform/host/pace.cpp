#include "platform/host/pace.h"

#include <cmath>

#include "platform/pc/timer.h"

namespace host {

std::int64_t CallCost_ns(const Speed& speed) {
  return IsMax(speed) ? 0 : std::llround(static_cast<double>(kServiceCallCost_ns) / *speed.factor);
}

std::uint32_t LargestMazeNumber(const Speed& speed) {
  const std::int64_t cost_ns = CallCost_ns(speed);
  if (cost_ns <= 0) return 0;
  // A count of N needs the tick to fall half a call past the N-th read: see the probe of
  // the start time in the run.
  const double tick_ns = 1e9 / pc::kTickHz;
  return static_cast<std::uint32_t>(std::floor(tick_ns / static_cast<double>(cost_ns) - 0.5));
}

}  // namespace host
