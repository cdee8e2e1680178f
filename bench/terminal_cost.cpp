// The terminal frontend's cost, on a pseudo-terminal this benchmark drives itself: the
// program runs with --display terminal in a window of a fixed size, everything it writes is
// read back with the time it arrived, and a key ends the run. Frames are what the cell encoder
// wraps in synchronized output. Figures at --speed 1 and --speed max: bytes a second and a
// frame, frames a second, processor time per second of wall time (from the kernel's count
// for the process), the time from the start to the first frame of the maze's screen, and
// from the key to the terminal given back (the alternate screen left) and to the exit.
// --speed max is also run behind a slow terminal, which must not build a backlog: the key
// must still end the run at once; and a key comes behind bytes that are no key. The
// terminal answers the start-up queries, and the status requests after frames as it reads
// them. Prints one line a figure: name, value, unit, target, tab-separated (bench/run.sh
// makes the table). The binary is the one built with this benchmark unless given as the
// argument.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
constexpr std::string_view kStatusRequest = "\x1b[5n";
constexpr std::string_view kStatusReply = "\x1b[0n";

double Since(Clock::time_point start, Clock::time_point t) {
  return std::chrono::duration<double>(t - start).count();
}

// Processor time the process has had so far, user and system, all its threads: the
// kernel's count in nanoseconds (/proc/PID/task/TID/schedstat).
double ProcessorTime_s(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total_s = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    long long onCpu_ns = 0;
    if (stat >> onCpu_ns) total_s += static_cast<double>(onCpu_ns) / 1e9;
  }
  return total_s;
}

struct Chunk {
  std::size_t end = 0;  // offset just past the chunk in the output
  double at_s = 0;      // when it was read, from the start
};

struct Frame {
  double at_s = 0;  // when its last byte arrived
  std::size_t bytes = 0;
  bool clears = false;  // a full redraw: a new layout or a new mode
};

// What a run wrote, with times, and what it cost.
struct Recording {
  bool started = false;
  std::string output;
  std::vector<Chunk> chunks;
  double keyAt_s = -1;
  double restoredAt_s = -1;  // the alternate screen left
  double exitAt_s = -1;
  int exitStatus = -1;
  double processor_s = 0;     // over the whole run, from wait4
  long peakResident_kib = 0;  // the most memory resident at once, from wait4
  double windowProcessor_s = 0;
  double windowStart_s = 0;
  double windowEnd_s = 0;
};

struct Scenario {
  std::vector<std::string> args;
  int columns = 120;
  int rows = 40;
  // The character cell in pixels, as the kernel's window size says; 0: it says nothing.
  int cellWidth_px = 0;
  int cellHeight_px = 0;
  // What the terminal answers once the start-up queries are in (they end with CSI c).
  std::string replies = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";  // xterm without sixel
  std::string key = " ";                                           // what is typed to end the run
  double beforeWindow_s = 1.5;  // from the first maze frame, for the start-up to settle
  double window_s = 6;          // the steady part that the rates come from
  long readLimit_Bps = 0;       // a slow terminal: at most this many bytes a second; 0 none
};

double ChunkTime(const Recording& r, std::size_t offset) {
  const auto it = std::upper_bound(r.chunks.begin(), r.chunks.end(), offset,
                                   [](std::size_t o, const Chunk& c) { return o < c.end; });
  return it == r.chunks.end() ? r.chunks.back().at_s : it->at_s;
}

std::vector<Frame> Frames(const Recording& r) {
  std::vector<Frame> frames;
  std::size_t from = 0;
  for (;;) {
    const auto end = r.output.find(kFrameEnd, from);
    if (end == std::string::npos) break;
    const std::size_t stop = end + kFrameEnd.size();
    const std::string_view body(r.output.data() + from, stop - from);
    frames.push_back(
        {ChunkTime(r, stop - 1), body.size(), body.find(kClearScreen) != std::string_view::npos});
    from = stop;
  }
  return frames;
}

