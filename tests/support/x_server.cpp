#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/spawn.h"

namespace testing_support {

XServer::XServer(int width_px, int height_px) {
  int ready[2];
  if (pipe(ready) != 0) return;
  const std::string screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
  pid_ = StartChild([&] {
    close(ready[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(ready[1]);
    // -noreset: a server resets itself when its last client leaves, and a client that connects
    // during the reset is turned away. The tests' first clients (xdotool looking for a window,
    // xdpyinfo) come and go while the program under test is still connecting.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", screen.c_str(),
           "-nolisten", "tcp", static_cast<char*>(nullptr));
  });
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    return;
  }
  // Xvfb writes its display number, then a newline, when it is ready for clients.
  std::string number;
  bool whole = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!whole && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{ready[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char c = 0;
    if (read(ready[0], &c, 1) != 1) break;
    whole = c == '\n';
    if (!whole) number.push_back(c);
  }
  close(ready[0]);
  if (whole && !number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  StopChild(pid_);
}

int XServer::Xdotool(const std::vector<std::string>& args) const {
  // env sets DISPLAY for this one command and leaves the tests' own environment alone.
  std::vector<std::string> argv = {"env", DisplayEntry(), "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return WaitForExit(Spawn(argv));
}

}  // namespace testing_support
