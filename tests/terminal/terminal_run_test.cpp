// mazewalk in a real terminal: a tmux pane with a shell, as a user would run it.
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/terminal/cells/cell_picture.h"
#include "tests/support/run_mazewalk.h"
#include "tests/support/spawn.h"
#include "tests/terminal/cell_shares.h"
#include "tests/terminal/tmux_pane.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Whether the text holds a character from U+2580 to U+259F (the block elements) for which
// `which` holds.
bool HasBlock(const std::string& text, bool (*which)(char32_t)) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if (lead != 0xE2 || second != 0x96 || third < 0x80 || third > 0x9F) continue;
    if (which(U'\u2580' + (third - 0x80u))) return true;
  }
  return false;
}

// The quarter blocks only quadrant pictures have.
bool QuadrantOnly(char32_t c) {
  return c == U'\u258C' || c == U'\u2590' || (c >= U'\u2596' && c <= U'\u259F');
}

bool ShowsQuadrants(const std::string& text) {
  return HasBlock(text, QuadrantOnly);
}

bool ShowsHalfBlocks(const std::string& text) {
  return HasBlock(text, [](char32_t c) { return c == U'\u2580'; }) && !ShowsQuadrants(text);
}

// A braille cell with dots.
bool ShowsBraille(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if (lead == 0xE2 && second >= 0xA0 && second <= 0xA3 && !(second == 0xA0 && third == 0x80)) {
      return true;
    }
  }
  return false;
}

// Any block or a braille cell with dots: the maze is on the screen.
bool ShowsMaze(const std::string& text) {
  return HasBlock(text, [](char32_t) { return true; }) || ShowsBraille(text);
}

// Only # and spaces: the maze in ascii.
bool ShowsAscii(const std::string& text) {
  return text.find("##") != std::string::npos && !ShowsMaze(text);
}

// The last file in the directory whose name has `part` in it; empty when there is none.
fs::path LastCapture(const fs::path& dir, const std::string& part) {
  fs::path last;
  for (const fs::path& file : ListDir(dir)) {
    if (file.filename().string().find(part) != std::string::npos) last = file;
  }
  return last;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The status the shell printed on a line of its own as exit=N, or "" while there is none.
std::string ExitShown(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, 5, "exit=") == 0) return text.substr(at + 5, end - at - 5);
    at = end + 1;
  }
  return {};
}

// Lines up to the last one with anything on it.
std::vector<std::string> UpToLastText(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().find_first_not_of(" ") == std::string::npos) {
    lines.pop_back();
  }
  return lines;
}

class TerminalRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir_ = TempDir("terminal-run");
    fs::create_symlink(BinaryPath(), dir_ / "mw");
  }

  // A pane with coloured text on it already, so that giving it back can be checked.
  void StartPane(int columns, int rows) {
    pane_ = std::make_unique<TmuxPane>(columns, rows, dir_);
    ASSERT_TRUE(pane_->started) << "tmux did not start";
    pane_->Type("printf '\\033[1;31mred\\033[0m plain \\033[44mon blue\\033[0m\\n'");
    pane_->Keys({"Enter"});
    ASSERT_TRUE(
        WaitUntil([&] { return pane_->Text().find("red plain on blue") != std::string::npos; }));
  }

  // Types the command that runs `launch` (mazewalk as ./mw) and then `tail`, keeps what the
  // pane shows with it, and runs it: the pane must look the same again once mazewalk has
  // ended. A script, so that no interactive shell takes part: one that sees its job die of
  // SIGINT stops the rest of the command line.
  void RunInPane(const std::string& launch, const std::string& tail = {}) {
    std::ofstream(dir_ / "run.sh") << "ulimit -c 0\n"
                                   << "stty -g >before.stty\n"
                                   << launch << "\n"
                                   << "echo \"exit=$?\"\n"
                                   << "stty -g >stty.part && mv stty.part after.stty\n"
                                   << tail << "\n";
    pane_->Type("sh run.sh");
    ASSERT_TRUE(WaitUntil([&] { return pane_->Text().find("sh run.sh") != std::string::npos; }));
    before_ = UpToLastText(pane_->Lines(true));
    pane_->Keys({"Enter"});
  }

  void WaitForMaze() {
    ASSERT_TRUE(WaitUntil([&] { return ShowsMaze(pane_->Text()); })) << "no maze on the pane:\n"
                                                                     << pane_->Text();
  }

  std::string WaitForExit() {
    std::string shown;
    EXPECT_TRUE(WaitUntil([&] { return !(shown = ExitShown(pane_->Text())).empty(); }))
        << pane_->Text();
    return shown;
  }

  // Whether the pane's terminal is in its shell's line mode (canonical, echo).
  bool PaneCooked() const {
    const int fd = open(pane_->Variable("pane_tty").c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    const bool read = fd >= 0 && tcgetattr(fd, &modes) == 0;
    if (fd >= 0) close(fd);
    return read && (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
  }

  // The terminal as it was: the same modes, the cursor shown, the main screen with what it
  // held before, and the shell's output below it.
  void ExpectTerminalBack() {
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "after.stty"); }));
    EXPECT_EQ(ReadWhole(dir_ / "before.stty"), ReadWhole(dir_ / "after.stty"));
    EXPECT_EQ(pane_->Variable("alternate_on"), "0");
    EXPECT_EQ(pane_->Variable("cursor_flag"), "1");
    const std::vector<std::string> after = pane_->Lines(true);
    ASSERT_GE(after.size(), before_.size());
    for (std::size_t i = 0; i < before_.size(); ++i) {
      EXPECT_EQ(after[i], before_[i]) << "line " << i;
    }
  }

  fs::path dir_;
  std::unique_ptr<TmuxPane> pane_;
  std::vector<std::string> before_;
};

TEST_F(TerminalRun, AKeyEndsTheMazeAndTheKeyTypedWithItReachesTheShell) {
  StartPane(100, 30);
  // Ctrl-C is an ordinary key to the program; the y behind it is the shell's to read.
  RunInPane("./mw", "read -r typed; echo \"typed=$typed\"");
  WaitForMaze();
  pane_->Keys({"C-c", "y"});
  EXPECT_EQ(WaitForExit(), "0");
  ExpectTerminalBack();
  pane_->Keys({"Enter"});
  EXPECT_TRUE(WaitUntil([&] { return pane_->Text().find("typed=y") != std::string::npos; }))
      << pane_->Text();
}

TEST_F(TerminalRun, AKeyBehindBytesThatAreNoKeyEndsTheRun) {
  StartPane(100, 30);
  RunInPane("./mw");
  WaitForMaze();
  std::vector<std::string> bytes = {"-H"};
  bytes.insert(bytes.end(), 2000, "a5");
  bytes.push_back("71");  // q
  pane_->Keys(bytes);
  EXPECT_EQ(WaitForExit(), "0");
  ExpectTerminalBack();
}

TEST_F(TerminalRun, AResizeRedrawsAtTheNewSize) {
  StartPane(19, 12);  // narrower than anything useful
  RunInPane("./mw");
  ASSERT_TRUE(WaitUntil([&] {
    return pane_->Text().find("Terminal too small") != std::string::npos;
  })) << pane_->Text();
  pane_->Resize(100, 30);  // quadrants
  EXPECT_TRUE(WaitUntil([&] { return ShowsQuadrants(pane_->Text()); })) << pane_->Text();
  pane_->Resize(330, 125);  // room for every pixel in half blocks
  EXPECT_TRUE(WaitUntil([&] { return ShowsHalfBlocks(pane_->Text()); })) << pane_->Text();
  pane_->Resize(170, 55);  // quadrants again
  EXPECT_TRUE(WaitUntil([&] { return ShowsQuadrants(pane_->Text()); })) << pane_->Text();
  pane_->Keys({"x"});
  EXPECT_EQ(WaitForExit(), "0");
}

