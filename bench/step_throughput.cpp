// Step throughput: the maze walk with its key poll through the real platform services at
// full speed with no display, against two plain loops of the same rules over a byte array:
// the bare loop, with integer coordinates, and the program's own float arithmetic with no
// service in between. All three start from the same state and must end in the same one,
// pixel for pixel, or the comparison means nothing. Rounds alternate and the best round of
// each counts, as the machine may be shared. Prints one line a figure: name, value, unit,
// target, tab-separated (bench/run.sh makes the table).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flow/walk.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/session.h"

namespace {

constexpr long kStepsPerRound = 4'000'000;
constexpr int kRounds = 5;
constexpr double kTargetRatio = 0.7;

// The same walk with nothing in between: pixels in an array, coordinates as integers, the
// generator as integer arithmetic (r * count < count exactly as the program computes it),
// and a keyboard buffer polled once a step as the program polls the BIOS's.
struct BareWalk {
  std::uint8_t pixels[200][320] = {};
  int x = 160;
  int y = 100;
  std::uint32_t random = platform::kRandomStart;
  std::uint16_t keyHead = 0;  // a byte store to pixels may change these, so each poll reads them
  std::uint16_t keyTail = 0;

  bool Lit(int px, int py) const {
    return static_cast<unsigned>(px) >= 320 || static_cast<unsigned>(py) >= 200 ||
           pixels[py][px] != 0;
  }
  bool Open(int px, int py) const {
    return Lit(px + 1, py) + Lit(px - 1, py) + Lit(px, py - 1) + Lit(px, py + 1) + Lit(px, py) == 1;
  }
  bool Trail(int px, int py) const {
    return static_cast<unsigned>(px) < 320 && static_cast<unsigned>(py) < 200 &&
           pixels[py][px] == 14;
  }
  void Step() {
    pixels[y][x] = 14;
    int candX[4];
    int candY[4];
    int count = 0;
    const auto probe = [&](int px, int py) {
      if (Open(px, py)) {
        candX[count] = px;
        candY[count] = py;
        ++count;
      }
    };
    probe(x - 1, y);
    probe(x + 1, y);
    probe(x, y - 1);
    probe(x, y + 1);
    if (count > 0) {
      random = (random * kRandomMultiplier + kRandomIncrement) & kRandomMask;
      const auto index = (static_cast<std::uint64_t>(random) * static_cast<unsigned>(count)) >> 24;
      x = candX[index];
      y = candY[index];
      return;
    }
    pixels[y][x] = 9;
    if (Trail(x - 1, y)) {
      --x;
    } else if (Trail(x + 1, y)) {
      ++x;
    } else if (Trail(x, y - 1)) {
      --y;
    } else if (Trail(x, y + 1)) {
      ++y;
    } else {
      std::memset(pixels, 0, sizeof pixels);
      x = 160;
      y = 100;
    }
  }
  bool KeyWaiting() const { return keyHead != keyTail; }
};

// The program's own arithmetic with no service in between: single-precision coordinates,
// each read rounding them to the pixel, the candidates stored as 16-bit integers, the draw
// as a float scaled and floored. What the walk costs as the program states it, before any
// platform: the gap from here to the bare loop is the arithmetic's, the rest the services'.
struct FloatWalk {
  std::uint8_t pixels[200][320] = {};
  float x = StartX;
  float y = StartY;
  float count = 0;
  std::int16_t candX[4] = {};
  std::int16_t candY[4] = {};
  std::uint32_t random = platform::kRandomStart;
  std::uint16_t keyHead = 0;
  std::uint16_t keyTail = 0;

