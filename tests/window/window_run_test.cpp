// mazewalk in a window of its own on a private X server, as a user (or a screensaver) runs
// it: what the window shows against the captures, and every way the run ends.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/screen/picture_scaler.h"
#include "platform/host/window/icon.h"
#include "tests/support/run_mazewalk.h"
#include "tests/support/spawn.h"
#include "tests/support/x_server.h"
#include "tests/terminal/tmux_pane.h"
#include "tests/window/wayland_compositor.h"
#include "tests/window/x_connection.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr pc::Rgb kBlack{0, 0, 0};
constexpr pc::Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr const char* kLeakSuppressions = MAZEWALK_WINDOW_LSAN_SUPPRESSIONS;

// Whether the picture holds the maze's own colours, its trail (yellow) or its dead ends
// (light blue): not only something other than black, which a window's own background or the
// start-up text screen would be too.
bool ShowsTheMazesColours(const XPixels& picture) {
  return std::any_of(picture.pixels.begin(), picture.pixels.end(), [](const pc::Rgb& rgb) {
    return rgb == pc::kDefaultPalette[14] || rgb == pc::kDefaultPalette[9];
  });
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xlib_.Connected()) GTEST_SKIP() << "Xvfb cannot start here: no X server for the window";
  }

  std::vector<std::string> Environment(std::vector<std::string> more = {}) const {
    more.push_back(server_.DisplayEntry());
    // A sanitized build's leak check knows the leaks of the libraries under SDL (and keeps
    // quiet about them: standard error is part of what the tests read).
    more.push_back(std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") +
                   kLeakSuppressions);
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
  // What the window shows once it stays the same for a while with the maze in it.
  XPixels SteadyPicture(std::uint64_t window, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    XPixels before = xlib_.Grab(window);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(400ms);
      XPixels now = xlib_.Grab(window);
      if (now == before && ShowsTheMazesColours(now)) return now;
      before = std::move(now);
    }
    return {};
  }

  // A run that draws into a window not its own (given by id, a screensaver's, the root) and
  // whose error report waits over the maze: the window shows the last capture, no window of
  // its own opens, and SIGTERM ends it.
  void ShowsTheCaptureUntilEnded(Child& run, std::uint64_t window, const fs::path& dir);

  XServer server_{1280, 1024};
  XConnection xlib_{server_};
};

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
  const host::screen::PixelRect rect = host::screen::FitFourByThree(picture.width, picture.height);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const bool inside = x >= rect.x_px && x < rect.x_px + rect.width_px && y >= rect.y_px &&
                          y < rect.y_px + rect.height_px;
      pc::Rgb expected = kBlack;
      if (inside) {
        const int sx = static_cast<int>((x - rect.x_px + 0.5) * capture.width / rect.width_px);
        const int sy = static_cast<int>((y - rect.y_px + 0.5) * capture.height / rect.height_px);
        expected = pc::kDefaultPalette[capture.At(sx, sy) & 0x0F];
      }
      if (picture.At(x, y) != expected && wrong++ == 0) {
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels unlike the capture, the first at " << first;
}

void WindowRun::ShowsTheCaptureUntilEnded(Child& run, std::uint64_t window, const fs::path& dir) {
  std::this_thread::sleep_for(1500ms);
  const XPixels waiting = SteadyPicture(window);
  EXPECT_TRUE(ShowsTheMazesColours(waiting)) << run.Errors();
  EXPECT_FALSE(xlib_.FindWindow("mazewalk", 0ms)) << "a window of its own as well";
  kill(run.Pid(), SIGTERM);
  EXPECT_EQ(run.Wait(5s), 128 + SIGTERM) << run.Errors();
  const fs::path capture = LastCapture(dir, "-0Dh.png");
  EXPECT_FALSE(capture.empty()) << "no capture of the maze";
  if (ShowsTheMazesColours(waiting) && !capture.empty()) {
    ExpectShowsCapture(waiting, ReadPalettePng(capture));
  }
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
  ASSERT_TRUE(ShowsTheMazesColours(waiting));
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
  ASSERT_TRUE(WaitUntil([&] { return ShowsTheMazesColours(xlib_.Grab(*window)); }, 10s))
      << "no maze in the window";
  EXPECT_EQ(EndWithKey(run, *window, "space"), 0) << run.Errors();
  EXPECT_FALSE(xlib_.FindWindow("mazewalk", 0ms)) << "the window stays open";
  const auto lines = ReadLines(dir / "trace.jsonl");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(JsonField(lines[lines.size() - 2], "keystrokes"), "1");
  EXPECT_EQ(JsonField(lines.back(), "code"), "0");
}