TEST_F(TerminalRun, TheCellsOptionChoosesHowThePictureIsDrawn) {
  const struct {
    const char* style;
    bool (*shows)(const std::string&);
  } cases[] = {{"halfblock", ShowsHalfBlocks}, {"braille", ShowsBraille}, {"ascii", ShowsAscii}};
  for (const auto& c : cases) {
    StartPane(100, 30);
    RunInPane(std::string("./mw --cells ") + c.style);
    EXPECT_TRUE(WaitUntil([&] { return c.shows(pane_->Text()); })) << c.style << ":\n"
                                                                   << pane_->Text();
    pane_->Keys({"x"});
    EXPECT_EQ(WaitForExit(), "0");
  }
}

TEST_F(TerminalRun, TheErrorReportShowsOnTheVirtualScreenAndStaysAfterwards) {
  StartPane(100, 30);
  RunInPane("./mw --adapter cga");  // no 320×200 mode in 16 colours
  const std::string report = "Illegal function call in module MAZEWALK at address ";
  ASSERT_TRUE(WaitUntil([&] {
    const std::string text = pane_->Text();
    return text.find(report) != std::string::npos &&
           text.find("Hit any key to return to system") != std::string::npos;
  })) << pane_->Text();
  EXPECT_EQ(pane_->Variable("alternate_on"), "1");
  // Keys typed during the report's pause are dropped: keep typing until one is taken.
  std::string code;
  ASSERT_TRUE(WaitUntil([&] {
    if (!(code = ExitShown(pane_->Text())).empty()) return true;
    pane_->Keys({"x"});
    return false;
  }));
  EXPECT_EQ(code, "1");
  ExpectTerminalBack();
  const std::vector<std::string> after = pane_->Lines();
  ASSERT_GT(after.size(), before_.size());
  EXPECT_EQ(after[before_.size()].rfind(report, 0), 0u) << after[before_.size()];
}

// With no display the terminal is still the keyboard: raw for the run, nothing drawn on
// it, and one keystroke read, the rest left to the shell.
TEST_F(TerminalRun, WithoutADisplayAKeyEndsTheRun) {
  struct Case {
    const char* launch;
    const char* key;
    const char* bytes;  // as the program's key poll returned them
  };
  for (const Case& c : {Case{"TERM=dumb ./mw", "Enter", "0D"}, Case{"env -u TERM ./mw", "q", "71"},
                        Case{"./mw --display none", "C-c", "03"}}) {
    SCOPED_TRACE(c.launch);
    StartPane(100, 30);
    RunInPane(std::string(c.launch) + " --trace trace.jsonl",
              "read -r typed; echo \"typed=$typed\"");
    ASSERT_TRUE(WaitUntil([&] { return !PaneCooked(); })) << "the keyboard is not raw";
    pane_->Keys({c.key, "y"});
    EXPECT_EQ(WaitForExit(), "0");
    ExpectTerminalBack();
    pane_->Keys({"Enter"});
    EXPECT_TRUE(WaitUntil([&] { return pane_->Text().find("typed=y") != std::string::npos; }))
        << pane_->Text();
    std::string keys;
    for (const std::string& line : ReadLines(dir_ / "trace.jsonl")) {
      const std::string event = JsonField(line, "event");
      if (event == "key") keys += JsonField(line, "bytes");
      EXPECT_NE(event, "frontend");
    }
    EXPECT_EQ(keys, c.bytes);
  }
}

