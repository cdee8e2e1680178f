// Child processes for the tests: the binary under test and the other programs they run, and
// code run in a process of its own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// The mazewalk binary under test: $MAZEWALK_BIN, else the one this build made.
std::string BinaryPath();

// A child's standard input, output and error: a descriptor of the parent's for each, or -1
// for the parent's own stream.
struct ChildStreams {
  int in = -1;
  int out = -1;
  int err = -1;
};

// Runs `code` in a forked process, which ends with exit code 127 if the code returns. The
// child's pid, or -1 when there is no child.
pid_t StartChild(const std::function<void()>& code);

// Starts a program (argv[0], looked up on the PATH unless it names a file) with its standard
// streams as given; it inherits no other descriptor. The child's pid, or -1 when there is
// no child; a program that cannot be run ends with exit code 127.
pid_t Spawn(const std::vector<std::string>& argv, const ChildStreams& streams = {});

// Waits for the child to end: its exit code, or 128 + the signal that ended it; -1 when it
// cannot be waited for.
int WaitForExit(pid_t pid);

}  // namespace testing_support
