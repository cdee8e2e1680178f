// The binary in the largest window the kernel can describe: 65535 × 65535 cells, with or
// without its size in pixels (65535 × 65535 too). The picture is drawn at its bounded size
// and a key ends the run as in any window, in little memory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/spawn.h"

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A sanitizer's shadow memory and its quarantine of freed blocks (256 MB at most) come on
// top of the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMostResident_kib = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kMostResident_kib = 512 * 1024;
#else
constexpr long kMostResident_kib = 100 * 1024;
#endif
#else
constexpr long kMostResident_kib = 100 * 1024;
#endif

constexpr std::string_view kDeviceAttributes = "\x1b[c";
constexpr std::string_view kStatusRequest = "\x1b[5n";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";

// Counts the occurrences of `part` in a stream read in pieces (`tail` keeps the end of the
// last piece, for a part cut between two).
struct Counter {
  explicit Counter(std::string_view counted) : part(counted) {}
  std::string_view part;
  std::string tail;
  int count = 0;
  void Feed(std::string_view bytes) {
    const std::string text = tail + std::string(bytes);
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    tail = text.substr(text.size() >= part.size() ? text.size() - part.size() + 1 : 0);
  }
};

struct HugeCase {
  const char* pixels;  // --pixels
  // The window's width and height in pixels as the kernel gives them; 0: not given.
  unsigned short window_px;
  std::string_view picture;  // bytes the picture is drawn with
};

class HugeWindow : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeWindow, ShowsTheBoundedPictureAndAKeyEndsTheRunInLittleMemory) {
  const HugeCase& c = GetParam();
  PseudoTerminal pty;
  if (!pty.open()) GTEST_SKIP() << "no pseudo-terminals here";
  winsize size{};
  size.ws_col = 65535;
  size.ws_row = 65535;
  size.ws_xpixel = c.window_px;
  size.ws_ypixel = c.window_px;
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  const std::string binary = BinaryPath();
  const std::string slavePath = pty.slavePath;
  const pid_t pid = StartChild([&] {
    // A session of its own, with the pseudo-terminal as its terminal.
    setsid();
    const int tty = open(slavePath.c_str(), O_RDWR);
    if (tty < 0) return;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      dup2(tty, fd);
    setenv("TERM", "xterm-256color", 1);
    for (const char* name : {"COLORTERM", "TMUX", "STY", "TERM_PROGRAM"})
      unsetenv(name);
    execl(binary.c_str(), binary.c_str(), "--display", "terminal", "--pixels", c.pixels,
          static_cast<char*>(nullptr));
  });
  ASSERT_GT(pid, 0);

  // Plays the terminal: answers the device attributes and each status request, reads all,
  // and types a key once the maze has had a second on the screen.
  Counter attributes{kDeviceAttributes};
  Counter statusRequests{kStatusRequest};
  Counter frames{kFrameEnd};
  Counter picture{c.picture};
  Counter restored{kLeaveAlternateScreen};
  int answered = 0;
  bool replied = false;
  const auto start = Clock::now();
  std::optional<Clock::time_point> keyAt;
  int status = -1;
  rusage usage{};
  bool ended = false;
  while (!ended && Clock::now() - start < 60s) {
    pollfd p{pty.master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN) != 0) {
      char buffer[65536];
      const ssize_t got = read(pty.master, buffer, sizeof buffer);
      if (got > 0) {
        const std::string_view bytes(buffer, static_cast<std::size_t>(got));
        for (Counter* counter : {&attributes, &statusRequests, &frames, &picture, &restored})
          counter->Feed(bytes);
      }
    }
    if (attributes.count > 0 && !replied) {
      replied = write(pty.master, "\x1b[?62;c", 7) == 7;
    }
    for (; answered < statusRequests.count; ++answered) {
      if (write(pty.master, "\x1b[0n", 4) != 4) break;
    }
    if (!keyAt && picture.count > 0 && frames.count >= 3 && Clock::now() - start > 1s) {
      ASSERT_EQ(write(pty.master, " ", 1), 1);
      keyAt = Clock::now();
    }
    ended = wait4(pid, &status, WNOHANG, &usage) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  }
  // What the run wrote last is still to be read.
  restored.Feed(pty.Drain(100));
  ASSERT_TRUE(ended) << "the run did not end; key typed: " << keyAt.has_value() << ", "
                     << frames.count << " frames";
  EXPECT_TRUE(keyAt.has_value()) << "the run ended before the key";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_GT(picture.count, 0) << "no picture drawn";
  EXPECT_EQ(restored.count, 1) << "the terminal was not given back";
  // Peak resident memory, in KiB.
  EXPECT_LT(usage.ru_maxrss, kMostResident_kib);
}

INSTANTIATE_TEST_SUITE_P(Pictures, HugeWindow,
                         testing::Values(HugeCase{"cells", 0, "\xe2\x96"},  // block elements
                                         HugeCase{"cells", 65535, "\xe2\x96"},
                                         HugeCase{"kitty", 65535, "\x1b_Ga=T"},
                                         HugeCase{"sixel", 65535, "\x1bP0;1;0q"},
                                         HugeCase{"iterm", 65535, "\x1b]1337;File=inline"}),
                         [](const testing::TestParamInfo<HugeCase>& param) {
                           return std::string(param.param.pixels) +
                                  (param.param.window_px > 0 ? "WithPixelSize" : "");
                         });

}  // namespace
}  // namespace testing_support
