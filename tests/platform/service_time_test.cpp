// Every service call costs the same emulated time, whichever way it runs (inline or the
// full service), and Service never falls behind: after each call the machine has had every
// timer tick that is due. The virtual clock's runs are reproducible only if this holds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/keyboard.h"
#include "platform/random.h"
#include "tests/platform/session_fixture.h"

namespace {

class ServiceTimeTest : public testing_support::SessionTest {};

TEST_F(ServiceTimeTest, EveryCallCostsItsTimeAndServiceKeepsUp) {
  Start();
  SetDisplayMode(Graphics320x200);
  const std::int64_t cost_ns = session.host.pacing.callCost_ns;
  ASSERT_GT(cost_ns, 0);
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"read on the screen", [] { ReadPixel(10, 10); }},
      {"read off the screen", [] { ReadPixel(-1, 10); }},
      {"plot on the screen", [] { PlotPixel(10, 10, 14); }},
      {"plot off the screen", [] { PlotPixel(10, 200, 14); }},
      {"plot a colour drawn as 15", [] { PlotPixel(10, 10, 200); }},
      {"poll with no key", [] { PollKey(); }},
      {"poll with a key waiting",
       [this] {
         pc::PushKey(machine().memory, 0x1E61);
         PollKey();
       }},
      {"random draw", [] { NextRandom(); }},
  };
  // 4,000 calls are 68 ms of emulated time: each case crosses at least one tick.
  for (const Case& c : cases) {
    const std::uint32_t ticksBefore = pc::bda::TimerTicks(machine().memory);
    for (int i = 0; i < 4000; ++i) {
      const std::int64_t before_ns = machine().timer.now_ns;
      c.call();
      ASSERT_EQ(machine().timer.now_ns, before_ns + cost_ns) << c.what << ", call " << i;
      ASSERT_LT(machine().timer.now_ns, machine().timer.nextTick_ns)
          << c.what << ", call " << i << ": a tick is due and was not delivered";
    }
    EXPECT_GE(pc::bda::TimerTicks(machine().memory), ticksBefore + 1) << c.what;
  }
}

TEST(ServiceTimeAtFullSpeed, PollsBringEmulatedTimeUpToTheWallClock) {
  // At --speed max a call costs nothing; the key poll is where emulated time catches up.
  host::Options options;
  options.display = host::DisplayKind::None;
  options.speed = {std::nullopt};
  std::string error;
  ASSERT_TRUE(platform::StartSession(options, error)) << error;
  platform::Session& session = platform::TheSession();
  session.machine.dos.stdinIsConsole = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 16; ++i)
    PollKey();
  EXPECT_GE(session.machine.timer.now_ns, 20'000'000);
  EXPECT_LT(session.machine.timer.now_ns, session.machine.timer.nextTick_ns)
      << "a tick fell due while catching up and was not delivered";
}

}  // namespace
