// mazewalk under the multiplexers, as a user runs it there: a tmux pane with a shell, and a
// GNU screen window with altscreen on and off. Nothing the program asks the terminal may show
// as a title, nothing of the picture may stay on the screen after the key, and no reply may
// be left for the shell.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_mazewalk.h"
#include "tests/support/spawn.h"
#include "tests/terminal/tmux_pane.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the text holds a block element (U+2580 to U+259F): the maze in cells.
bool ShowsBlocks(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xE2 &&
        static_cast<unsigned char>(text[i + 1]) == 0x96 &&
        static_cast<unsigned char>(text[i + 2]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 2]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

// The shell's part after the run: whatever reaches its input within half a second, raw, is
// kept in left.bin (a reply the program left behind would be there).
constexpr const char* kLeftForTheShell =
    "saved=$(stty -g); stty -icanon -echo min 0 time 5; cat >left.bin; stty \"$saved\"";

// The frontend event's field, from the trace's last frontend event.
std::string FrontendField(const fs::path& trace, const std::string& field) {
  for (const std::string& line : ReadLines(trace)) {
    if (JsonField(line, "event") == "frontend") return JsonField(line, field);
  }
  return {};
}

TEST(Multiplexer, InTmuxThePaneTitleStaysAndNothingIsLeftForTheShell) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = TempDir("multiplexer-tmux");
  fs::create_symlink(BinaryPath(), dir / "mw");
  TmuxPane pane(100, 30, dir);
  ASSERT_TRUE(pane.started);
  const std::string title = pane.Variable("pane_title");
  std::ofstream(dir / "run.sh") << "./mw --trace trace.jsonl\n"
                                << "echo \"exit=$?\" >status\n"
                                << kLeftForTheShell << "\n"
                                << "echo done >done\n";
  pane.Type("sh run.sh");
  pane.Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return ShowsBlocks(pane.Text()); })) << pane.Text();
  pane.Keys({"x"});
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir / "done"); })) << pane.Text();
  EXPECT_EQ(ReadWhole(dir / "status"), "exit=0\n");
  EXPECT_EQ(pane.Variable("pane_title"), title);
  EXPECT_EQ(ReadWhole(dir / "left.bin"), "") << "bytes left for the shell";
  EXPECT_EQ(FrontendField(dir / "trace.jsonl", "picture"), "cells");
  EXPECT_NE(ReadWhole(dir / "trace.jsonl").find("\"answers\":{"), std::string::npos);
  EXPECT_NE(ReadWhole(dir / "trace.jsonl").find("\"attributes\":"), std::string::npos)
      << "tmux answers the device attributes";
}

// Whether a line of a pane, with its escapes, shows anything but default text: a colour, or
// a block of the maze.
bool ShowsPicture(const std::string& line) {
  return line.find("\x1b[4") != std::string::npos || line.find("\x1b[10") != std::string::npos ||
         ShowsBlocks(line);
}

// GNU screen in a tmux pane, with altscreen on and off (Debian ships it off: then the
// program draws on the main screen, and must clear it at the end). What a person would see
// is what tmux shows of screen's window; the window's title is screen's own.
TEST(Multiplexer, InScreenNothingOfThePictureStaysAfterTheKey) {
  int status = -1;
  RunCommand({"screen", "-v"}, &status);
  if (!TmuxAvailable() || status != 0) GTEST_SKIP() << "GNU screen or tmux is not installed";
  for (const bool altscreen : {true, false}) {
    SCOPED_TRACE(altscreen ? "altscreen on" : "altscreen off");
    const fs::path dir = TempDir(altscreen ? "multiplexer-screen-alt" : "multiplexer-screen");
    fs::create_symlink(BinaryPath(), dir / "mw");
    const std::string session = "mw" + std::to_string(getpid()) + (altscreen ? "a" : "m");
    std::ofstream(dir / "screenrc") << "startup_message off\n"
                                    << "defutf8 on\n"
                                    << "altscreen " << (altscreen ? "on" : "off") << "\n";
    std::ofstream(dir / "run.sh") << "echo before the run\n"
                                  << "./mw --trace trace.jsonl\n"
                                  << "echo \"exit=$?\" >status\n"
                                  << kLeftForTheShell << "\n"
                                  << "echo done >done\n"
                                  << "sleep 60\n";
    TmuxPane pane(100, 30, dir);
    ASSERT_TRUE(pane.started);
    pane.Type("LANG=C.UTF-8 screen -c screenrc -S " + session + " sh run.sh");
    pane.Keys({"Enter"});
    ASSERT_TRUE(WaitUntil([&] { return ShowsBlocks(pane.Text()); })) << pane.Text();
    const std::string title = RunCommand({"screen", "-S", session, "-Q", "title"});
    pane.Keys({"x"});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir / "done"); })) << pane.Text();
    EXPECT_EQ(ReadWhole(dir / "status"), "exit=0\n");
    for (const std::string& line : pane.Lines(true)) {
      EXPECT_FALSE(ShowsPicture(line)) << testing::PrintToString(line);
    }
    EXPECT_EQ(ReadWhole(dir / "left.bin"), "") << "bytes left for the shell";
    EXPECT_EQ(RunCommand({"screen", "-S", session, "-Q", "title"}), title);
    EXPECT_EQ(FrontendField(dir / "trace.jsonl", "picture"), "cells");
    RunCommand({"screen", "-S", session, "-X", "quit"});
  }
}

}  // namespace
}  // namespace testing_support
