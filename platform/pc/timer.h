// The timer tick: channel 0 of the PIT firing 1,193,182/65,536 times a second of emulated
// time, and the BIOS handler that counts the ticks since midnight in the data area.
#pragma once

#include <cstdint>

#include "platform/pc/memory.h"

namespace pc {

inline constexpr double kPitHz = 1193182.0;
inline constexpr double kTickHz = kPitHz / 65536.0;

struct Timer {
  std::int64_t now_ns = 0;       // emulated time since the machine started
  double startTime_s = 0;        // time of day at the start, seconds since midnight
  std::uint64_t nextTick = 0;    // index of the next tick since that midnight
  std::int64_t nextTick_ns = 0;  // when the next tick fires, on the emulated clock
};

// Sets the time of day, so that the tick counter reads what a BIOS would at that moment.
void StartTimer(Memory& memory, Timer& timer, double timeOfDay_s);

// Delivers every tick due by timer.now_ns, each advancing the BIOS tick counter.
void DeliverTicks(Memory& memory, Timer& timer);
inline void RunTimer(Memory& memory, Timer& timer) {
  if (timer.now_ns >= timer.nextTick_ns) DeliverTicks(memory, timer);
}

}  // namespace pc