// A stop for job control gives the shell its screen and modes back; fg takes the terminal
// again, draws the maze again, and the time stopped is not emulated time.
TEST_F(TerminalRun, StoppedAndContinuedFromTheShell) {
  StartPane(100, 30);
  pane_->Type("stty -g >before.stty; sh -c 'echo $$ >pid; exec ./mw --trace trace.jsonl'");
  const auto started = std::chrono::steady_clock::now();
  pane_->Keys({"Enter"});
  WaitForMaze();
  const pid_t pid = std::stoi(ReadWhole(dir_ / "pid"));
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(WaitUntil([&] { return pane_->Variable("alternate_on") == "0"; }));
  EXPECT_EQ(pane_->Variable("cursor_flag"), "1");
  EXPECT_TRUE(WaitUntil([&] { return pane_->Text().find("Stopped") != std::string::npos; }))
      << pane_->Text();
  pane_->Type("stty -g >stopped.stty");
  pane_->Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "stopped.stty"); }));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(WaitUntil([&] {
    return ReadWhole(dir_ / "stopped.stty") == ReadWhole(dir_ / "before.stty");
  })) << "the shell's modes while stopped: "
      << ReadWhole(dir_ / "stopped.stty") << " against " << ReadWhole(dir_ / "before.stty");
  pane_->Type("fg");
  pane_->Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return pane_->Variable("alternate_on") == "1"; }));
  EXPECT_EQ(pane_->Variable("cursor_flag"), "0");
  WaitForMaze();
  pane_->Keys({"x"});
  ASSERT_TRUE(WaitUntil([&] { return pane_->Variable("alternate_on") == "0"; }));
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  pane_->Type("echo \"exit=$?\"");
  pane_->Keys({"Enter"});
  EXPECT_EQ(WaitForExit(), "0");
  ASSERT_TRUE(WaitUntil([&] { return !ReadLines(dir_ / "trace.jsonl").empty(); }));
  const double emulated_s = std::stod(JsonField(ReadLines(dir_ / "trace.jsonl").back(), "t"));
  EXPECT_LT(emulated_s, wall_s - 1) << "the two seconds stopped were counted";
}

// Closing a window where an interactive bash runs the maze: the terminal's hang-up and
// bash's own SIGHUP to its job come back to back. The trace is still whole up to its exit
// event, and no capture is left half-written.
TEST_F(TerminalRun, ClosingTheWindowUnderBashLeavesTheTraceWhole) {
  StartPane(100, 30);
  pane_->Tmux({"new-window", "-t", "test", "-n", "maze", "-c", dir_.string(),
               "exec bash --norc --noprofile -i"});
  ASSERT_TRUE(WaitUntil([&] {
    return pane_->Text().find("$") != std::string::npos ||
           pane_->Text().find("#") != std::string::npos;
  }));
  pane_->Type("sh -c 'echo $$ >pid; exec ./mw --trace trace.jsonl --capture captures'");
  pane_->Keys({"Enter"});
  WaitForMaze();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "pid"); }));
  const pid_t pid = std::stoi(ReadWhole(dir_ / "pid"));
  pane_->Tmux({"kill-window", "-t", "test:maze"});
  ASSERT_TRUE(WaitUntil([&] { return kill(pid, 0) != 0; })) << "the run did not end";
  const std::vector<std::string> trace = ReadLines(dir_ / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  for (const std::string& line : trace)
    EXPECT_TRUE(line.starts_with("{\"t\":") && line.ends_with("}")) << line;
  EXPECT_EQ(JsonField(trace.back(), "event"), "exit");
  EXPECT_EQ(JsonField(trace.back(), "code"), "129");
  for (const fs::path& file : ListDir(dir_ / "captures"))
    EXPECT_EQ(file.string().find(".partial"), std::string::npos) << file;
}

// A closed pipe on standard output is an output that failed: the run ends in order.
TEST_F(TerminalRun, AClosedStandardOutputEndsTheRunInOrder) {
  StartPane(100, 30);
  RunInPane("{ ./mw --trace trace.jsonl --capture captures; echo $? >status; } | true");
  WaitForMaze();
  pane_->Keys({"x"});
  EXPECT_EQ(WaitForExit(), "0");  // true's
  ExpectTerminalBack();
  EXPECT_EQ(ReadWhole(dir_ / "status"), "1\n");
  EXPECT_NE(pane_->Text().find("mazewalk: cannot write standard output: Broken pipe"),
            std::string::npos)
      << pane_->Text();
  const std::string last = ReadLines(dir_ / "trace.jsonl").back();
  EXPECT_EQ(JsonField(last, "event"), "exit");
  EXPECT_EQ(JsonField(last, "code"), "1");
  EXPECT_EQ(JsonField(last, "failure"), "cannot write standard output: Broken pipe");
  EXPECT_FALSE(LastCapture(dir_ / "captures", "-end.").empty());
}

