#include "platform/host/frame_budget.h"

#include <algorithm>

namespace host {
namespace {

constexpr std::int64_t kSecond_ns = 1'000'000'000;

std::size_t Window(const FrameBudget& budget) {
  return static_cast<std::size_t>(budget.perSecond);
}

std::int64_t WindowOpens_ns(const FrameBudget& budget) {
  if (budget.counted < Window(budget)) return kNoFrameYet_ns;
  return budget.recent_ns[budget.oldest] + kSecond_ns + 1;
}

}  // namespace

FrameBudget MakeFrameBudget(int perSecond) {
  FrameBudget budget;
  budget.perSecond = std::clamp(perSecond, 1, kMostFramesPerSecond);
  return budget;
}

std::int64_t FrameSpacing_ns(const FrameBudget& budget) {
  return kSecond_ns / budget.perSecond;
}

std::int64_t FrameMinimumGap_ns(const FrameBudget& budget) {
  return FrameSpacing_ns(budget) / 4;
}

bool FrameAllowed(const FrameBudget& budget, std::int64_t now_ns) {
  return now_ns >= NextFrameAllowed_ns(budget);
}

std::int64_t NextFrameAllowed_ns(const FrameBudget& budget) {
  return std::max(budget.nextSlot_ns, WindowOpens_ns(budget));
}

void CountFrame(FrameBudget& budget, std::int64_t now_ns) {
  const std::int64_t spacing = FrameSpacing_ns(budget);
  // Frames go out on a grid of slots a spacing apart. The host's frame times wobble around
  // the wall clock by up to a pacing slice, so a grid begun afresh starts half a spacing
  // early: a frame that comes a little before its time must not cost a whole slot. A frame
  // a whole slot late or more starts the grid again: no catching up in a burst.
  const bool onGrid = budget.counted != 0 && now_ns < budget.nextSlot_ns + spacing;
  budget.nextSlot_ns = onGrid ? budget.nextSlot_ns + spacing : now_ns + spacing - spacing / 2;
  budget.nextSlot_ns = std::max(budget.nextSlot_ns, now_ns + FrameMinimumGap_ns(budget));
  budget.recent_ns[budget.oldest] = now_ns;
  budget.oldest = (budget.oldest + 1) % Window(budget);
  budget.counted = std::min(budget.counted + 1, Window(budget));
}

}  // namespace host