TEST_F(WindowRun, ARecordingIsTheSameAsWithNoDisplay) {
  const fs::path dir = TempDir("window-record");
  Child run(Mazewalk({"--display", "window", "--clock", "virtual", "--press", "3", "--record",
                      (dir / "window.gif").string()}),
            Environment());
  EXPECT_EQ(run.Wait(30s), 0) << run.Errors();
  ASSERT_EQ(RunMazewalk({"--display", "none", "--clock", "virtual", "--press", "3", "--record",
                         (dir / "none.gif").string()})
                .exitCode,
            0);
  const std::string recorded = ReadFile(dir / "window.gif");
  EXPECT_FALSE(recorded.empty());
  EXPECT_EQ(recorded, ReadFile(dir / "none.gif"));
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
    ShowsTheCaptureUntilEnded(run, given, dir);
  }
}

// Started as from a desktop's launcher (a display, no terminal, no options), it opens its
// window, and a key ends it.
TEST_F(WindowRun, WithADisplayAndNoTerminalTheWindowIsTheDefault) {
  Child run(Mazewalk({}), Environment());
  const auto window = xlib_.FindWindow("mazewalk", 10s);
  ASSERT_TRUE(window) << run.Errors();
  ASSERT_TRUE(WaitUntil([&] { return ShowsTheMazesColours(xlib_.Grab(*window)); }, 10s))
      << "no maze in the window";
  EXPECT_EQ(EndWithKey(run, *window, "space"), 0) << run.Errors();
}

// -root as xscreensaver's hacks take it, with no screensaver: the screen's root window.
TEST_F(WindowRun, RootDrawsOnTheRootWindow) {
  const fs::path dir = TempDir("window-root");
  // The key at 1 s ends the maze; the error report then waits for the key at 60 s.
  Child run(Mazewalk({"-root", "--adapter", "ega200", "--press", "1", "--press", "60", "--capture",
                      dir.string()}),
            Environment());
  ShowsTheCaptureUntilEnded(run, xlib_.Root(), dir);
}

// A window manager's virtual root (a top-level window that __SWM_VROOT names) is where -root
// draws, and the real root stays as it was.
TEST_F(WindowRun, RootDrawsOnTheVirtualRootAWindowNames) {
  const std::uint64_t virtualRoot = xlib_.MakeWindow(800, 500);
  xlib_.MakeVirtualRoot(virtualRoot);
  const XPixels rootBefore = xlib_.Grab(xlib_.Root());
  const fs::path dir = TempDir("window-vroot");
  Child run(Mazewalk({"--root", "--adapter", "ega200", "--press", "1", "--press", "60", "--capture",
                      dir.string()}),
            Environment());
  std::this_thread::sleep_for(1500ms);
  const XPixels waiting = SteadyPicture(virtualRoot);
  ASSERT_TRUE(ShowsTheMazesColours(waiting)) << run.Errors();
  const XPixels rootDuring = xlib_.Grab(xlib_.Root());
  kill(run.Pid(), SIGTERM);
  EXPECT_EQ(run.Wait(5s), 128 + SIGTERM) << run.Errors();
  ExpectShowsCapture(waiting, ReadPalettePng(LastCapture(dir, "-0Dh.png")));
  // Outside the virtual root (at the top left) the screen is as before.
  int changed = 0;
  for (int y = 0; y < rootBefore.height; ++y) {
    for (int x = 0; x < rootBefore.width; ++x) {
      if ((x >= 800 || y >= 500) && rootDuring.At(x, y) != rootBefore.At(x, y)) ++changed;
    }
  }
  EXPECT_EQ(changed, 0) << "pixels of the real root drawn on";
}