// The maze's screen is the second full redraw: the first shows the text screen of the start.
// It stays black until the walk plots its first pixel, which the next frame shows: before
// that the program counts timer ticks (one or two, 55 ms each) to seed its generator.
std::optional<std::size_t> MazeFrameIndex(const std::vector<Frame>& frames) {
  int clears = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].clears && ++clears == 2) return i;
  }
  return std::nullopt;
}
std::optional<double> FirstMazeFrame(const std::vector<Frame>& frames) {
  const auto index = MazeFrameIndex(frames);
  if (!index) return std::nullopt;
  return frames[*index].at_s;
}
std::optional<double> FirstWalkedPixel(const std::vector<Frame>& frames) {
  const auto index = MazeFrameIndex(frames);
  if (!index || *index + 1 >= frames.size()) return std::nullopt;
  return frames[*index + 1].at_s;
}

// Reads at most limit bytes of what is there. False once the other side is closed and
// everything has been read.
bool ReadAvailable(int fd, Recording& r, Clock::time_point start, std::size_t limit) {
  char buffer[65536];
  const std::size_t want = std::min(limit, sizeof buffer);
  if (want == 0) return true;
  const auto got = read(fd, buffer, want);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return false;
  if (got < 0) return true;
  r.output.append(buffer, static_cast<std::size_t>(got));
  r.chunks.push_back({r.output.size(), Since(start, Clock::now())});
  if (r.restoredAt_s < 0 && r.keyAt_s >= 0) {
    const auto from = r.output.size() - static_cast<std::size_t>(got);
    const auto back =
        from >= kLeaveAlternateScreen.size() ? from - kLeaveAlternateScreen.size() : 0;
    if (r.output.find(kLeaveAlternateScreen, back) != std::string::npos) {
      r.restoredAt_s = r.chunks.back().at_s;
    }
  }
  return true;
}

