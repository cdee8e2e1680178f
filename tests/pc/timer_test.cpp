// The timer tick: the BIOS count since midnight, its wrap and the day flag.
#include "platform/pc/timer.h"

#include <gtest/gtest.h>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/machine.h"

namespace {

TEST(Timer, WrapsAtMidnightOnTheTickThatCompletesTheDay) {
  // Half a tick into the count 1800AEh, and the last hundredth of a second of the day (whose
  // moments all read as its last tick, 1800AFh).
  const double kTwoTicksBefore_s = (0x1800AE + 0.5) / pc::kTickHz;
  const double kLastMoment_s = 86399.99;
  struct TickCase {
    const char* name;
    double start_s;
    int ticks;  // delivered one at a time, each at the moment it is due
    std::uint32_t count;
    bool dayFlag;
  };
  const TickCase cases[] = {
      {"at the start", kTwoTicksBefore_s, 0, 0x1800AE, false},
      {"the day's last tick", kTwoTicksBefore_s, 1, 0x1800AF, false},
      {"the tick that wraps", kTwoTicksBefore_s, 2, 0, true},
      {"counting on from midnight", kTwoTicksBefore_s, 3, 1, true},
      {"the last moment of the day", kLastMoment_s, 0, 0x1800AF, false},
      {"the tick after the last moment wraps", kLastMoment_s, 1, 0, true},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine machine;
    pc::MachineConfig config;
    config.startSeconds = c.start_s;
    pc::Boot(machine, config);
    for (int i = 0; i < c.ticks; ++i) {
      machine.timer.now_ns = machine.timer.nextTick_ns;
      pc::RunTimer(machine.memory, machine.timer);
    }
    EXPECT_EQ(pc::bda::TimerTicks(machine.memory), c.count);
    EXPECT_EQ(pc::bda::Byte(machine.memory, pc::bda::kTimerOverflow), c.dayFlag ? 1 : 0);
  }
}

}  // namespace