// xscreensaver itself runs its hacks only as a user who is not root: this one, or nobody
// when the tests run as root. Each command is run as that user with HOME set to a folder of
// its own, which holds a copy of the binary (the build's folder may be closed to others) and
// the leak checker's suppressions.
class Xscreensaver : public WindowRun {
 protected:
  void SetUp() override {
    WindowRun::SetUp();
    if (IsSkipped()) return;
    for (const char* program : {"xscreensaver", "xscreensaver-command", "xscreensaver-settings"}) {
      int status = -1;
      RunCommand({"sh", "-c", std::string("command -v ") + program}, &status);
      if (status != 0) GTEST_SKIP() << program << " is not installed (Debian's xscreensaver)";
    }
    char name[] = "/tmp/mazewalk-xscreensaver-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    home_ = name;
    chmod(home_.c_str(), 0755);
    fs::copy_file(BinaryPath(), home_ / "mazewalk");
    fs::copy_file(kLeakSuppressions, home_ / "lsan.supp");
    if (getuid() == 0) {
      asUser_ = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
      RunCommand({"chown", "-R", "nobody:nogroup", home_.string()});
    }
  }
  void TearDown() override {
    if (!home_.empty()) fs::remove_all(home_);
  }

  // The command as that user, through env with the display and the home.
  std::vector<std::string> AsUser(const std::vector<std::string>& command) const {
    std::vector<std::string> argv = asUser_;
    argv.insert(argv.end(), {"env", "HOME=" + home_.string(), server_.DisplayEntry(),
                             "LSAN_OPTIONS=suppressions=" + (home_ / "lsan.supp").string()});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }
  // The settings xscreensaver reads: only mazewalk, run as the README's line says.
  void WriteSettings() const {
    std::ofstream(home_ / ".xscreensaver") << "mode:\tone\nselected:\t0\nlock:\tFalse\n"
                                              "splash:\tFalse\nfade:\tFalse\nunfade:\tFalse\n"
                                              "timeout:\t1:00:00\nprograms:\t"
                                           << (home_ / "mazewalk").string() << " --root \\n\n";
    if (!asUser_.empty())
      RunCommand({"chown", "nobody:nogroup", (home_ / ".xscreensaver").string()});
  }
  // Whether the screen shows the maze: its yellow trail and light blue dead ends.
  bool ShowsTheMaze() {
    const XPixels screen = xlib_.Grab(xlib_.Root());
    const auto count = [&](const pc::Rgb& colour) {
      return std::count(screen.pixels.begin(), screen.pixels.end(), colour);
    };
    return count(pc::kDefaultPalette[14]) > 1000 && count(pc::kDefaultPalette[9]) > 1000;
  }
  std::string Which(const std::string& program) const {
    std::string path = RunCommand({"sh", "-c", "command -v " + program});
    while (!path.empty() && path.back() == '\n')
      path.pop_back();
    return path;
  }

  fs::path home_;
  std::vector<std::string> asUser_;
};

TEST_F(Xscreensaver, ActivatedItShowsTheMaze) {
  WriteSettings();
  std::vector<std::string> daemon = AsUser({"xscreensaver", "-no-splash"});
  daemon[0] = Which(daemon[0]);
  Child saver(daemon, {});
  int status = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        RunCommand(AsUser({"xscreensaver-command", "-time"}), &status);
        return status == 0;
      },
      20s))
      << "xscreensaver did not start: " << saver.Errors();
  RunCommand(AsUser({"xscreensaver-command", "-activate"}), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(WaitUntil([&] { return ShowsTheMaze(); }, 20s)) << saver.Errors();
  RunCommand(AsUser({"xscreensaver-command", "-exit"}));
  EXPECT_TRUE(saver.Wait(10s)) << saver.Errors();
}

