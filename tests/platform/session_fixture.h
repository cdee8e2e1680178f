// A platform session on a freshly booted virtual PC, for tests of the services.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/session.h"

namespace testing_support {

class SessionTest : public ::testing::Test {
 protected:
  // Boots the machine; by default under the virtual clock with no display.
  void Start(host::Options options = {}) {
    options.clock = host::ClockMode::Virtual;
    if (!options.display) options.display = host::DisplayKind::None;
    std::string error;
    ASSERT_TRUE(platform::StartSession(options, error)) << error;
    // Tests drive the console directly, whatever the test runner's streams are.
    session.machine.dos.stdinIsConsole = true;
    session.machine.dos.stdoutIsConsole = true;
  }
  pc::Machine& machine() { return session.machine; }

  platform::Session& session = platform::TheSession();
};

// Runs code expected to fail through the error report and returns the error code.
template <typename F>
int ErrorCodeOf(F&& code) {
  try {
    code();
  } catch (const platform::Failure& failure) {
    return failure.code;
  }
  return 0;
}

}  // namespace testing_support
