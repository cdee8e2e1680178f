#include "platform/pc/timer.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/bios_data_area.h"

namespace pc {
namespace {

std::int64_t TickTime_ns(const Timer& timer, std::uint64_t tick) {
  return std::llround((static_cast<double>(tick) / kTickHz - timer.startTime_s) * 1e9);
}

}  // namespace

void StartTimer(Memory& memory, Timer& timer, double timeOfDay_s) {
  timer.startTime_s = timeOfDay_s;
  const auto ticks = static_cast<std::uint64_t>(std::floor(timeOfDay_s * kTickHz));
  // A day has a little more than 0x1800B0 ticks of the PIT; the BIOS wraps at that count,
  // so the last moments of the day all read as its last tick.
  bda::SetTimerTicks(
      memory, static_cast<std::uint32_t>(std::min<std::uint64_t>(ticks, bda::kTicksPerDay - 1)));
  bda::SetByte(memory, bda::kTimerOverflow, 0);
  timer.nextTick = ticks + 1;
  timer.nextTick_ns = TickTime_ns(timer, timer.nextTick);
}

void DeliverTicks(Memory& memory, Timer& timer) {
  while (timer.now_ns >= timer.nextTick_ns) {
    // The BIOS handler of interrupt 08h: count, and wrap at midnight with the day flag set.
    std::uint32_t ticks = bda::TimerTicks(memory) + 1;
    if (ticks >= bda::kTicksPerDay) {
      ticks = 0;
      bda::SetByte(memory, bda::kTimerOverflow, 1);
    }
    bda::SetTimerTicks(memory, ticks);
    ++timer.nextTick;
    timer.nextTick_ns = TickTime_ns(timer, timer.nextTick);
  }
}

}  // namespace pc