// xscreensaver-settings reads mazewalk.xml from its config folder (here the file alone, in a
// mount namespace of its own), with no warning about it, and previews the maze; a file with a
// fault is warned about, so a clean one is no accident of a quiet program.
TEST_F(Xscreensaver, TheSettingsReadItsFileAndPreviewTheMaze) {
  const std::string settingsFile =
      ReadFile(fs::path(MAZEWALK_SOURCE_DIR) / "data" / "mazewalk.xml");
  for (const bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "a file with an unknown tag" : "the file as installed");
    const fs::path config = home_ / (faulty ? "faulty" : "config");
    fs::create_directory(config);
    std::string text = settingsFile;
    if (faulty) text.insert(text.find("<_description>"), "<colour/>\n");
    std::ofstream(config / "mazewalk.xml") << text;
    chmod(config.c_str(), 0755);
    WriteSettings();
    // Root mounts it as it is and becomes the user; another user maps itself in a user
    // namespace to have the mount.
    std::vector<std::string> command = {"unshare", "--mount"};
    if (asUser_.empty()) command.push_back("--map-current-user");
    command.insert(
        command.end(),
        {"sh", "-c", "mount --bind \"$0\" /usr/share/xscreensaver/config || exit 99; exec \"$@\"",
         config.string()});
    const std::vector<std::string> settings = AsUser({"xscreensaver-settings", "--debug"});
    command.insert(command.end(), settings.begin(), settings.end());
    command[0] = Which("unshare");
    Child dialog(command, {});
    WaitUntil([&] { return dialog.Wait(0ms).has_value() || ShowsTheMaze(); }, 20s);
    if (const auto ended = dialog.Wait(0ms)) {
      const std::string errors = dialog.Errors();
      if (*ended == 99 || errors.starts_with("unshare:")) {
        GTEST_SKIP() << "no mount namespace here: " << errors;
      }
      FAIL() << "xscreensaver-settings ended with " << *ended << ": " << errors;
    }
    EXPECT_TRUE(ShowsTheMaze()) << dialog.Errors();
    std::this_thread::sleep_for(500ms);
    const std::string errors = dialog.Errors();
    EXPECT_NE(errors.find("reading /usr/share/xscreensaver/config/mazewalk.xml"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("scheduling preview \"" + (home_ / "mazewalk").string() + " --root\""),
              std::string::npos)
        << errors;
    const std::size_t warning = errors.find("WARNING: ");
    EXPECT_EQ(warning != std::string::npos, faulty)
        << errors.substr(std::min(warning, errors.size()), errors.find('\n', warning) - warning);
  }
}

// Every setting the dialog can give is a command line mazewalk takes: each number control's
// ends and default, together (a maze number beyond the count at a speed is refused).
TEST(XscreensaverSettings, EveryValueOfItsControlsIsTaken) {
  const std::string text = ReadFile(fs::path(MAZEWALK_SOURCE_DIR) / "data" / "mazewalk.xml");
  struct Control {
    std::string arg;
    std::vector<std::string> values;
  };
  std::vector<Control> controls;
  for (std::size_t at = text.find("<number"); at != std::string::npos;
       at = text.find("<number", at + 1)) {
    const std::string tag = text.substr(at, text.find('>', at) - at);
    const auto attribute = [&](const std::string& name) {
      const std::size_t start = tag.find(" " + name + "=\"") + name.size() + 3;
      return tag.substr(start, tag.find('"', start) - start);
    };
    const std::string arg = attribute("arg");
    const std::string low = attribute("low");
    const std::string high = attribute("high");
    const std::string fallback = attribute("default");
    // "--speed %"; the default is left off the command line, as xscreensaver does.
    controls.push_back({arg.substr(0, arg.find(' ')), {}});
    for (const std::string& value : {low, high}) {
      if (value != fallback) controls.back().values.push_back(value);
    }
  }
  ASSERT_EQ(controls.size(), 2u) << "the speed and the maze number";
  for (const std::string& first : controls[0].values) {
    for (const std::string& second : controls[1].values) {
      const std::vector<std::string> args = {controls[0].arg, first,  controls[1].arg, second,
                                             "--display",     "none", "--clock",       "virtual",
                                             "--press",       "0"};
      SCOPED_TRACE(args[0] + " " + first + " " + args[2] + " " + second);
      const RunResult result = RunMazewalk(args);
      EXPECT_EQ(result.exitCode, 0) << result.err;
    }
  }
}

