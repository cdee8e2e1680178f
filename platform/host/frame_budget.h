// How many frames a frontend may present: at most its rate a second of wall time (--fps,
// 60 at most), evenly spaced, however fast emulated time runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

inline constexpr int kMostFramesPerSecond = 60;
// The rate without --fps: film's, and about cmatrix's. The maze grows about 2,400 pixels a
// second at --speed 1, some 90 new pixels a frame at 24 a second along the walk, which the
// eye follows as one movement; 30 a second looks no smoother and costs the terminal a third
// more, 60 two and a half times as much (the README's figures).
inline constexpr int kDefaultFramesPerSecond = 24;

// The next frame's time while none has gone out yet: long past, yet far enough from the
// int64 range's end that this minus any wall time (the time to wait) is a plain negative
// number, never an overflow.
inline constexpr std::int64_t kNoFrameYet_ns = INT64_MIN / 4;

struct FrameBudget {
  int perSecond = kDefaultFramesPerSecond;    // 1 to kMostFramesPerSecond
  std::int64_t nextSlot_ns = kNoFrameYet_ns;  // the earliest time for the next frame
  // When the last perSecond frames went out, oldest at `oldest`: a frame is allowed only
  // when the one perSecond frames back is more than a second old.
  std::array<std::int64_t, kMostFramesPerSecond> recent_ns{};
  std::size_t oldest = 0;
  std::size_t counted = 0;
};

// A budget of that many frames a second (clamped to 1 to kMostFramesPerSecond).
FrameBudget MakeFrameBudget(int perSecond);
// The spacing of its frames' slots.
std::int64_t FrameSpacing_ns(const FrameBudget& budget);
// Two frames never go out closer together than this.
std::int64_t FrameMinimumGap_ns(const FrameBudget& budget);

// Whether a frame may go out at now_ns (wall time, any fixed origin).
bool FrameAllowed(const FrameBudget& budget, std::int64_t now_ns);
// The earliest wall time at which FrameAllowed holds: kNoFrameYet_ns while no frame has
// been counted, so that `NextFrameAllowed_ns(budget) - now` is safe in every state.
std::int64_t NextFrameAllowed_ns(const FrameBudget& budget);
// Records a frame that went out at now_ns.
void CountFrame(FrameBudget& budget, std::int64_t now_ns);

}  // namespace host
