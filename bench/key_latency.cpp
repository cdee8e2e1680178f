// Key to terminal given back, with the key typed at a random moment of the maze: the
// program runs at --speed 1 on a pseudo-terminal this benchmark plays (it answers the
// start-up queries and the status request after each frame as it reads them), the key comes
// at a random time between 0.5 and 1.5 s after the maze's first frame, and the time is taken
// until the restore (the alternate screen left) arrives. Each way of drawing is run ROUNDS
// times (default 25): cells (quadrants in 100 × 30), and sixel as an xterm -ti vt340 would
// answer (8 × 17 cells in the kernel's window size). Prints the median and the slowest
// tenth: name, value, unit, target, tab-separated (bench/run.sh makes the table). Then sixel
// once more with every answer of the terminal held back 100 ms and 300 ms, as over a link of
// that round trip (SSH): the screen comes back at once, and the run ends once the answers
// still on their way are in (the shell's turn), which is timed too. Over a real link the
// key's way there and the restore's way back add one round trip to both.
//
//   mazewalk_bench_keys [MAZEWALK [ROUNDS]]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
constexpr std::string_view kStatusRequest = "\x1b[5n";
constexpr std::string_view kStatusReply = "\x1b[0n";

struct Way {
  const char* name;
  std::vector<std::string> args;
  int cellWidth_px;  // 0: the kernel's window size has no pixels
  int cellHeight_px;
  std::string replies;     // once the start-up queries are in (they end with CSI c)
  int answerDelay_ms = 0;  // every answer (start-up and status) this late
};

// An answer of the terminal on its way: written once it is due.
struct Answer {
  Clock::time_point due;
  std::string bytes;
};

struct Sample {
  bool ok = false;
  double latency_ms = 0;  // key to the alternate screen left
  double end_ms = 0;      // key to the process's end: the shell's turn
};

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One run: the key at `keyAfter` past the maze's first frame (the second frame that clears
// the screen: the first shows the start-up text screen).
Sample Run(const std::string& binary, const Way& way, Clock::duration keyAfter) {
  Sample sample;
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 30;
  size.ws_xpixel = static_cast<unsigned short>(100 * way.cellWidth_px);
  size.ws_ypixel = static_cast<unsigned short>(30 * way.cellHeight_px);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return sample;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    unsetenv("TMUX");
    unsetenv("STY");
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : way.args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string output;
  std::size_t statusFrom = 0;
  std::size_t frameFrom = 0;
  int clears = 0;
  bool replied = false;
  std::optional<Clock::time_point> keyAt;
  std::optional<Clock::time_point> mazeAt;
  const Clock::time_point start = Clock::now();
  bool restored = false;
  bool ended = false;
  std::vector<Answer> answers;
  const auto answer = [&](std::string_view bytes) {
    answers.push_back(
        {Clock::now() + std::chrono::milliseconds(way.answerDelay_ms), std::string(bytes)});
  };
  // Once the screen is back, answers still due are given until the process ends.
  while (Clock::now() - start < std::chrono::seconds(20)) {
    const auto now = Clock::now();
    if (restored && waitpid(pid, nullptr, WNOHANG) == pid) {
      ended = true;
      sample.end_ms = Ms(now - *keyAt);
      break;
    }
    if (mazeAt && !keyAt && now >= *mazeAt + keyAfter) {
      keyAt = Clock::now();
      if (write(master, " ", 1) != 1) break;
    }
    while (!answers.empty() && answers.front().due <= now) {
      if (write(master, answers.front().bytes.data(), answers.front().bytes.size()) < 0) break;
      answers.erase(answers.begin());
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      break;
    }
    const std::size_t from = output.size();
    output.append(buffer, static_cast<std::size_t>(got));
    if (keyAt && !restored &&
        output.find(kLeaveAlternateScreen, from >= kLeaveAlternateScreen.size()
                                               ? from - kLeaveAlternateScreen.size()
                                               : 0) != std::string::npos) {
      restored = true;
      sample.latency_ms = Ms(Clock::now() - *keyAt);
    }
    if (!replied && output.find("\x1b[c") != std::string::npos) {
      replied = true;
      answer(way.replies);
    }
    for (std::size_t at; (at = output.find(kStatusRequest, statusFrom)) != std::string::npos;) {
      statusFrom = at + kStatusRequest.size();
      answer(kStatusReply);
    }
    for (std::size_t end;
         !mazeAt && (end = output.find(kFrameEnd, frameFrom)) != std::string::npos;) {
      if (output.substr(frameFrom, end - frameFrom).find("\x1b[2J") != std::string::npos &&
          ++clears == 2) {
        mazeAt = Clock::now();
      }
      frameFrom = end + kFrameEnd.size();
    }
  }
  // The terminal closed on its side: the process is ending.
  for (int i = 0; restored && !ended && i < 5000; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      ended = true;
      sample.end_ms = Ms(Clock::now() - *keyAt);
    } else {
      usleep(1000);
    }
  }
  sample.ok = restored && ended;
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(master);
  return sample;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : MAZEWALK_BIN;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 25;
  const std::string sixelReplies =
      "\x1bP>|XTerm(379)\x1b\\\x1b[?1;0;256S\x1b[?2;0;800;510S\x1b[?63;1;2;4;6;9;15;16;22;28c";
  const std::vector<std::string> sixelArgs = {"--display", "terminal", "--speed",
                                              "1",         "--pixels", "sixel"};
  const Way ways[] = {
      {"cells",
       {"--display", "terminal", "--speed", "1"},
       0,
       0,
       "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
      {"sixel", sixelArgs, 8, 17, sixelReplies},
      {"sixel, answers 100 ms late", sixelArgs, 8, 17, sixelReplies, 100},
      {"sixel, answers 300 ms late", sixelArgs, 8, 17, sixelReplies, 300},
  };
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> keyAfter_ms(500, 1500);
  bool ok = true;
  for (const Way& way : ways) {
    std::vector<double> latencies;
    std::vector<double> ends;
    for (int i = 0; i < rounds; ++i) {
      const Sample s = Run(binary, way, std::chrono::milliseconds(keyAfter_ms(random)));
      if (!s.ok) continue;
      latencies.push_back(s.latency_ms);
      ends.push_back(s.end_ms);
    }
    if (latencies.empty()) {
      std::fprintf(stderr, "%s: no run ended\n", way.name);
      ok = false;
      continue;
    }
    const std::string name =
        std::string("key at a random moment to the terminal given back, ") + way.name;
    std::printf("%s: median\t%.3g\tms\t<= 3\n", name.c_str(), Quantile(latencies, 0.5));
    std::printf("%s: slowest tenth from\t%.3g\tms\t-\n", name.c_str(), Quantile(latencies, 0.9));
    if (way.answerDelay_ms > 0) {
      // The answers on their way are waited for twice their round trip (4 s at most): they
      // come within one.
      const std::string end = std::string("the same to the run's end, ") + way.name;
      std::printf("%s: median\t%.3g\tms\t<= %d\n", end.c_str(), Quantile(ends, 0.5),
                  way.answerDelay_ms);
      std::printf("%s: slowest tenth from\t%.3g\tms\t-\n", end.c_str(), Quantile(ends, 0.9));
    }
    if (static_cast<int>(latencies.size()) != rounds) ok = false;
  }
  return ok ? 0 : 1;
}
