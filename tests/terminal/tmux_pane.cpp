/*
 * Drives a private tmux server by running the tmux program once for each operation. The
 * constructor starts a detached session named "test", the methods address it through the pane's
 * own socket, and the destructor kills the server. Commands go through RunCommand, which captures
 * standard output and the exit status. Because the pane changes on its own time, WaitUntil is
 * there to poll for an expected state.
 */
#include "tests/terminal/tmux_pane.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "tests/support/spawn.h"

namespace testing_support {
namespace {

// A pane's shell ends by itself after this long, and the server with it, should a test
// process die without killing the server.
constexpr const char* kShellLifetime_s = "600";

}  // namespace

std::string RunCommand(const std::vector<std::string>& argv, int* status) {
  // Set first, so that the early returns below report failure too.
  if (status != nullptr) *status = -1;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = Spawn(argv, {null, out[1], -1});
  if (null >= 0) close(null);
  // The parent's copy of the write end has to go before the loop, or read would never see the end
  // of the output.
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return {};
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    // Only an interrupted read is tried again; the end of file and other errors end the loop with
    // what has arrived so far.
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  // Waits only after draining the pipe: a program with more output than the pipe holds would
  // otherwise block and never exit.
  const int code = WaitForExit(pid);
  // The exit status of a program that ended normally; -1 otherwise.
  if (status != nullptr) *status = code >= 0 && code < 128 ? code : -1;
  return output;
}

bool TmuxAvailable() {
  int status = -1;
  RunCommand({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxPane::TmuxPane(int columns, int rows, const std::filesystem::path& dir) {
  static std::atomic<int> count{0};
  // The process id separates test processes running side by side, the counter the panes within one
  // process.
  socket = "mazewalk-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
  int status = -1;
  RunCommand({"tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-s", "test", "-x",
              std::to_string(columns), "-y", std::to_string(rows), "-c", dir.string(),
              std::string("exec timeout --foreground ") + kShellLifetime_s + " sh"},
             &status);
  started = status == 0;
  // A status line would take a row from the pane.
  if (started) Tmux({"set-option", "-g", "status", "off"});
}

TmuxPane::~TmuxPane() {
  // Runs even when the constructor failed to start a session; the result is ignored.
  RunCommand({"tmux", "-L", socket, "kill-server"});
}

std::string TmuxPane::Tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-L", socket});
  return RunCommand(args);
}

void TmuxPane::Type(const std::string& text) const {
  // With -l a text such as "Enter" arrives as five letters, not as the key.
  Tmux({"send-keys", "-t", "test", "-l", text});
}

void TmuxPane::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys", "-t", "test"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

std::vector<std::string> TmuxPane::Lines(bool escapes) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "test"};
  if (escapes) args.push_back("-e");
  std::istringstream in(Tmux(args));
  std::vector<std::string> lines;
  // getline yields no extra entry after the final newline, but blank rows in between are kept as
  // empty strings.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string TmuxPane::Text() const {
  return Tmux({"capture-pane", "-p", "-J", "-t", "test"});
}

std::string TmuxPane::Variable(const std::string& name) const {
  std::string value = Tmux({"display-message", "-p", "-t", "test", "#{" + name + "}"});
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
    value.pop_back();
  return value;
}

void TmuxPane::Resize(int columns, int rows) const {
  Tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Asked before the clock is read, so `done` runs at least once even with a zero timeout.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testing_support
