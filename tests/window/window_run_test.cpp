// mazewalk in a window of its own on a private X server, as a user (or a screensaver) runs
// it: what the window shows against the captures, and every way the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/window/picture_scaler.h"
#include "tests/support/run_mazewalk.h"
#include "tests/support/spawn.h"
#include "tests/support/x_server.h"
#include "tests/terminal/tmux_pane.h"
#include "tests/window/x_connection.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr pc::Rgb kBlack{0, 0, 0};
constexpr const char* kLeakSuppressions = MAZEWALK_WINDOW_LSAN_SUPPRESSIONS;

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xlib_.Connected()) GTEST_SKIP() << "Xvfb cannot start here: no X server for the window";
  }

  std::vector<std::string> Environment(std::vector<std::string> more = {}) const {
    more.push_back(server_.DisplayEntry());
    // A sanitized build's leak check knows the leaks of the libraries under SDL.
    more.push_back(std::string("LSAN_OPTIONS=suppressions=") + kLeakSuppressions);
    return more;
  }
  std::vector<std::string> Mazewalk(std::vector<std::string> args) const {
    args.insert(args.begin(), BinaryPath());
    return args;
  }
  // A key typed on the X server's keyboard (XTEST) with the pointer over the window.
  void TypeKey(std::uint64_t window, const std::string& key) {
    server_.Xdotool({"mousemove", "--window", std::to_string(window), "10", "10", "key", key});
  }
  // Types the key until the run ends (the error report drops keys typed during its pause);
  // the exit status.
  std::optional<int> EndWithKey(Child& run, std::uint64_t window, const std::string& key) {
    for (int tries = 0; tries < 10; ++tries) {
      TypeKey(window, key);
      if (const auto status = run.Wait(1s)) return status;
    }
    return std::nullopt;
  }
  // What the window shows once it stays the same for a while.
  XPixels SteadyPicture(std::uint64_t window, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    XPixels before = xlib_.Grab(window);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(400ms);
      XPixels now = xlib_.Grab(window);
      if (now == before && !now.pixels.empty()) return now;
      before = std::move(now);
    }
    return {};
  }

  XServer server_{1280, 1024};
  XConnection xlib_{server_};
};

bool ShowsAnything(const XPixels& picture) {
  return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                     [](const pc::Rgb& rgb) { return rgb != kBlack; });
}

fs::path LastCapture(const fs::path& dir, const std::string& suffix) {
  fs::path last;
  for (const fs::path& path : ListDir(dir)) {
    const std::string name = path.filename().string();
    if (name.ends_with(suffix) && (last.empty() || name > last.filename().string())) {
      last = dir / path.filename();
    }
  }
  return last;
}

