// A whole reproducible run: `mazewalk --display none --clock virtual --press 600`, ten
// emulated minutes, as a child process. Wall time (best of the runs, as the machine may be
// shared), processor time, peak resident memory (the child's maximum resident set, from
// wait4), and the steps walked (one key poll a step, from the trace's exit event). Prints
// one line a figure: name, value, unit, target, tab-separated (bench/run.sh makes the
// table). The binary is the one built with this benchmark unless given as the argument.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 5;

struct ChildCost {
  bool ok = false;
  double wall_s = 0;
  double cpu_s = 0;
  long maxResident_kB = 0;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the binary with the arguments, its standard output and error to /dev/null.
ChildCost Run(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ChildCost cost;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return cost;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return cost;
  cost.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.cpu_s = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  cost.maxResident_kB = usage.ru_maxrss;
  return cost;
}

// The polls of the trace's exit event: the walk polls the keyboard once a step.
long StepsFromTrace(const std::string& path) {
  std::ifstream trace(path);
  std::string line;
  long steps = -1;
  while (std::getline(trace, line)) {
    if (line.find("\"event\":\"exit\"") == std::string::npos) continue;
    const auto at = line.find("\"polls\":");
    if (at != std::string::npos) steps = std::atol(line.c_str() + at + 8);
  }
  return steps;
}

void Figure(const char* name, double value, const char* unit, const char* target) {
  std::printf("%s\t%.3g\t%s\t%s\n", name, value, unit, target);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : MAZEWALK_BIN;
  const std::vector<std::string> args = {"--display", "none",    "--clock",
                                         "virtual",   "--press", "600"};
  std::vector<ChildCost> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(Run(binary, args));
    if (!runs.back().ok) {
      std::fprintf(stderr, "%s did not run to a normal end\n", binary.c_str());
      return 1;
    }
  }
  char tracePath[] = "/tmp/mazewalk-bench-XXXXXX";
  const int fd = mkstemp(tracePath);
  if (fd < 0) return 1;
  close(fd);
  std::vector<std::string> traced = args;
  traced.insert(traced.end(), {"--trace", tracePath});
  const bool tracedOk = Run(binary, traced).ok;
  const long steps = StepsFromTrace(tracePath);
  unlink(tracePath);
  if (!tracedOk || steps <= 0) {
    std::fprintf(stderr, "no step count in the trace\n");
    return 1;
  }

  const auto best = *std::min_element(
      runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.wall_s < b.wall_s; });
  long peak_kB = 0;
  for (const auto& r : runs)
    peak_kB = std::max(peak_kB, r.maxResident_kB);
  Figure("whole run, 600 s virtual: steps", static_cast<double>(steps) / 1e6, "M steps", "-");
  Figure("whole run, 600 s virtual: wall time", best.wall_s, "s", "< 1");
  Figure("whole run, 600 s virtual: processor time", best.cpu_s, "s", "-");
  Figure("whole run, 600 s virtual: peak resident memory", static_cast<double>(peak_kB) / 1024,
         "MiB", "< 8");
  return 0;
}
