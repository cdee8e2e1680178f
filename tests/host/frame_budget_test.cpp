#include "platform/host/frame_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace host {
namespace {

constexpr std::int64_t kMillisecond_ns = 1'000'000;
constexpr std::int64_t kSecond_ns = 1000 * kMillisecond_ns;

// Sixty frames a second, the most: the cases below are in its figures.
const std::int64_t kSpacing_ns = FrameSpacing_ns(MakeFrameBudget(60));
const std::int64_t kGap_ns = FrameMinimumGap_ns(MakeFrameBudget(60));

// Offers a frame at each of the times; the times a budget of `perSecond` let through.
std::vector<std::int64_t> Presented(const std::vector<std::int64_t>& offers, int perSecond = 60) {
  FrameBudget budget = MakeFrameBudget(perSecond);
  std::vector<std::int64_t> out;
  for (const std::int64_t t : offers) {
    if (!FrameAllowed(budget, t)) continue;
    CountFrame(budget, t);
    out.push_back(t);
  }
  return out;
}

// The most frames within any one second.
int BusiestSecond(const std::vector<std::int64_t>& frames) {
  int most = 0;
  std::size_t first = 0;
  for (std::size_t last = 0; last < frames.size(); ++last) {
    while (frames[last] - frames[first] >= kSecond_ns)
      ++first;
    most = std::max(most, static_cast<int>(last - first + 1));
  }
  return most;
}

TEST(FrameBudget, EmulatedTimeRacingAheadGetsItsRateOfEvenFramesAWallSecond) {
  // Under the virtual clock frames are offered as fast as the loop runs.
  std::vector<std::int64_t> offers;
  for (std::int64_t t = 0; t < 5 * kSecond_ns; t += kMillisecond_ns / 10)
    offers.push_back(t);
  for (const int rate : {60, kDefaultFramesPerSecond, 24, 7, 1}) {
    SCOPED_TRACE(rate);
    const std::vector<std::int64_t> frames = Presented(offers, rate);
    EXPECT_LE(BusiestSecond(frames), rate);
    EXPECT_GE(frames.size(), 5u * static_cast<unsigned>(rate) - 1);
    const std::int64_t spacing = FrameSpacing_ns(MakeFrameBudget(rate));
    for (std::size_t i = 1; i < frames.size(); ++i) {
      ASSERT_GE(frames[i] - frames[i - 1], spacing - spacing / 2) << i;
    }
  }
  EXPECT_EQ(MakeFrameBudget(0).perSecond, 1);
  EXPECT_EQ(MakeFrameBudget(1000).perSecond, kMostFramesPerSecond);
}

TEST(FrameBudget, FramesThatWobbleAroundTheirTimeAreNotLost) {
  // The real clock offers a frame every 1/60 s of emulated time, which runs up to a pacing
  // slice ahead of the wall clock: each offer lands a few milliseconds early or late.
  std::vector<std::int64_t> offers;
  std::uint32_t random = 12345;
  for (int i = 0; i < 600; ++i) {
    random = random * 1103515245u + 12345u;
    const std::int64_t wobble = static_cast<std::int64_t>((random >> 16) % 13) - 6;
    offers.push_back(i * kSpacing_ns + wobble * kMillisecond_ns);
  }
  const std::vector<std::int64_t> frames = Presented(offers);
  EXPECT_LE(BusiestSecond(frames), 60);
  EXPECT_GE(frames.size(), 570u);
}

TEST(FrameBudget, AQuietSpellEarnsNoBurstAfterwards) {
  std::vector<std::int64_t> offers = {0};
  for (std::int64_t t = 10 * kSecond_ns; t < 10 * kSecond_ns + 100 * kMillisecond_ns;
       t += kMillisecond_ns / 10) {
    offers.push_back(t);
  }
  const std::vector<std::int64_t> frames = Presented(offers);
  // In the 100 ms after the pause: the first frame at once, then one a frame's spacing.
  EXPECT_LE(frames.size(), 1u + 7u);
}

TEST(FrameBudget, LetsThroughExactlyTheseOffers) {
  // The first frame starts the grid half a spacing early; one that comes late in its slot
  // would leave the next slot just after it, but two frames never go closer than the gap.
  const std::int64_t kFirstSlot = kSpacing_ns - kSpacing_ns / 2;
  const std::int64_t kLate = kFirstSlot + kSpacing_ns - 1;
  const std::int64_t kRestart = kFirstSlot + kSpacing_ns;
  struct OffersCase {
    const char* name;
    std::vector<std::int64_t> offers;
    std::vector<std::int64_t> presented;
  };
  const OffersCase cases[] = {
      {"the first at once, the next in its slot", {0, kFirstSlot - 1, kFirstSlot}, {0, kFirstSlot}},
      {"a frame late in its slot: the next waits the minimum gap",
       {0, kLate, kLate + kGap_ns - 1, kLate + kGap_ns},
       {0, kLate, kLate + kGap_ns}},
      {"a frame a whole slot late starts the grid again",
       {0, kRestart, kRestart + kFirstSlot - 1, kRestart + kFirstSlot},
       {0, kRestart, kRestart + kFirstSlot}},
  };
  for (const OffersCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Presented(c.offers), c.presented);
  }
}

TEST(FrameBudget, NextFrameAllowedIsWhenFrameAllowedTurnsTrue) {
  FrameBudget budget;
  EXPECT_TRUE(FrameAllowed(budget, 0));
  CountFrame(budget, 0);
  const std::int64_t next = NextFrameAllowed_ns(budget);
  EXPECT_GT(next, 0);
  EXPECT_FALSE(FrameAllowed(budget, next - 1));
  EXPECT_TRUE(FrameAllowed(budget, next));
}

// Before the first frame (a run that ends at once) the time left to wait is the plain
// difference at any wall time: no overflow, and no wait.
TEST(FrameBudget, WithNoFrameCountedTheWaitIsNoneAtAnyTime) {
  const FrameBudget budget;
  for (const std::int64_t now : {INT64_MIN / 8, std::int64_t{-1}, std::int64_t{0},
                                 std::int64_t{1'000'000'000}, INT64_MAX / 2}) {
    SCOPED_TRACE(now);
    EXPECT_TRUE(FrameAllowed(budget, now));
    const std::int64_t next = NextFrameAllowed_ns(budget);
    EXPECT_LT(next, now);
    std::int64_t wait = 0;
    EXPECT_FALSE(__builtin_sub_overflow(next, now, &wait));
    EXPECT_LT(wait, 0);
  }
}

}  // namespace
}  // namespace host