// The screen on the virtual PC `seconds` into a run, as its colours' shares.
Shares ScreenSharesAt(double seconds) {
  char press[32];
  std::snprintf(press, sizeof press, "%.3f", seconds);
  const fs::path dir = TempDir(std::string("screen-") + press);
  RunMazewalk(
      {"--display", "none", "--clock", "virtual", "--press", press, "--capture", dir.string()});
  return ScreenShares(ReadPalettePng(dir / "002-0Dh.png").pixels);
}

double WallNow_s() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct PaneShares {
  int columns;
  int rows;
  double at_s;            // into the run
  const char* colorterm;  // COLORTERM for the run: 16 colours or 24-bit
};

// MAZEWALK_PANE_SHARES="COLUMNSxROWS@SECONDS[,...]" measures those panes instead, in both
// kinds of colour.
std::vector<PaneShares> PanesToMeasure() {
  std::vector<PaneShares> panes;
  const char* asked = std::getenv("MAZEWALK_PANE_SHARES");
  if (asked == nullptr) return {{80, 24, 5, ""}, {80, 24, 5, "truecolor"}};
  std::istringstream in(asked);
  for (std::string each; std::getline(in, each, ',');) {
    PaneShares pane{};
    if (std::sscanf(each.c_str(), "%dx%d@%lf", &pane.columns, &pane.rows, &pane.at_s) != 3) {
      continue;
    }
    for (const char* colorterm : {"", "truecolor"}) {
      pane.colorterm = colorterm;
      panes.push_back(pane);
    }
  }
  return panes;
}

// The picture tmux holds, read back cell by cell (glyph and colours) from its capture, has
// the screen's shares of yellow, light blue and black. The run is the virtual clock's run
// on the real clock (the same start time), so its screen at any moment is known; the moment
// of the capture is known to a frame or two, and the screen changes little in a second, so
// the picture must match the screen at some moment of the second before.
TEST_F(TerminalRun, ThePictureInThePaneKeepsTheScreensColourShares) {
  for (const PaneShares& measured : PanesToMeasure()) {
    fs::remove(dir_ / "started");
    StartPane(measured.columns, measured.rows);
    RunInPane(std::string("date +%s.%N >started; COLORTERM=") + measured.colorterm +
              " ./mw --clock real --start-time 00:00:00");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "started"); }));
    double started_s = 0;
    ASSERT_TRUE(WaitUntil(
        [&] { return std::sscanf(ReadWhole(dir_ / "started").c_str(), "%lf", &started_s) == 1; }));
    std::this_thread::sleep_for(
        std::chrono::duration<double>(started_s + measured.at_s - WallNow_s()));
    const std::string capture = pane_->Tmux({"capture-pane", "-p", "-e", "-N", "-t", "test"});
    const double at_s = WallNow_s() - started_s;
    pane_->Keys({"x"});
    EXPECT_EQ(WaitForExit(), "0");
    std::vector<std::string> lines;
    std::istringstream in(capture);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    const host::terminal::Layout layout = host::terminal::PlaceCellPicture(
        {measured.columns, measured.rows}, {}, 320, 200, host::terminal::LayoutStyle::kQuadrant);
    const host::terminal::CellGrid cells =
        CellsOfCapture(lines, layout.originColumn, layout.originRow, layout.columns, layout.rows);
    // In 24-bit colour too, every colour shown is one of the palette's, exactly.
    EXPECT_EQ(std::count_if(cells.cells.begin(), cells.cells.end(),
                            [](const host::terminal::Cell& cell) {
                              return cell.background == kNotPalette ||
                                     (cell.glyph != U' ' && cell.foreground == kNotPalette);
                            }),
              0)
        << measured.columns << "x" << measured.rows << " " << measured.colorterm;
    const Shares shown = PictureShares(cells);
    double nearest = 100;
    double nearestAt_s = 0;
    Shares screen;
    for (double t = at_s - 1.0; t <= at_s + 0.2; t += 0.1) {
      const Shares real = ScreenSharesAt(t);
      const double apart = MostPointsApart(shown, real);
      if (apart < nearest) {
        nearest = apart;
        nearestAt_s = t;
        screen = real;
      }
    }
    std::printf(
        "%dx%d pane, %s, at %.2f s: a %dx%d picture, %.3f wide for 1 tall (cells 1:2); "
        "yellow %.1f%%, light blue %.1f%%, black %.1f%%; the screen at %.1f s: %.1f%%, "
        "%.1f%%, %.1f%%\n",
        measured.columns, measured.rows, *measured.colorterm ? "24-bit" : "16 colours", at_s,
        layout.columns, layout.rows, layout.columns / (2.0 * layout.rows), 100 * shown.yellow,
        100 * shown.lightBlue, 100 * shown.black, nearestAt_s, 100 * screen.yellow,
        100 * screen.lightBlue, 100 * screen.black);
    EXPECT_LE(nearest, 5.0) << measured.columns << "x" << measured.rows << " "
                            << measured.colorterm;
    EXPECT_GT(shown.yellow, 0.02);  // the picture is the maze, not a blank
  }
}