// Another program's window, followed as it changes: resized, it shows the picture at 4:3 in
// its new size; cleared to its white background and exposed, the picture again.
TEST_F(WindowRun, AGivenWindowIsFollowedThroughResizesAndExposures) {
  const std::uint64_t given = xlib_.MakeWindow(800, 500, kWhite);
  const fs::path dir = TempDir("window-follow");
  // The key at 1 s ends the maze; the error report then waits for the key at 60 s.
  Child run(Mazewalk({"--window-id", std::to_string(given), "--adapter", "ega200", "--press", "1",
                      "--press", "60", "--capture", dir.string()}),
            Environment());
  std::this_thread::sleep_for(1500ms);
  struct Seen {
    std::string what;
    std::pair<int, int> size;
    XPixels picture;
  };
  std::vector<Seen> seen;
  seen.push_back({"800x500", {800, 500}, SteadyPicture(given)});
  for (const auto& [width, height] : {std::pair{400, 300}, std::pair{1000, 700}}) {
    xlib_.Resize(given, width, height);
    seen.push_back({std::to_string(width) + "x" + std::to_string(height),
                    {width, height},
                    SteadyPicture(given)});
  }
  xlib_.ClearAndExpose(given);
  seen.push_back({"exposed", {1000, 700}, SteadyPicture(given)});
  kill(run.Pid(), SIGTERM);
  EXPECT_EQ(run.Wait(5s), 128 + SIGTERM) << run.Errors();
  const fs::path capture = LastCapture(dir, "-0Dh.png");
  ASSERT_FALSE(capture.empty());
  const Image image = ReadPalettePng(capture);
  for (const Seen& each : seen) {
    SCOPED_TRACE(each.what);
    EXPECT_EQ(std::make_pair(each.picture.width, each.picture.height), each.size);
    ExpectShowsCapture(each.picture, image);
  }
}

// The window destroyed under the run, while the maze is drawn into it and while the error
// report stands still: the run ends as with SIGTERM, with one line of its own and no X error.
TEST_F(WindowRun, AGivenWindowThatGoesAwayEndsTheRunAsSigtermWould) {
  for (const bool drawing : {true, false}) {
    SCOPED_TRACE(drawing ? "drawing" : "standing still");
    const std::uint64_t given = xlib_.MakeWindow(640, 480);
    const fs::path dir = TempDir(std::string("window-gone-") + (drawing ? "drawing" : "still"));
    std::vector<std::string> args = {"--window-id", std::to_string(given), "--trace",
                                     (dir / "trace.jsonl").string()};
    if (!drawing) args.insert(args.end(), {"--adapter", "ega200", "--press", "1", "--press", "60"});
    Child run(Mazewalk(args), Environment());
    ASSERT_TRUE(WaitUntil([&] { return ShowsTheMazesColours(xlib_.Grab(given)); }, 10s))
        << run.Errors();
    if (!drawing) SteadyPicture(given);
    xlib_.Destroy(given);
    EXPECT_EQ(run.Wait(5s), 128 + SIGTERM) << run.Errors();
    const std::string errors = run.Errors();
    char line[96];
    std::snprintf(line, sizeof line, "mazewalk: the window 0x%llx went away: the run ended\n",
                  static_cast<unsigned long long>(given));
    // Standing still, the error report that was on the screen follows, as after SIGTERM.
    EXPECT_TRUE(drawing ? errors == line : errors.starts_with(line)) << errors;
    EXPECT_EQ(errors.find("X Error"), std::string::npos) << errors;
    EXPECT_EQ(JsonField(ReadLines(dir / "trace.jsonl").back(), "code"), "143");
  }
}

