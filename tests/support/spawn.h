// Child processes for the tests: the binary under test and the other programs they run, and
// code run in a process of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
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

// Ends a child that may still run: SIGTERM, then SIGKILL when it is not gone within two
// seconds. Nothing for a pid below 1.
void StopChild(pid_t pid);

// The files a running process has mapped (/proc/PID/maps), each once, by their paths.
std::vector<std::string> MappedFiles(pid_t pid);

// A program run in the background, with standard input and output on /dev/null, extra
// environment variables ("NAME=value") and its standard error kept; killed when dropped.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status (128 + signal when killed), or nullopt when it runs past the timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // What it wrote on standard error so far (after Wait: all of it).
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string errorsPath_;
};

}  // namespace testing_support
