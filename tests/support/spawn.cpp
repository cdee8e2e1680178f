#include "tests/support/spawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace testing_support {

std::string BinaryPath() {
  const char* path = std::getenv("MAZEWALK_BIN");
  return path != nullptr ? path : MAZEWALK_BIN_DEFAULT;
}

pid_t StartChild(const std::function<void()>& code) {
  const pid_t pid = fork();
  if (pid == 0) {
    code();
    _exit(127);
  }
  return pid;
}

pid_t Spawn(const std::vector<std::string>& argv, const ChildStreams& streams) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return StartChild([&] {
    const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    const int sources[] = {streams.in, streams.out, streams.err};
    for (int i = 0; i < 3; ++i) {
      if (sources[i] >= 0 && dup2(sources[i], targets[i]) < 0) _exit(127);
    }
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
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testing_support