// The picture is the capture stretched to the largest 4:3 rectangle of the window, each
// dot the capture's pixel under its centre, and black around it.
void ExpectShowsCapture(const XPixels& picture, const Image& capture) {
  ASSERT_GT(picture.width, 0);
  const host::window::PictureRect rect =
      host::window::FitFourByThree(picture.width, picture.height);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const bool inside =
          x >= rect.x && x < rect.x + rect.width_px && y >= rect.y && y < rect.y + rect.height_px;
      pc::Rgb expected = kBlack;
      if (inside) {
        const int sx = static_cast<int>((x - rect.x + 0.5) * capture.width / rect.width_px);
        const int sy = static_cast<int>((y - rect.y + 0.5) * capture.height / rect.height_px);
        expected = pc::kDefaultPalette[capture.At(sx, sy) & 0x0F];
      }
      if (picture.At(x, y) != expected && wrong++ == 0) {
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels unlike the capture, the first at " << first;
}

TEST_F(WindowRun, TheErrorReportOverTheMazeIsTheCapturePixelForPixel) {
  const fs::path dir = TempDir("window-report");
  Child run(Mazewalk({"--display", "window", "--adapter", "ega200", "--press", "3", "--capture",
                      dir.string()}),
            Environment());
  const auto window = xlib_.FindWindow("mazewalk", 10s);
  ASSERT_TRUE(window) << run.Errors();
  EXPECT_EQ(xlib_.Size(*window), std::make_pair(960, 720)) << "three times 320x240";
  // The maze changes every frame until the key at 3 s; then the report waits for a key.
  std::this_thread::sleep_for(3s);
  const XPixels waiting = SteadyPicture(*window);
  ASSERT_TRUE(ShowsAnything(waiting));
  EXPECT_EQ(EndWithKey(run, *window, "x"), 1) << run.Errors();
  // The last graphics capture is the screen before the end of run's mode change.
  const fs::path capture = LastCapture(dir, "-0Dh.png");
  ASSERT_FALSE(capture.empty());
  ExpectShowsCapture(waiting, ReadPalettePng(capture));
}

TEST_F(WindowRun, AKeyEndsTheMaze) {
  const fs::path dir = TempDir("window-key");
  Child run(Mazewalk({"--display", "window", "--trace", (dir / "trace.jsonl").string()}),
            Environment());
  const auto window = xlib_.FindWindow("mazewalk", 10s);
  ASSERT_TRUE(window) << run.Errors();
  ASSERT_TRUE(WaitUntil([&] { return ShowsAnything(xlib_.Grab(*window)); }, 10s))
      << "no maze in the window";
  EXPECT_EQ(EndWithKey(run, *window, "space"), 0) << run.Errors();
  EXPECT_FALSE(xlib_.FindWindow("mazewalk", 0ms)) << "the window stays open";
  const auto lines = ReadLines(dir / "trace.jsonl");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(JsonField(lines[lines.size() - 2], "keystrokes"), "1");
  EXPECT_EQ(JsonField(lines.back(), "code"), "0");
}

TEST_F(WindowRun, TheCloseButtonEndsTheRunAsSigtermWould) {
  const fs::path dir = TempDir("window-close");
  Child run(Mazewalk({"--display", "window", "--capture", (dir / "capture").string(), "--trace",
                      (dir / "trace.jsonl").string()}),
            Environment());
  const auto window = xlib_.FindWindow("mazewalk", 10s);
  ASSERT_TRUE(window) << run.Errors();
  std::this_thread::sleep_for(1s);
  xlib_.Close(*window);
  EXPECT_EQ(run.Wait(5s), 128 + SIGTERM) << run.Errors();
  EXPECT_FALSE(LastCapture(dir / "capture", "-end.txt").empty()) << "no last capture";
  EXPECT_EQ(JsonField(ReadLines(dir / "trace.jsonl").back(), "code"), "143");
}

TEST_F(WindowRun, SignalsEndTheRunAtOnce) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path dir = TempDir("window-signal-" + std::to_string(signal));
    Child run(Mazewalk({"--display", "window", "--trace", (dir / "trace.jsonl").string()}),
              Environment());
    const auto window = xlib_.FindWindow("mazewalk", 10s);
    ASSERT_TRUE(window) << run.Errors();
    std::this_thread::sleep_for(500ms);
    kill(run.Pid(), signal);
    EXPECT_EQ(run.Wait(5s), 128 + signal) << run.Errors();
    EXPECT_EQ(JsonField(ReadLines(dir / "trace.jsonl").back(), "code"),
              std::to_string(128 + signal));
    EXPECT_FALSE(xlib_.FindWindow("mazewalk", 0ms));
  }
}

// A window made by someone else, not 4:3: the picture fills its height, black at the sides.
// Given by --window-id, or by a screensaver in XSCREENSAVER_WINDOW.
TEST_F(WindowRun, DrawsIntoAGivenWindowAtFourByThree) {
  for (const bool byEnvironment : {false, true}) {
    SCOPED_TRACE(byEnvironment ? "XSCREENSAVER_WINDOW" : "--window-id");
    const std::uint64_t given = xlib_.MakeWindow(800, 500);
    const fs::path dir = TempDir(std::string("window-given-") + (byEnvironment ? "env" : "id"));
    // The key at 1 s ends the maze; the error report then waits for the key at 60 s.
    std::vector<std::string> args = {"--adapter", "ega200", "--press",   "1",
                                     "--press",   "60",     "--capture", dir.string()};
    if (!byEnvironment) args.insert(args.begin(), {"--window-id", std::to_string(given)});
    std::vector<std::string> environment;
    if (byEnvironment) {
      char variable[64];
      std::snprintf(variable, sizeof variable, "XSCREENSAVER_WINDOW=0x%llx",
                    static_cast<unsigned long long>(given));
      environment.push_back(variable);
    }
    Child run(Mazewalk(args), Environment(environment));
    std::this_thread::sleep_for(1500ms);
    const XPixels waiting = SteadyPicture(given);
    ASSERT_TRUE(ShowsAnything(waiting)) << run.Errors();
    EXPECT_FALSE(xlib_.FindWindow("mazewalk", 0ms)) << "a window of its own as well";
    kill(run.Pid(), SIGTERM);
    EXPECT_EQ(run.Wait(5s), 128 + SIGTERM) << run.Errors();
    const fs::path capture = LastCapture(dir, "-0Dh.png");
    ASSERT_FALSE(capture.empty());
    ExpectShowsCapture(waiting, ReadPalettePng(capture));
  }
}

}  // namespace
}  // namespace testing_support