// An id that is no window (none was ever made, or it was destroyed): refused in one line
// with exit code 2, before the run leaves anything behind.
TEST_F(WindowRun, AnIdThatIsNoWindowIsRefusedBeforeTheRun) {
  const std::uint64_t destroyed = xlib_.MakeWindow(100, 100);
  xlib_.Destroy(destroyed);
  for (const std::string& id : {std::string("0x7654321"), std::to_string(destroyed)}) {
    SCOPED_TRACE(id);
    const fs::path dir = TempDir("window-no-window");
    Child run(Mazewalk({"--window-id", id, "--trace", (dir / "trace.jsonl").string()}),
              Environment());
    EXPECT_EQ(run.Wait(5s), 2);
    const std::string errors = run.Errors();
    EXPECT_TRUE(errors.starts_with("mazewalk: --window-id: ")) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_FALSE(fs::exists(dir / "trace.jsonl"));
  }
}

// The window's icon is the maze, as the window manager reads it; SDL is among what the run
// maps (the runs without a window map none of it: tests/e2e/libraries_test.cpp).
TEST_F(WindowRun, TheWindowHasTheMazeIconAndSdlIsOpenedForIt) {
  Child run(Mazewalk({"--display", "window"}), Environment());
  const auto window = xlib_.FindWindow("mazewalk", 10s);
  ASSERT_TRUE(window) << run.Errors();
  const host::window::Icon icon = host::window::MazeIcon();
  std::vector<std::uint32_t> expected = {static_cast<std::uint32_t>(icon.width_px),
                                         static_cast<std::uint32_t>(icon.height_px)};
  expected.insert(expected.end(), icon.argb.begin(), icon.argb.end());
  EXPECT_EQ(xlib_.Icon(*window), expected);
  const std::vector<std::string> mapped = MappedFiles(run.Pid());
  EXPECT_TRUE(std::any_of(mapped.begin(), mapped.end(), [](const std::string& path) {
    return path.find("/libSDL2-2.0.so") != std::string::npos;
  }));
  kill(run.Pid(), SIGTERM);
  EXPECT_EQ(run.Wait(5s), 128 + SIGTERM) << run.Errors();
}

// Where SDL is not installed (its file hidden under /dev/null, in a mount namespace of the
// test's own): --display window is refused in one line with exit code 2, and a run without
// a window goes as ever.
TEST_F(WindowRun, WithoutSdlAWindowIsRefusedAndTheRestRuns) {
  Dl_info info{};
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(sdl, nullptr) << "SDL is installed for the build";
  ASSERT_NE(dladdr(dlsym(sdl, "SDL_Init"), &info), 0);
  const fs::path library = fs::canonical(info.dli_fname);
  if (std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace here (unshare -m needs CAP_SYS_ADMIN)";
  }
  const fs::path dir = TempDir("window-no-sdl");
  const std::string script = "mount --bind /dev/null '" + library.string() + "' || exit 9\n" + "'" +
                             BinaryPath() + "' --display window 2>'" +
                             (dir / "window.err").string() + "'; echo $? >'" +
                             (dir / "window.code").string() + "'\n'" + BinaryPath() +
                             "' --display none --clock virtual --press 1 </dev/null >/dev/null; "
                             "echo $? >'" +
                             (dir / "none.code").string() + "'\n";
  Child run({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script}, Environment());
  ASSERT_EQ(run.Wait(30s), 0) << run.Errors();
  EXPECT_EQ(ReadFile(dir / "window.code"), "2\n");
  EXPECT_EQ(ReadFile(dir / "window.err"),
            "mazewalk: --display window: SDL 2 is not installed (libSDL2-2.0.so.0, Debian's "
            "libsdl2-2.0-0)\n");
  EXPECT_EQ(ReadFile(dir / "none.code"), "0\n");
}

