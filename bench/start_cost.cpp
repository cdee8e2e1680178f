// What a run costs before it draws anything, side by side with other programs: the peak
// resident memory (the child's maximum resident set, from wait4) of `--display none` and of
// `--display terminal`, and the time from exec to the first byte on the terminal, each run
// on a pseudo-terminal of 100x30 cells this benchmark plays (it answers the start-up
// queries as an xterm without sixel, and the status requests after frames). The runs of
// every program are taken in turn, round after round, so that a busy moment of the machine
// falls on all of them alike; each figure is the median with the range. cmatrix, when
// installed, runs beside them in the same terminal. Prints one line a figure: name, value,
// unit, target, tab-separated (bench/run.sh makes the table).
//
//   mazewalk_bench_start [MAZEWALK [OTHER_MAZEWALK ...]]   (default: the one built with it)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
// How long each run goes on: past its start and its first frames.
constexpr double kRun_s = 1.0;

struct Cost {
  double firstByte_ms = -1;  // from just before exec; -1 when nothing was written
  double peak_MiB = 0;
};

// Runs argv on a fresh pseudo-terminal for kRun_s, then ends it with SIGTERM.
Cost RunOnTerminal(const std::vector<std::string>& argv) {
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 30;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return {};
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    unsetenv("TMUX");
    unsetenv("TERM_PROGRAM");
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  Cost cost;
  std::string seen;
  bool replied = false;
  std::size_t statusFrom = 0;
  bool stopped = false;
  rusage usage{};
  int status = 0;
  for (;;) {
    const double now_s = std::chrono::duration<double>(Clock::now() - start).count();
    if (!stopped && now_s >= kRun_s) {
      kill(pid, SIGTERM);
      stopped = true;
    }
    pollfd p{master, POLLIN, 5};
    if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN) != 0) {
      char buffer[65536];
      const auto got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        if (cost.firstByte_ms < 0) {
          cost.firstByte_ms =
              std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        // Only what the answers need is kept: the queries come first.
        if (seen.size() < (1 << 20)) seen.append(buffer, static_cast<std::size_t>(got));
      }
    }
    if (!replied && seen.find("\x1b[c") != std::string::npos) {
      replied = true;
      const std::string reply = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
      if (write(master, reply.data(), reply.size()) < 0) break;
    }
    for (std::size_t at; (at = seen.find("\x1b[5n", statusFrom)) != std::string::npos;) {
      statusFrom = at + 4;
      if (write(master, "\x1b[0n", 4) < 0) break;
    }
    if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
    if (now_s > kRun_s + 10) kill(pid, SIGKILL);
  }
  close(master);
  cost.peak_MiB = static_cast<double>(usage.ru_maxrss) / 1024;  // KiB on Linux
  return cost;
}

struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

void Figure(const std::string& name, const std::vector<double>& values, const char* unit,
            const char* target) {
  const Spread s = SpreadOf(values);
  std::printf("%s\t%.2f\t%s (%.2f–%.2f, %zu runs)\t%s\n", name.c_str(), s.median, unit, s.low,
              s.high, values.size(), target);
}

bool Installed(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> binaries;
  for (int i = 1; i < argc; ++i)
    binaries.emplace_back(argv[i]);
  if (binaries.empty()) binaries.emplace_back(MAZEWALK_BIN);

  struct Subject {
    std::string name;
    std::vector<std::string> argv;
    bool terminal;  // its first byte counts
    const char* memoryTarget;
    std::vector<double> peaks;
    std::vector<double> firstBytes;
  };
  std::vector<Subject> subjects;
  for (const std::string& binary : binaries) {
    const std::string label = binaries.size() > 1 ? binary + ": " : std::string();
    subjects.push_back(
        {label + "--display none", {binary, "--display", "none"}, false, "<= 5.5", {}, {}});
    subjects.push_back(
        {label + "--display terminal", {binary, "--display", "terminal"}, true, "<= 5.5", {}, {}});
  }
  if (Installed("cmatrix")) subjects.push_back({"cmatrix", {"cmatrix"}, true, "-", {}, {}});

  for (int round = 0; round < kRounds; ++round) {
    for (Subject& subject : subjects) {
      const Cost cost = RunOnTerminal(subject.argv);
      subject.peaks.push_back(cost.peak_MiB);
      if (subject.terminal && cost.firstByte_ms >= 0)
        subject.firstBytes.push_back(cost.firstByte_ms);
    }
  }
  for (const Subject& subject : subjects) {
    Figure(subject.name + ", 100x30 pseudo-terminal: peak resident memory", subject.peaks, "MiB",
           subject.memoryTarget);
  }
  for (const Subject& subject : subjects) {
    if (!subject.terminal) continue;
    Figure(subject.name + ": exec to the first byte on the terminal", subject.firstBytes, "ms",
           subject.name == "cmatrix" ? "-" : "<= 6");
  }
  return 0;
}
