/*
 * Starts, waits for and ends child processes on top of fork, exec and waitpid. The starters that
 * run programs go through StartChild and do the child's own setup in its lambda, between fork and
 * exec. Statuses are folded into one number, as a shell does it. A process can be reaped only
 * once, so Child keeps the status it collected, and its destructor relies on that.
 */
#include "tests/support/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace testing_support {

std::string BinaryPath() {
  const char* path = std::getenv("MAZEWALK_BIN");
  return path != nullptr ? path : MAZEWALK_BIN_DEFAULT;
}

pid_t StartChild(const std::function<void()>& code) {
  const pid_t pid = fork();
  if (pid == 0) {
    code();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time. An exec that fails returns to here.
    _exit(127);
  }
  return pid;
}

pid_t Spawn(const std::vector<std::string>& argv, const ChildStreams& streams) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  // exec needs the null at the end. The pointers borrow argv's strings, which the child has in its
  // own copy of memory.
  args.push_back(nullptr);
  return StartChild([&] {
    const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    const int sources[] = {streams.in, streams.out, streams.err};
    for (int i = 0; i < 3; ++i) {
      if (sources[i] >= 0 && dup2(sources[i], targets[i]) < 0) _exit(127);
    }
    // This must follow the dup2 calls, as it closes the source descriptors too. A pipe end left
    // open here would keep its reader from seeing end of file.
    close_range(3, UINT_MAX, 0);
    execvp(args[0], args.data());
  });
}

int WaitForExit(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // For example, an exit with 3 gives 3, and death by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void StopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    // With WNOHANG the call returns 0 while the child runs, so 200 rounds of 10 ms make up the two
    // seconds.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::vector<std::string> MappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    // address perms offset dev inode path: the path from the first '/'.
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
  }
  return files;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  static int count = 0;
  // The pid keeps test processes running side by side apart, the counter the children within one
  // process.
  errorsPath_ =
      "/tmp/mazewalk-child-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".err";
  pid_ = StartChild([&] {
    for (const std::string& variable : environment)
      putenv(const_cast<char*>(variable.c_str()));
    const int null = open("/dev/null", O_RDWR);
    const int errors = open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Unlike Spawn, execv does not search the PATH, so argv[0] has to be a path.
    execv(args[0], args.data());
  });
}

Child::~Child() {
  // Once status_ is set the child is reaped and its pid may belong to another process, which must
  // not be killed.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(errorsPath_.c_str());
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // Checked after waitpid, so that even a timeout of zero looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Child::Errors() const {
  std::ifstream in(errorsPath_);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