// mazewalk on a Wayland compositor that has no XWayland (sway, headless): a window shown
// there went through SDL's Wayland driver alone.
class WaylandRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sway_.Started()) GTEST_SKIP() << sway_.Missing();
    // A keyboard in the seat before the client starts (wtype's, holding still), so that the
    // client takes the seat's keyboard, and its keymap, as it starts. A key typed on a
    // keyboard that appears only with it reaches a client that has no keyboard yet, and is
    // lost; and SDL 2.26 falls (SIGSEGV) on a keyboard that comes with no keymap, as the
    // seat's does once the last keyboard that had one has gone.
    keyboard_ = std::make_unique<Child>(sway_.AsClient({"wtype", "-s", "600000", "-k", "F24"}),
                                        std::vector<std::string>{});
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::string inputs;
          sway_.Swaymsg({"-t", "get_inputs"}, &inputs);
          return inputs.find("\"xkb_active_layout_index\"") != std::string::npos;
        },
        10s))
        << "no keyboard with a keymap in the seat: " << keyboard_->Errors();
  }

  std::unique_ptr<Child> Mazewalk(std::vector<std::string> args,
                                  const std::vector<std::string>& environment = {}) {
    args.insert(args.begin(), sway_.Binary().string());
    return std::make_unique<Child>(sway_.AsClient(args, environment), std::vector<std::string>{});
  }
  // The window's contents once it is on the screen and has the keyboard, which it has had
  // since it started.
  std::optional<ScreenRect> ShownWindow() {
    std::optional<ScreenRect> rect;
    WaitUntil(
        [&] {
          rect = sway_.WindowRect("mazewalk");
          return rect && sway_.Focused("mazewalk");
        },
        10s);
    return rect;
  }
  // What the window shows once it stays the same for a while with the maze in it, at its
  // size then.
  XPixels SteadyPicture() {
    XPixels before;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(400ms);
      const auto rect = sway_.WindowRect("mazewalk");
      if (!rect) continue;
      XPixels now = sway_.Screenshot(*rect);
      if (now == before && ShowsTheMazesColours(now)) return now;
      before = std::move(now);
    }
    return {};
  }

  WaylandCompositor sway_{1280, 1024};
  std::unique_ptr<Child> keyboard_;
};

// The maze, exact, in the tiled window and at each size the window is given, and on the whole
// screen after Alt+Enter; its key then ends the error report (exit 1).
TEST_F(WaylandRun, TheWindowIsTheCaptureAtEverySizeAndFullScreen) {
  const fs::path dir = sway_.MakeFolder("capture");
  // The key at 1 s ends the maze; the error report then waits for a key.
  auto run = Mazewalk(
      {"--display", "window", "--adapter", "ega200", "--press", "1", "--capture", dir.string()});
  const auto tiled = ShownWindow();
  ASSERT_TRUE(tiled) << run->Errors();
  std::this_thread::sleep_for(1500ms);
  struct Seen {
    std::string what;
    XPixels picture;
  };
  std::vector<Seen> seen;
  seen.push_back({"tiled", SteadyPicture()});
  for (const auto& [width, height] :
       {std::pair{900, 300}, std::pair{300, 700}, std::pair{500, 700}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    EXPECT_EQ(
        sway_.Swaymsg({"[app_id=\"^mazewalk$\"] floating enable, resize set width " +
                       std::to_string(width) + " px height " + std::to_string(height) + " px"}),
        0);
    seen.push_back({size, SteadyPicture()});
    // sway's border and title bar are within the size set.
    const XPixels& picture = seen.back().picture;
    EXPECT_TRUE(picture.width <= width && picture.width > width - 10 && picture.height <= height &&
                picture.height > height - 40)
        << size << ": " << picture.width << "x" << picture.height;
  }
  ASSERT_EQ(sway_.Wtype({"-M", "alt", "-k", "Return", "-m", "alt"}), 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto rect = sway_.WindowRect("mazewalk");
        return rect && rect->width == 1280 && rect->height == 1024;
      },
      10s))
      << "Alt+Enter did not make the window full screen";
  seen.push_back({"full screen", SteadyPicture()});
  ASSERT_EQ(sway_.Wtype({"-M", "alt", "-k", "Return", "-m", "alt"}), 0);
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto rect = sway_.WindowRect("mazewalk");
        return rect && rect->width == seen[3].picture.width &&
               rect->height == seen[3].picture.height;
      },
      10s))
      << "Alt+Enter did not give the window its size back";
  ASSERT_EQ(sway_.Wtype({"-k", "space"}), 0);
  EXPECT_EQ(run->Wait(10s), 1) << run->Errors();
  const fs::path capture = LastCapture(dir, "-0Dh.png");
  ASSERT_FALSE(capture.empty());
  const Image image = ReadPalettePng(capture);
  for (const Seen& each : seen) {
    SCOPED_TRACE(each.what);
    ExpectShowsCapture(each.picture, image);
  }
}

