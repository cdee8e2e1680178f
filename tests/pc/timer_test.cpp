// The timer tick: the BIOS count since midnight, its wrap and the day flag.
#include "platform/pc/timer.h"

#include <gtest/gtest.h>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/machine.h"

namespace {

TEST(Timer, WrapsAtMidnightWithTheDayFlag) {
  pc::Machine machine;
  pc::MachineConfig config;
  config.startSeconds = 86399.99;
  pc::Boot(machine, config);
  EXPECT_EQ(pc::bda::TimerTicks(machine.memory), 0x1800AFu);
  machine.timer.now_ns = 200'000'000;
  pc::RunTimer(machine.memory, machine.timer);
  EXPECT_LT(pc::bda::TimerTicks(machine.memory), 5u);
  EXPECT_EQ(pc::bda::Byte(machine.memory, pc::bda::kTimerOverflow), 1);
}

}  // namespace
