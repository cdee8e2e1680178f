// The wall clock as the frontends read it: frames are paced by it, and key polls, which come
// millions of times a second at full speed, look at the terminal or the window once a tick
// of its coarse form. Inline: a key poll reads it every time.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace host {

// std::chrono::steady_clock::now(), read as it reads it, without the std::system_error it
// would throw (which brings the library's error texts, and printf, into the WebAssembly
// build).
inline std::chrono::steady_clock::time_point SteadyNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                               std::chrono::nanoseconds(now.tv_nsec));
}

// The monotonic clock, in nanoseconds from a fixed origin.
inline std::int64_t WallNow_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyNow().time_since_epoch())
      .count();
}

// The same clock as the kernel last ticked it (a few milliseconds apart), for a fraction of
// the cost of a system call.
inline std::int64_t CoarseNow_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace host
