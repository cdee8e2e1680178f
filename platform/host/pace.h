// The pace the command line sets: which clock keeps emulated time and how fast it runs, and
// what a service call costs at that speed. Below both the options and the pacing.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

enum class ClockMode { Real, Virtual };

// The factors --speed takes.
inline constexpr double kLeastSpeed = 0.1;
inline constexpr double kMostSpeed = 1000;

// How fast the virtual PC runs, in times a fast PC of the period (kLeastSpeed to
// kMostSpeed); no factor at --speed max, as fast as this machine can, where a service call
// costs no emulated time.
struct Speed {
  std::optional<double> factor = 1.0;
};

inline bool IsMax(const Speed& speed) {
  return !speed.factor;
}

// At --speed 1 a service call takes this long: a whole maze of about 74,000 steps then
// takes about 30 seconds, the pace of a fast PC of the period.
inline constexpr std::int64_t kServiceCallCost_ns = 17'000;

// The emulated time of one service call at this speed (0 at --speed max).
std::int64_t CallCost_ns(const Speed& speed);
// The largest maze number (--maze) at this speed: the most passes the program's speed
// calibration can count within one timer tick, one a service call. 0 at --speed max, where
// there is no such number.
std::uint32_t LargestMazeNumber(const Speed& speed);

}  // namespace host