struct WayOut {
  const char* name;
  const char* launch;  // the shell's way of starting ./mw, writing its pid to ./pid
  int signal;          // sent once the maze shows; 0: a key ends the run, or nothing
  const char* exit;
  bool traceWhole = true;  // ends in the exit event, and the screen's last capture is there
};

void PrintTo(const WayOut& way, std::ostream* out) {
  *out << way.name;
}

class TerminalWayOut : public TerminalRun, public testing::WithParamInterface<WayOut> {};

TEST_P(TerminalWayOut, GivesTheTerminalBack) {
  const WayOut& way = GetParam();
  StartPane(100, 30);
  RunInPane(way.launch);
  if (std::string(way.name) != "EndOfRedirectedInput") {
    WaitForMaze();
    if (way.signal == 0) {
      pane_->Keys({"Escape"});
    } else {
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "pid"); }));
      const pid_t pid = std::stoi(ReadWhole(dir_ / "pid"));
      ASSERT_EQ(kill(pid, way.signal), 0);
    }
  }
  EXPECT_EQ(WaitForExit(), way.exit);
  ExpectTerminalBack();
  if (!way.traceWhole) return;
  const std::vector<std::string> trace = ReadLines(dir_ / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(JsonField(trace.back(), "event"), "exit");
  EXPECT_EQ(JsonField(trace.back(), "code"), way.exit);
  EXPECT_EQ(JsonField(trace.back(), "signal"),
            way.signal == 0 ? "" : "SIG" + std::string(sigabbrev_np(way.signal)));
  EXPECT_FALSE(LastCapture(dir_ / "captures", "-end.").empty());
}

constexpr const char* kLaunch =
    "sh -c 'echo $$ >pid; exec ./mw --trace trace.jsonl --capture captures'";

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalWayOut,
    testing::Values(WayOut{"Key", kLaunch, 0, "0"},
                    WayOut{"KeyWithOutputRedirected", "sh -c 'echo $$ >pid; exec ./mw >out.txt'", 0,
                           "0", false},
                    WayOut{"EndOfRedirectedInput", "./mw </dev/null", 0, "0", false},
                    WayOut{"Sigterm", kLaunch, SIGTERM, "143"},
                    WayOut{"Sighup", kLaunch, SIGHUP, "129"},
                    WayOut{"Sigint", kLaunch, SIGINT, "130"},
                    WayOut{"Sigquit", kLaunch, SIGQUIT, "131"},
                    WayOut{"Crash", kLaunch, SIGSEGV, "139", false}),
    [](const testing::TestParamInfo<WayOut>& way) { return std::string(way.param.name); });

}  // namespace
}  // namespace testing_support
