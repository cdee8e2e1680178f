// What --record costs and weighs, running the binary:
// - at --speed max with no display, the walk's steps a second (the trace's key polls over
//   its emulated seconds, which follow the wall clock at that speed) with and without
//   --record, in alternating rounds of one run of this benchmark: the median rate without
//   over the median with;
// - a 40 s maze (--maze 2024) at --speed 1 on the virtual clock: the GIF's size, and how
//   much smaller gifsicle -O3 makes it (when gifsicle is installed: scripts/install-deps.sh
//   bench).
// Prints one line a figure: name, value, unit, target, tab-separated (bench/run.sh makes
// the table). The binary is the one built with this benchmark unless given as the argument.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRounds = 7;

bool Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 1, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The key polls a second of the trace's exit event.
double PollsASecond(const std::string& trace) {
  std::ifstream in(trace);
  std::string line;
  double rate = 0;
  while (std::getline(in, line)) {
    if (line.find("\"event\":\"exit\"") == std::string::npos) continue;
    const double t = std::atof(line.c_str() + line.find("\"t\":") + 4);
    const double polls = std::atof(line.c_str() + line.find("\"polls\":") + 8);
    if (t > 0) rate = polls / t;
  }
  return rate;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long SizeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

void Figure(const char* name, double value, const char* unit, const char* target) {
  std::printf("%s\t%.3g\t%s\t%s\n", name, value, unit, target);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : MAZEWALK_BIN;
  char dir[] = "/tmp/mazewalk-bench-record-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string trace = std::string(dir) + "/t.jsonl";
  const std::string gif = std::string(dir) + "/m.gif";
  const std::string smaller = std::string(dir) + "/o3.gif";

  std::vector<double> without;
  std::vector<double> with;
  for (int round = 0; round < kRounds; ++round) {
    for (const bool record : {false, true}) {
      std::vector<std::string> args = {binary,    "--display", "none",    "--speed", "max",
                                       "--press", "2",         "--trace", trace};
      if (record) args.insert(args.end(), {"--record", gif});
      if (!Run(args)) {
        std::fprintf(stderr, "%s did not run to a normal end\n", binary.c_str());
        return 1;
      }
      (record ? with : without).push_back(PollsASecond(trace));
    }
  }
  Figure("--record at --speed max, no display: steps a second without over with",
         Median(without) / Median(with), "", "at most 1.10");

  if (!Run({binary, "--display", "none", "--clock", "virtual", "--maze", "2024", "--press", "40",
            "--record", gif})) {
    return 1;
  }
  const long size = SizeOf(gif);
  Figure("--record, a 40 s maze at --speed 1 (--maze 2024): size", static_cast<double>(size) / 1e3,
         "KB", "at most 100 KB");
  if (Run({"gifsicle", "-O3", gif, "-o", smaller})) {
    const double saved = 1.0 - static_cast<double>(SizeOf(smaller)) / static_cast<double>(size);
    Figure("--record, the same: what gifsicle -O3 saves", 100 * saved, "%", "at most 5 %");
  } else {
    std::fprintf(stderr, "gifsicle is not installed: no figure for what it saves\n");
  }
  unlink(trace.c_str());
  unlink(gif.c_str());
  unlink(smaller.c_str());
  rmdir(dir);
  return 0;
}