// A key typed on the keyboard ends the maze with exit 0; the window goes with the run.
TEST_F(WaylandRun, AKeyEndsTheMaze) {
  const fs::path dir = sway_.MakeFolder("trace");
  auto run = Mazewalk({"--display", "window", "--trace", (dir / "trace.jsonl").string()});
  const auto rect = ShownWindow();
  ASSERT_TRUE(rect) << run->Errors();
  ASSERT_TRUE(WaitUntil([&] { return ShowsTheMazesColours(sway_.Screenshot(*rect)); }, 10s))
      << "no maze in the window";
  ASSERT_EQ(sway_.Wtype({"-k", "space"}), 0);
  EXPECT_EQ(run->Wait(10s), 0) << run->Errors();
  EXPECT_FALSE(sway_.WindowRect("mazewalk")) << "the window stays open";
  const auto lines = ReadLines(dir / "trace.jsonl");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(JsonField(lines[lines.size() - 2], "keystrokes"), "1");
  EXPECT_EQ(JsonField(lines.back(), "code"), "0");
}

// A compositor that takes the connection and never answers (stopped here): the start ends
// after its bound with one line and exit code 2, leaving nothing behind.
TEST_F(WaylandRun, ACompositorThatNeverAnswersEndsTheStart) {
  const fs::path dir = sway_.MakeFolder("stopped");
  kill(sway_.Pid(), SIGSTOP);
  auto run = Mazewalk({"--display", "window", "--trace", (dir / "trace.jsonl").string()});
  const auto status = run->Wait(30s);
  kill(sway_.Pid(), SIGCONT);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(run->Errors(),
            "mazewalk: --display window: the window system has not shown the window in 10 s\n");
  EXPECT_FALSE(fs::exists(dir / "trace.jsonl"));
}

// Where SDL cannot reach OpenGL (EGL's library hidden under /dev/null, in a mount namespace of
// the test's own), through which alone it draws a Wayland window: refused in one line with
// exit code 2, before the run leaves anything behind.
TEST_F(WaylandRun, WithoutOpenGlTheWindowIsRefused) {
  Dl_info info{};
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(egl, nullptr) << "EGL is installed with the compositor";
  ASSERT_NE(dladdr(dlsym(egl, "eglGetDisplay"), &info), 0);
  const fs::path library = fs::canonical(info.dli_fname);
  if (getuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace here (unshare -m needs CAP_SYS_ADMIN)";
  }
  const fs::path dir = sway_.MakeFolder("no-egl");
  std::vector<std::string> command = {"/usr/bin/unshare",
                                      "-m",
                                      "/bin/sh",
                                      "-c",
                                      "mount --bind /dev/null \"$0\" || exit 99; exec \"$@\"",
                                      library.string()};
  const std::vector<std::string> client = sway_.AsClient(
      {sway_.Binary().string(), "--display", "window", "--trace", (dir / "trace.jsonl").string()});
  command.insert(command.end(), client.begin(), client.end());
  Child run(command, {});
  EXPECT_EQ(run.Wait(30s), 2);
  const std::string errors = run.Errors();
  EXPECT_TRUE(errors.starts_with("mazewalk: --display window: ")) << errors;
  EXPECT_NE(errors.find("through OpenGL"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_FALSE(fs::exists(dir / "trace.jsonl"));
}

}  // namespace
}  // namespace testing_support
