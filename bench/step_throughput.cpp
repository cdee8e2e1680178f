// Step throughput: the maze walk with its key poll through the real platform services at
// full speed with no display, against a bare loop of the same rules over a plain byte
// array with integer coordinates. Prints steps per second for both and their ratio.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "flow/walk.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/session.h"

namespace {

constexpr long kSteps = 20'000'000;

// The same walk with nothing in between: pixels in an array, coordinates as integers.
struct BareWalk {
  std::uint8_t pixels[200][320] = {};
  int x = 160, y = 100;
  std::uint32_t random = 0x050000;

  int Read(int px, int py) const {
    if (px < 0 || py < 0 || px > 319 || py > 199) return -1;
    return pixels[py][px];
  }
  bool Open(int px, int py) const {
    const int lit = (Read(px + 1, py) != 0) + (Read(px - 1, py) != 0) + (Read(px, py - 1) != 0) +
                    (Read(px, py + 1) != 0) + (Read(px, py) != 0);
    return lit == 1;
  }
  void Step() {
    pixels[y][x] = 14;
    int candX[4], candY[4], count = 0;
    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int d = 0; d < 4; ++d) {
      if (Open(x + dx[d], y + dy[d])) {
        candX[count] = x + dx[d];
        candY[count] = y + dy[d];
        ++count;
      }
    }
    if (count > 0) {
      random = (random * 0xFD43FD + 0xC39EC3) & 0xFFFFFF;
      const int index = static_cast<int>((static_cast<std::uint64_t>(random) * static_cast<unsigned>(count)) >> 24);
      x = candX[index];
      y = candY[index];
      return;
    }
    pixels[y][x] = 9;
    for (int d = 0; d < 4; ++d) {
      if (Read(x + dx[d], y + dy[d]) == 14) {
        x += dx[d];
        y += dy[d];
        return;
      }
    }
    for (auto& row : pixels) {
      for (auto& p : row) p = 0;
    }
    x = 160;
    y = 100;
  }
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main() {
  static BareWalk bare;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < kSteps; ++i) bare.Step();
  const double bareSeconds = Seconds(std::chrono::steady_clock::now() - start);

  static platform::Session session;
  host::Options options;
  options.display = host::DisplayKind::None;
  options.unlimitedSpeed = true;
  std::string error;
  if (!platform::StartSession(session, options, error)) {
    std::fprintf(stderr, "cannot start: %s\n", error.c_str());
    return 1;
  }
  session.machine.dos.stdinIsConsole = true;
  SetDisplayMode(Graphics320x200);
  ResetWalk();
  long polledKeys = 0;
  start = std::chrono::steady_clock::now();
  for (long i = 0; i < kSteps; ++i) {
    WalkStep();
    polledKeys += !PollKey().empty();
  }
  const double realSeconds = Seconds(std::chrono::steady_clock::now() - start);

  const double bareRate = kSteps / bareSeconds;
  const double realRate = kSteps / realSeconds;
  std::printf("bare loop:        %12.0f steps/s (x=%d, keeps the optimiser honest)\n", bareRate,
              bare.x);
  std::printf("platform program: %12.0f steps/s (%ld keys)\n", realRate, polledKeys);
  std::printf("ratio:            %12.2f (target 0.70 or better)\n", realRate / bareRate);
  return 0;
}
