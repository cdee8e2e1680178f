// The shell completions (completions/) in bash, zsh and fish, each in a tmux pane as a person
// types: the line, Tab, then an X to show what the Tab left (a space or none) and that the
// shell has dealt with the Tab by then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_mazewalk.h"
#include "tests/terminal/tmux_pane.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kCompletions = fs::path(MAZEWALK_SOURCE_DIR) / "completions";

struct Shell {
  const char* name;
  std::string start;  // typed at sh's prompt: the shell, with no configuration of its own
  std::string setUp;  // typed at its prompt: a prompt of "$ " and the completion loaded
};

void PrintTo(const Shell& shell, std::ostream* out) {
  *out << shell.name;
}

std::vector<Shell> Shells() {
  return {
      {"bash", "exec bash --norc --noprofile",
       "PS1='$ '; source " + (kCompletions / "mazewalk.bash").string()},
      {"zsh", "exec zsh -f",
       "PS1='$ '; fpath=(" + kCompletions.string() +
           " $fpath); autoload -Uz compinit; compinit -u -D"},
      {"fish", "exec fish --no-config",
       "function fish_prompt; echo -n '$ '; end; set -g fish_greeting; "
       "set -g fish_autosuggestion_enabled 0; source " +
           (kCompletions / "mazewalk.fish").string()},
  };
}

// The pane's last line that is not blank.
std::string LastLine(const TmuxPane& pane) {
  const std::vector<std::string> lines = pane.Lines();
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->find_first_not_of(' ') != std::string::npos) return *line;
  }
  return {};
}

struct Case {
  const char* typed;
  const char* completed;  // what the line is after Tab
};

// The pane is in a folder with a subfolder docs/ and a file notes.txt.
constexpr Case kCases[] = {
    // A value after --opt= as after --opt.
    {"mazewalk --display=wi", "mazewalk --display=window "},
    {"mazewalk --display wi", "mazewalk --display window "},
    {"mazewalk --clock=v", "mazewalk --clock=virtual "},
    // A folder as a path to go on into, with no space after it; a file with one.
    {"mazewalk --capture do", "mazewalk --capture docs/"},
    {"mazewalk --capture=do", "mazewalk --capture=docs/"},
    {"mazewalk --trace no", "mazewalk --trace notes.txt "},
    {"mazewalk --trace=no", "mazewalk --trace=notes.txt "},
    {"mazewalk --trace do", "mazewalk --trace docs/"},
    // Options by their names, and none after --, where the command line ends.
    {"mazewalk --fulls", "mazewalk --fullscreen "},
    {"mazewalk --wind", "mazewalk --window"},
    {"mazewalk -- --fulls", "mazewalk -- --fulls"},
};

class Completion : public ::testing::TestWithParam<Shell> {};

TEST_P(Completion, CompletesValuesPathsAndOptionsAsTyped) {
  const Shell& shell = GetParam();
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  int status = -1;
  RunCommand({shell.name, "-c", "exit 0"}, &status);
  if (status != 0) GTEST_SKIP() << shell.name << " is not installed";

  const fs::path dir = TempDir(std::string("completion-") + shell.name);
  fs::create_directory(dir / "docs");
  std::ofstream(dir / "notes.txt") << "notes\n";
  TmuxPane pane(120, 20, dir);
  ASSERT_TRUE(pane.started);
  pane.Type(shell.start);
  pane.Keys({"Enter"});
  pane.Type(shell.setUp);
  pane.Keys({"Enter"});
  pane.Keys({"C-l"});
  ASSERT_TRUE(WaitUntil([&] { return LastLine(pane) == "$"; }, 10s)) << pane.Text();

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    pane.Type(c.typed);
    pane.Keys({"Tab"});
    pane.Type("X");
    const std::string expected = std::string("$ ") + c.completed + "X";
    WaitUntil([&] { return LastLine(pane).ends_with("X"); }, 5s);
    EXPECT_EQ(LastLine(pane), expected) << pane.Text();
    pane.Keys({"C-u"});
    pane.Keys({"C-l"});
    ASSERT_TRUE(WaitUntil([&] { return LastLine(pane) == "$"; }, 5s)) << pane.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, Completion, ::testing::ValuesIn(Shells()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace testing_support