Recording Run(const std::string& binary, const Scenario& s) {
  Recording r;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(s.columns);
  size.ws_row = static_cast<unsigned short>(s.rows);
  size.ws_xpixel = static_cast<unsigned short>(s.columns * s.cellWidth_px);
  size.ws_ypixel = static_cast<unsigned short>(s.rows * s.cellHeight_px);
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return r;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    unsetenv("TMUX");
    unsetenv("TERM_PROGRAM");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : s.args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  r.started = true;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  // Reads until the window after the maze's first frame has passed, then presses a key and
  // reads until the exit. A slow terminal takes at most its rate, in 10 ms slices.
  constexpr double kSlice_s = 0.01;
  constexpr double kNoMazeKey_s = 20;  // a run that shows no maze gets its key here
  const std::size_t perSlice =
      s.readLimit_Bps > 0
          ? static_cast<std::size_t>(static_cast<double>(s.readLimit_Bps) * kSlice_s)
          : SIZE_MAX;
  double nextSlice_s = 0;
  std::size_t sliceLeft = perSlice;
  std::optional<double> mazeAt_s;
  bool windowOpen = false;
  bool open = true;  // the pseudo-terminal still has bytes or a writer
  rusage usage{};
  bool replied = false;
  std::size_t statusFrom = 0;  // status requests before this are answered
  // After the exit the terminal goes on reading at its pace what is still queued: it gets
  // its state back when the restore sequence reaches it.
  while (open && (r.exitAt_s < 0 || Since(start, Clock::now()) < r.exitAt_s + 10)) {
    const double now_s = Since(start, Clock::now());
    if (!replied && r.output.find("\x1b[c") != std::string::npos) {
      replied = true;
      if (write(master, s.replies.data(), s.replies.size()) < 0) kill(pid, SIGKILL);
    }
    // Each status request is answered once it is read, as a terminal does.
    for (std::size_t at; (at = r.output.find(kStatusRequest, statusFrom)) != std::string::npos;) {
      statusFrom = at + kStatusRequest.size();
      if (r.exitAt_s < 0 && write(master, kStatusReply.data(), kStatusReply.size()) < 0) {
        kill(pid, SIGKILL);
      }
    }
    if (!mazeAt_s && (mazeAt_s = FirstMazeFrame(Frames(r)))) {
      r.windowStart_s = *mazeAt_s + s.beforeWindow_s;
      r.windowEnd_s = r.windowStart_s + s.window_s;
    }
    if (r.exitAt_s >= 0) {
      // Gone: nothing more to press.
    } else if (r.keyAt_s < 0) {
      if (mazeAt_s && !windowOpen && now_s >= r.windowStart_s) {
        windowOpen = true;
        r.windowProcessor_s = -ProcessorTime_s(pid);
      }
      if (now_s >= (mazeAt_s ? r.windowEnd_s : kNoMazeKey_s)) {
        if (windowOpen) r.windowProcessor_s += ProcessorTime_s(pid);
        r.keyAt_s = Since(start, Clock::now());
        if (write(master, s.key.data(), s.key.size()) != static_cast<ssize_t>(s.key.size())) {
          kill(pid, SIGKILL);
        }
      }
    } else if (now_s > r.keyAt_s + 10) {
      kill(pid, SIGKILL);  // the key did not end the run
    }
    if (now_s >= nextSlice_s) {
      nextSlice_s = now_s + kSlice_s;
      sliceLeft = perSlice;
    }
    if (sliceLeft > 0) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        const auto before = r.output.size();
        open = ReadAvailable(master, r, start, sliceLeft);
        sliceLeft -= std::min(sliceLeft, r.output.size() - before);
      }
    } else {
      usleep(static_cast<useconds_t>(std::max(0.0, nextSlice_s - now_s) * 1e6));
    }
    int status = 0;
    if (r.exitAt_s < 0 && wait4(pid, &status, WNOHANG, &usage) == pid) {
      r.exitAt_s = Since(start, Clock::now());
      r.exitStatus = status;
    }
  }
  // The pseudo-terminal may close a little before the exit can be collected.
  for (int waited_ms = 0; r.exitAt_s < 0; ++waited_ms) {
    int status = 0;
    if (waited_ms == 10'000) kill(pid, SIGKILL);
    if (wait4(pid, &status, waited_ms > 10'000 ? 0 : WNOHANG, &usage) == pid) {
      r.exitAt_s = Since(start, Clock::now());
      r.exitStatus = status;
    } else {
      usleep(1000);
    }
  }
  close(master);
  r.peakResident_kib = usage.ru_maxrss;
  r.processor_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return r;
}

// The trace's last frontend event: its incremental bytes in real pixels over 3 bytes a
// frame pixel they changed.
std::optional<double> BytesOverFloor(const std::string& trace) {
  std::ifstream in(trace);
  std::string line;
  std::string frontend;
  while (std::getline(in, line)) {
    if (line.find("\"event\":\"frontend\"") != std::string::npos) frontend = line;
  }
  const auto field = [&](const std::string& name) -> double {
    const auto at = frontend.find("\"" + name + "\":");
    if (at == std::string::npos) return 0;
    return std::strtod(frontend.c_str() + at + name.size() + 3, nullptr);
  };
  const double changed = field("changedPixels");
  if (changed <= 0) return std::nullopt;
  return field("pixelBytes") / (3 * changed);
}

void Figure(const std::string& name, double value, const char* unit, const char* target) {
  std::printf("%s\t%.3g\t%s\t%s\n", name.c_str(), value, unit, target);
}

struct Targets {
  const char* processor = "-";
  const char* bytes = "-";
  const char* frames = "-";
};

bool Report(const std::string& name, const Recording& r, bool rates, bool startTimes,
            const Targets& targets) {
  const auto frames = Frames(r);
  const auto maze = FirstMazeFrame(frames);
  if (!r.started || !maze || r.keyAt_s < 0 || r.exitAt_s < 0) {
    std::fprintf(stderr, "%s: no maze shown, or the run did not end (%zu bytes written)\n",
                 name.c_str(), r.output.size());
    return false;
  }
  if (rates) {
    std::size_t bytes = 0;
    int count = 0;
    for (const Frame& f : frames) {
      if (f.at_s < r.windowStart_s || f.at_s >= r.windowEnd_s) continue;
      bytes += f.bytes;
      ++count;
    }
    const double window_s = r.windowEnd_s - r.windowStart_s;
    Figure(name + ": bytes written", static_cast<double>(bytes) / window_s / 1024, "KiB/s",
           targets.bytes);
    Figure(name + ": bytes a frame", count > 0 ? static_cast<double>(bytes) / count / 1024 : 0,
           "KiB", "-");
    Figure(name + ": frames", count / window_s, "frames/s", targets.frames);
    Figure(name + ": processor time", 100 * r.windowProcessor_s / window_s, "% of a core",
           targets.processor);
  }
  if (startTimes) {
    Figure(name + ": start to the maze's screen", 1000 * *maze, "ms", "< 50");
    if (const auto pixel = FirstWalkedPixel(frames)) {
      Figure(name + ": start to the walk's first pixel", 1000 * *pixel, "ms", "-");
    }
  }
  Figure(name + ": key to the terminal given back",
         1000 * ((r.restoredAt_s >= 0 ? r.restoredAt_s : r.exitAt_s) - r.keyAt_s), "ms", "< 50");
  Figure(name + ": key to the exit", 1000 * (r.exitAt_s - r.keyAt_s), "ms", "< 50");
  // What the end of the run still had to write: the last screen, the restore, and whatever
  // of the frames before them the terminal had not taken yet.
  std::size_t afterKey = 0;
  for (std::size_t i = 0; i < r.chunks.size(); ++i) {
    if (r.chunks[i].at_s < r.keyAt_s) continue;
    afterKey += r.chunks[i].end - (i == 0 ? 0 : r.chunks[i - 1].end);
  }
  Figure(name + ": bytes read after the key", static_cast<double>(afterKey) / 1024, "KiB", "-");
  return WIFEXITED(r.exitStatus) && WEXITSTATUS(r.exitStatus) == 0;
}

// The largest windows the kernel can describe, runs of `s` with the key at a random moment
// between 0.2 s and 2.2 s after the maze's screen: the median and the worst of the key to
// the terminal given back and to the exit, and the most memory any run held.
bool ReportHuge(const std::string& name, const std::string& binary, Scenario s, int runs) {
  std::vector<double> givenBack_ms;
  std::vector<double> exit_ms;
  long peak_kib = 0;
  std::uint32_t random = 2026;
  bool ok = true;
  for (int run = 0; run < runs; ++run) {
    random = random * 1664525u + 1013904223u;
    s.beforeWindow_s = 0.2;
    s.window_s = 2.0 * static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    const Recording r = Run(binary, s);
    if (!r.started || r.keyAt_s < 0 || r.exitAt_s < 0 || !FirstMazeFrame(Frames(r))) {
      std::fprintf(stderr, "%s: no maze shown, or the run did not end\n", name.c_str());
      return false;
    }
    givenBack_ms.push_back(1000 *
                           ((r.restoredAt_s >= 0 ? r.restoredAt_s : r.exitAt_s) - r.keyAt_s));
    exit_ms.push_back(1000 * (r.exitAt_s - r.keyAt_s));
    peak_kib = std::max(peak_kib, r.peakResident_kib);
    ok &= WIFEXITED(r.exitStatus) && WEXITSTATUS(r.exitStatus) == 0;
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto worst = [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
  };
  Figure(name + ": key to the terminal given back, median", median(givenBack_ms), "ms", "< 50");
  Figure(name + ": key to the terminal given back, worst of " + std::to_string(runs),
         worst(givenBack_ms), "ms", "< 50");
  Figure(name + ": key to the exit, median", median(exit_ms), "ms", "< 50");
  Figure(name + ": key to the exit, worst of " + std::to_string(runs), worst(exit_ms), "ms",
         "< 50");
  Figure(name + ": peak resident memory", static_cast<double>(peak_kib) / 1024, "MiB", "< 100");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : MAZEWALK_BIN;
  // Whether this build has the terminal frontend at all.
  Scenario probe;
  probe.args = {"--display", "terminal", "--speed", "max", "--press", "0.1"};
  probe.window_s = 0;
  const Recording tried = Run(binary, probe);
  if (tried.output.find("not available") != std::string::npos) {
    std::fprintf(stderr, "terminal: not in this build of %s; skipped\n", binary.c_str());
    return 0;
  }

  // A common window (quadrants), and one with room for every pixel (half blocks).
  Scenario paced;
  paced.args = {"--display", "terminal", "--speed", "1"};
  Scenario pixels = paced;
  pixels.columns = 320;
  pixels.rows = 120;
  Scenario fast;
  fast.args = {"--display", "terminal", "--speed", "max"};
  fast.window_s = 3;
  Scenario slow = fast;
  slow.readLimit_Bps = 100 * 1024;
  const auto named = [](const Scenario& s, const char* what) {
    return "terminal " + std::to_string(s.columns) + "x" + std::to_string(s.rows) + ", " + what;
  };
  // MAZEWALK_BENCH_ONLY=TEXT runs only the figures whose name holds TEXT.
  const char* only = std::getenv("MAZEWALK_BENCH_ONLY");
  const auto Measure = [&](const std::string& name, const Scenario& s, bool rates, bool startTimes,
                           const Targets& targets) {
    if (only != nullptr && name.find(only) == std::string::npos) return true;
    return Report(name, Run(binary, s), rates, startTimes, targets);
  };
  bool ok = true;
  ok &= Measure(named(paced, "--speed 1"), paced, true, true, {"< 3", "< 20", "-"});
  ok &= Measure(named(pixels, "--speed 1"), pixels, true, false, {"< 3", "< 20", "-"});
  ok &= Measure(named(fast, "--speed max"), fast, true, true, {"-", "-", ">= 24 (--fps)"});
  ok &= Measure(named(slow, "--speed max, a terminal taking 100 KiB/s"), slow, true, false, {});
  // A key behind bytes that are no key (2,000 of them).
  Scenario junk = paced;
  junk.window_s = 1;
  junk.key = std::string(2000, '\xA5') + " ";
  ok &= Measure(named(junk, "--speed 1, a key behind 2,000 bytes that are no key"), junk, false,
                false, {});

  // Real pixels, each way, on a terminal that answers as xterm -ti vt340 (8 × 17 cells),
  // kitty (9 × 20) or iTerm2 (8 × 17) would: a window of 100 × 30 cells, and one filling
  // a 1600 × 1000 screen.
  struct Encoder {
    const char* name;
    int cellWidth_px;
    int cellHeight_px;
    const char* fullScreenBytes;  // the target in the full screen
  };
  const Encoder encoders[] = {
      {"sixel", 8, 17, "< 100"}, {"kitty", 9, 20, "< 20"}, {"iterm", 8, 17, "< 20"}};
  for (const Encoder& e : encoders) {
    for (const bool fullScreen : {false, true}) {
      Scenario shown = paced;
      shown.cellWidth_px = e.cellWidth_px;
      shown.cellHeight_px = e.cellHeight_px;
      shown.columns = fullScreen ? 1600 / e.cellWidth_px : 100;
      shown.rows = fullScreen ? 1000 / e.cellHeight_px : 30;
      const std::string width = std::to_string(shown.columns * e.cellWidth_px);
      const std::string height = std::to_string(shown.rows * e.cellHeight_px);
      const std::string name = e.name;
      if (name == "sixel") {
        shown.replies = "\x1bP>|XTerm(379)\x1b\\\x1b[?1;0;256S\x1b[?2;0;" + width + ";" + height +
                        "S\x1b[?63;1;2;4;6;9;15;16;22;28c";
      } else if (name == "kitty") {
        shown.replies = "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c";
      } else {
        shown.replies = "\x1bP>|iTerm2 3.5.0\x1b\\\x1b[?62;c";
      }
      shown.args.push_back("--pixels");
      shown.args.push_back(e.name);
      Scenario quick = shown;
      quick.args = {"--display", "terminal", "--speed", "max", "--pixels", e.name};
      quick.window_s = 3;
      const std::string what =
          name + (fullScreen ? ", full screen " : ", ") + width + "x" + height + " px";
      // The trace's frontend event counts the incremental frames' bytes and the frame pixels
      // they changed: against the floor of about 3 bytes a changed pixel.
      const std::string trace = "/tmp/mazewalk-bench-" + std::to_string(getpid()) + ".trace";
      std::remove(trace.c_str());
      shown.args.insert(shown.args.end(), {"--trace", trace});
      ok &= Measure(named(shown, (what + ", --speed 1").c_str()), shown, true, !fullScreen,
                    {"< 3", fullScreen ? e.fullScreenBytes : "< 20", "-"});
      if (const auto floor = BytesOverFloor(trace)) {
        Figure(
            named(shown, (what + ", --speed 1: incremental bytes over 3 a changed pixel").c_str()),
            *floor, "times", "<= 1.5");
      }
      std::remove(trace.c_str());
      ok &= Measure(named(quick, (what + ", --speed max").c_str()), quick, true, false,
                    {"-", "-", ">= 24 (--fps)"});
    }
  }

  // The largest windows the kernel can describe: 65535 × 65535 cells, without their size in
  // pixels (cells) and with it (cells of one pixel, each way of drawing pixels), and a
  // common window of cells of 655 × 2184 pixels (drawn in cells: no font has them).
  struct Huge {
    const char* what;
    int columns;
    int rows;
    int cell_px[2];
    const char* pixels;
    std::string replies;
  };
  const std::string sixelReplies =
      "\x1bP>|XTerm(379)\x1b\\\x1b[?1;0;256S\x1b[?63;1;2;4;6;9;15;16;22;28c";
  const Huge huge[] = {
      {"cells, no pixel size", 65535, 65535, {0, 0}, "cells", {}},
      {"cells, 65535x65535 px", 65535, 65535, {1, 1}, "cells", {}},
      {"kitty, 65535x65535 px",
       65535,
       65535,
       {1, 1},
       "kitty",
       "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c"},
      {"sixel, 65535x65535 px", 65535, 65535, {1, 1}, "sixel", sixelReplies},
      {"iterm, 65535x65535 px",
       65535,
       65535,
       {1, 1},
       "iterm",
       "\x1bP>|iTerm2 3.5.0\x1b\\\x1b[?62;c"},
      {"kitty, cells of 655x2184 px",
       100,
       30,
       {655, 2184},
       "kitty",
       "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c"},
  };
  for (const Huge& h : huge) {
    Scenario s;
    s.args = {"--display", "terminal", "--speed", "1", "--pixels", h.pixels};
    s.columns = h.columns;
    s.rows = h.rows;
    s.cellWidth_px = h.cell_px[0];
    s.cellHeight_px = h.cell_px[1];
    if (!h.replies.empty()) s.replies = h.replies;
    const std::string name = named(s, h.what);
    if (only != nullptr && name.find(only) == std::string::npos) continue;
    ok &= ReportHuge(name, binary, s, 9);
  }
  return ok ? 0 : 1;
}