  std::int16_t Read(float px, float py) const {
    const long column = std::lrint(px);
    const long row = std::lrint(py);
    if (column < 0 || row < 0 || column >= 320 || row >= 200) return -1;
    return pixels[row][column];
  }
  void Plot(float px, float py, std::uint8_t colour) {
    pixels[std::lrint(py)][std::lrint(px)] = colour;
  }
  bool Open(float px, float py) const {
    int lit = 0;
    lit -= Read(px + 1, py) != 0;
    lit -= Read(px - 1, py) != 0;
    lit -= Read(px, py - 1) != 0;
    lit -= Read(px, py + 1) != 0;
    lit -= Read(px, py) != 0;
    return lit == -1;
  }
  void Probe(float tx, float ty) {
    if (Open(tx, ty)) {
      const std::int16_t slot = RoundToInt16(count);
      candX[slot] = RoundToInt16(tx);
      candY[slot] = RoundToInt16(ty);
      count = count + 1;
    }
  }
  void Step() {
    Plot(x, y, 14);
    count = 0;
    Probe(x - 1, y);
    Probe(x + 1, y);
    Probe(x, y - 1);
    Probe(x, y + 1);
    if (count > 0) {
      random = (random * kRandomMultiplier + kRandomIncrement) & kRandomMask;
      const float r = static_cast<float>(random) / 16777216.0f;
      const std::int16_t index = RoundToInt16(FloorOf(static_cast<double>(r) * count));
      x = candX[index];
      y = candY[index];
      return;
    }
    Plot(x, y, 9);
    if (Read(x - 1, y) == 14) {
      x = x - 1;
    } else if (Read(x + 1, y) == 14) {
      x = x + 1;
    } else if (Read(x, y - 1) == 14) {
      y = y - 1;
    } else if (Read(x, y + 1) == 14) {
      y = y + 1;
    } else {
      std::memset(pixels, 0, sizeof pixels);
      x = StartX;
      y = StartY;
    }
  }
  bool KeyWaiting() const { return keyHead != keyTail; }
};

// One round of each: the loops as the program's driver runs them, for a fixed count.
template <typename Walk>
[[gnu::noinline]] long PlainRound(Walk& plain) {
  long keys = 0;
  for (long i = 0; i < kStepsPerRound; ++i) {
    plain.Step();
    keys += plain.KeyWaiting();
  }
  return keys;
}
[[gnu::noinline]] long PlatformRound() {
  long keys = 0;
  for (long i = 0; i < kStepsPerRound; ++i) {
    WalkStep();
    keys += !PollKey().empty();
  }
  return keys;
}

template <typename F>
double RoundTime_s(F&& round) {
  const auto start = std::chrono::steady_clock::now();
  round();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Walk>
bool SameMaze(const Walk& plain, const platform::Session& session) {
  const auto& pixels = session.machine.display.pixels;
  return pixels.size() == sizeof plain.pixels &&
         std::memcmp(pixels.data(), plain.pixels, sizeof plain.pixels) == 0 &&
         walk.x == static_cast<float>(plain.x) && walk.y == static_cast<float>(plain.y) &&
         session.randomState == plain.random;
}

void Figure(const char* name, double value, const char* unit, const std::string& target) {
  std::printf("%s\t%.3g\t%s\t%s\n", name, value, unit, target.c_str());
}

// The platform program under the given clock against fresh plain loops, round by round.
bool Compare(const char* clockName, host::ClockMode clock) {
  static BareWalk bare;
  static FloatWalk arithmetic;
  bare = BareWalk{};
  arithmetic = FloatWalk{};
  host::Options options;
  options.display = host::DisplayKind::None;
  options.clock = clock;
  if (clock == host::ClockMode::Real) options.speed = {std::nullopt};  // --speed max
  std::string error;
  if (!platform::StartSession(options, error)) {
    std::fprintf(stderr, "cannot start: %s\n", error.c_str());
    return false;
  }
  platform::Session& session = platform::TheSession();
  session.machine.dos.stdinIsConsole = true;  // keys come from the (empty) BIOS buffer
  SetDisplayMode(Graphics320x200);
  ResetWalk();

  double bareBest_s = 1e9;
  double arithmeticBest_s = 1e9;
  double platformBest_s = 1e9;
  long keys = 0;
  for (int round = 0; round < kRounds; ++round) {
    bareBest_s = std::min(bareBest_s, RoundTime_s([&] { keys += PlainRound(bare); }));
    arithmeticBest_s =
        std::min(arithmeticBest_s, RoundTime_s([&] { keys += PlainRound(arithmetic); }));
    platformBest_s = std::min(platformBest_s, RoundTime_s([&] { keys += PlatformRound(); }));
  }
  if (keys != 0 || !SameMaze(bare, session) || !SameMaze(arithmetic, session)) {
    std::fprintf(stderr, "%s: the plain loops and the program walked different mazes\n", clockName);
    return false;
  }
  const auto rate = [](double round_s) { return static_cast<double>(kStepsPerRound) / round_s; };
  const std::string prefix = std::string("steps, ") + clockName;
  Figure((prefix + ": bare loop").c_str(), rate(bareBest_s) / 1e6, "M steps/s", "-");
  Figure((prefix + ": program arithmetic, no platform").c_str(), rate(arithmeticBest_s) / 1e6,
         "M steps/s", "-");
  Figure((prefix + ": platform program").c_str(), rate(platformBest_s) / 1e6, "M steps/s", "-");
  char target[32];
  std::snprintf(target, sizeof target, ">= %.2f", kTargetRatio);
  Figure((prefix + ": ratio to the bare loop").c_str(), rate(platformBest_s) / rate(bareBest_s), "",
         target);
  Figure((prefix + ": ratio to the program arithmetic").c_str(),
         rate(platformBest_s) / rate(arithmeticBest_s), "", "-");
  return true;
}

}  // namespace

int main() {
  // --speed max: no emulated cost per call, the wall clock read every 16 polls; --clock
  // virtual: every call costs its emulated time, the timer ticks every 3,200 calls or so.
  const bool ok = Compare("--speed max", host::ClockMode::Real) &&
                  Compare("--clock virtual", host::ClockMode::Virtual);
  return ok ? 0 : 1;
}
