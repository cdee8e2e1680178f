// What a run without a window maps: neither SDL nor any X or Wayland library, with no display
// and in the terminal (the window frontend opens SDL only when a window is asked for).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "tests/support/spawn.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// The mapped files of a window system's libraries (or SDL's).
std::vector<std::string> WindowLibraries(pid_t pid) {
  std::vector<std::string> found;
  for (const std::string& path : MappedFiles(pid)) {
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const char* library : {"libSDL2", "libX11", "libxcb", "libXext", "libwayland"}) {
      if (name.starts_with(library)) found.push_back(name);
    }
  }
  return found;
}

TEST(Libraries, NoWindowLibraryWithNoDisplayOrInTheTerminal) {
  for (const char* display : {"none", "terminal"}) {
    SCOPED_TRACE(display);
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    const std::string binary = BinaryPath();
    // The pseudo-terminal as the run's controlling terminal, as a shell's.
    const pid_t pid = StartChild([&] {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(slave, fd);
      close(master);
      execl(binary.c_str(), binary.c_str(), "--display", display, static_cast<char*>(nullptr));
    });
    close(slave);
    fcntl(master, F_SETFL, O_NONBLOCK);
    // Running for a while, past its start-up queries, the terminal read as it goes.
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
      if (read(master, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(10ms);
    }
    const std::vector<std::string> mapped = MappedFiles(pid);
    EXPECT_TRUE(std::any_of(mapped.begin(), mapped.end(), [](const std::string& path) {
      return path.find("libc.so") != path.npos;
    })) << "no libc among the maps: not read";
    EXPECT_EQ(WindowLibraries(pid), std::vector<std::string>{});
    kill(pid, SIGTERM);
    // The terminal is read until the run has given it back.
    fcntl(master, F_SETFL, 0);
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    EXPECT_EQ(WaitForExit(pid), 128 + SIGTERM);
    close(master);
  }
}

}  // namespace
}  // namespace testing_support
