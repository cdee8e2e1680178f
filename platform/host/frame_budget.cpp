#include "platform/host/frame_budget.h"

#include <algorithm>

namespace host {
namespace {

constexpr std::int64_t kSecond_ns = 1'000'000'000;

std::int64_t WindowOpens_ns(const FrameBudget& budget) {
  if (budget.counted < budget.recent_ns.size()) return kNoFrameYet_ns;
  return budget.recent_ns[budget.oldest] + kSecond_ns + 1;
}

}  // namespace

bool FrameAllowed(const FrameBudget& budget, std::int64_t now_ns) {
  return now_ns >= NextFrameAllowed_ns(budget);
}

std::int64_t NextFrameAllowed_ns(const FrameBudget& budget) {
  return std::max(budget.nextSlot_ns, WindowOpens_ns(budget));
}

void CountFrame(FrameBudget& budget, std::int64_t now_ns) {
  const bool onGrid = budget.counted != 0 && now_ns < budget.nextSlot_ns + kFrameSpacing_ns;
  // A frame a whole slot late or more starts the grid again: no catching up in a burst.
  budget.nextSlot_ns = onGrid ? budget.nextSlot_ns + kFrameSpacing_ns
                              : now_ns + kFrameSpacing_ns - kFrameEarliness_ns;
  budget.nextSlot_ns = std::max(budget.nextSlot_ns, now_ns + kFrameMinimumGap_ns);
  budget.recent_ns[budget.oldest] = now_ns;
  budget.oldest = (budget.oldest + 1) % budget.recent_ns.size();
  budget.counted = std::min(budget.counted + 1, budget.recent_ns.size());
}

}  // namespace host
