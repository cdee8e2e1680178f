// How many frames a frontend may present: 60 a second of wall time at most, evenly spaced,
// however fast emulated time runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

inline constexpr int kFramesPerSecond = 60;
inline constexpr std::int64_t kFrameSpacing_ns = 1'000'000'000 / kFramesPerSecond;
// Frames go out on a grid of slots a spacing apart. The host's frame times wobble around
// the wall clock by up to a pacing slice, so a grid begun afresh starts this much early:
// a frame that comes a little before its time must not cost a whole slot.
inline constexpr std::int64_t kFrameEarliness_ns = kFrameSpacing_ns / 2;
// Two frames never go out closer together than this.
inline constexpr std::int64_t kFrameMinimumGap_ns = kFrameSpacing_ns / 4;

// The next frame's time while none has gone out yet: long past, yet far enough from the
// int64 range's end that this minus any wall time (the time to wait) is a plain negative
// number, never an overflow.
inline constexpr std::int64_t kNoFrameYet_ns = INT64_MIN / 4;

struct FrameBudget {
  std::int64_t nextSlot_ns = kNoFrameYet_ns;  // the earliest time for the next frame
  // When the last kFramesPerSecond frames went out, oldest at `oldest`: a frame is allowed
  // only when the one kFramesPerSecond frames back is more than a second old.
  std::array<std::int64_t, kFramesPerSecond> recent_ns{};
  std::size_t oldest = 0;
  std::size_t counted = 0;
};

// Whether a frame may go out at now_ns (wall time, any fixed origin).
bool FrameAllowed(const FrameBudget& budget, std::int64_t now_ns);
// The earliest wall time at which FrameAllowed holds: kNoFrameYet_ns while no frame has
// been counted, so that `NextFrameAllowed_ns(budget) - now` is safe in every state.
std::int64_t NextFrameAllowed_ns(const FrameBudget& budget);
// Records a frame that went out at now_ns.
void CountFrame(FrameBudget& budget, std::int64_t now_ns);

}  // namespace host
