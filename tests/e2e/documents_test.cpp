// What the README, the manual page, --help and the completions say of the command line: the
// same options and the same exit codes, and an error report that a run really prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_mazewalk.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = MAZEWALK_SOURCE_DIR;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Words separated by single spaces.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string words;
  for (std::string word; in >> word;)
    words += (words.empty() ? "" : " ") + word;
  return words;
}

// The manual page's text with its escaped hyphens ("\-") plain.
std::string Unescaped(std::string text) {
  for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos; ++at)
    text.erase(at, 1);
  return text;
}

// The lines after the one that is `first`, up to the next that starts with `next`.
std::vector<std::string> Section(const std::string& text, const std::string& first,
                                 const std::string& next) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : Lines(text)) {
    if (in && line.starts_with(next)) break;
    if (in) section.push_back(line);
    if (line == first) in = true;
  }
  return section;
}

bool OptionCharacter(char c) {
  return (c >= 'a' && c <= 'z') || c == '-';
}

// The option names in the text: one dash or two and a word of lower-case letters and dashes,
// with no letter or dash right before it.
std::vector<std::string> OptionNames(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '-' || (at > 0 && OptionCharacter(text[at - 1]))) continue;
    std::size_t end = at;
    while (end < text.size() && OptionCharacter(text[end]))
      ++end;
    const std::string name = text.substr(at, end - at);
    const std::size_t dashes = name.find_first_not_of('-');
    if ((dashes == 1 || dashes == 2) && name.size() > dashes) names.push_back(name);
    at = end;
  }
  return names;
}

bool Mentions(const std::string& text, const std::string& option) {
  for (const std::string& name : OptionNames(text)) {
    if (name == option) return true;
  }
  return false;
}

using ExitCodes = std::map<std::string, std::string>;

ExitCodes InWords(ExitCodes codes) {
  for (auto& [code, words] : codes)
    words = Words(words);
  return codes;
}

// "  CODE   words", continued on lines indented further.
ExitCodes FromHelp(const std::string& help) {
  ExitCodes codes;
  std::string code;
  for (const std::string& line : Section(help, "Exit status:", "\n")) {
    if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ') {
      const std::size_t space = line.find(' ', 2);
      code = line.substr(2, space - 2);
      codes[code] = line.substr(space);
    } else if (!code.empty()) {
      codes[code] += " " + line;
    }
  }
  return InWords(codes);
}

// "- `CODE`: words", continued on lines indented by two.
ExitCodes FromReadme(const std::string& readme) {
  ExitCodes codes;
  std::string code;
  for (const std::string& line : Section(readme, "### Exit codes", "#")) {
    const std::size_t close = line.find("`: ");
    if (line.starts_with("- `") && close != std::string::npos) {
      code = line.substr(3, close - 3);
      codes[code] = line.substr(close + 3);
    } else if (!code.empty() && line.starts_with("  ")) {
      codes[code] += " " + line;
    } else {
      code.clear();
    }
  }
  return InWords(codes);
}

// ".TP", ".B CODE", then the words.
ExitCodes FromManualPage(const std::string& page) {
  ExitCodes codes;
  std::string code;
  for (const std::string& line : Section(page, ".SH EXIT STATUS", ".SH")) {
    if (line == ".TP") {
      code.clear();
    } else if (code.empty() && line.starts_with(".B ")) {
      code = line.substr(3);
    } else if (!code.empty()) {
      codes[code] += " " + Unescaped(line);
    }
  }
  return InWords(codes);
}

TEST(Documents, TheExitCodesAreOneListInTheSameWords) {
  const RunResult help = RunMazewalk({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const ExitCodes fromHelp = FromHelp(help.out);
  EXPECT_EQ(fromHelp.size(), 4u) << help.out;
  EXPECT_EQ(FromReadme(ReadFile(kSource / "README.md")), fromHelp);
  EXPECT_EQ(FromManualPage(ReadFile(kSource / "docs" / "mazewalk.6")), fromHelp);
}

// Each option --help lists, with its single-dash name where it has one: the names at the
// start of a line, up to the first space that does not follow a comma.
std::vector<std::string> HelpOptions() {
  std::vector<std::string> names;
  for (const std::string& line : Lines(RunMazewalk({"--help"}).out)) {
    if (line.starts_with("  -- ")) names.push_back("--");  // the end of the options
    if (!line.starts_with("  -")) continue;
    std::size_t end = 2;
    while (end < line.size() && (line[end] != ' ' || line[end - 1] == ','))
      ++end;
    for (const std::string& name : OptionNames(line.substr(2, end - 2)))
      names.push_back(name);
  }
  return names;
}

// How many rows of the README's table of options name each option in their first column
// (each `name`, or the first word of each `name VALUE`).
std::map<std::string, int> ReadmeTable() {
  std::map<std::string, int> rows;
  for (const std::string& line : Section(ReadFile(kSource / "README.md"), "## Options", "#")) {
    if (!line.starts_with("| `")) continue;
    if (line.starts_with("| `--` |")) ++rows["--"];
    const std::string first = line.substr(0, line.find("` |") + 1);
    for (std::size_t at = first.find('`'); at != std::string::npos;) {
      const std::size_t close = first.find('`', at + 1);
      const std::vector<std::string> names = OptionNames(first.substr(at + 1, close - at - 1));
      if (!names.empty() && first[at + 1] == '-') ++rows[names.front()];
      at = first.find('`', close + 1);
    }
  }
  return rows;
}

TEST(Documents, EachOptionIsInTheReadmesTableOnceInTheManualPageAndEachCompletion) {
  const std::vector<std::string> options = HelpOptions();
  ASSERT_GT(options.size(), 20u);
  std::map<std::string, int> inTable = ReadmeTable();
  const std::string page = Unescaped(ReadFile(kSource / "docs" / "mazewalk.6"));
  const std::string bash = ReadFile(kSource / "completions" / "mazewalk.bash");
  const std::string zsh = ReadFile(kSource / "completions" / "_mazewalk");
  const std::string fish = ReadFile(kSource / "completions" / "mazewalk.fish");
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    EXPECT_EQ(inTable[option], 1) << "rows of the README's table of options";
    inTable.erase(option);
    if (option == "--") {
      // No option name but the options' end, which the shells complete as their own.
      EXPECT_NE(page.find("\n.B --\n"), std::string::npos) << "the manual page";
      continue;
    }
    EXPECT_TRUE(Mentions(page, option)) << "the manual page";
    if (!option.starts_with("--")) continue;
    EXPECT_TRUE(Mentions(bash, option)) << "bash";
    EXPECT_TRUE(Mentions(zsh, option)) << "zsh";
    EXPECT_NE(fish.find("-l " + option.substr(2) + " "), std::string::npos) << "fish";
  }
  for (const auto& [option, rows] : inTable)
    ADD_FAILURE() << option << " is in the README's table but not in --help";
}

TEST(Documents, TheErrorReportsExampleIsOneARunPrints) {
  const RunResult run =
      RunMazewalk({"--display", "none", "--clock", "virtual", "--adapter", "cga", "--press", "1"});
  EXPECT_EQ(run.exitCode, 1);
  const std::size_t start = run.out.find("Illegal function call");
  ASSERT_NE(start, std::string::npos) << run.out;
  const std::string report = run.out.substr(start, run.out.find_first_of("\r\n", start) - start);
  EXPECT_NE(ReadFile(kSource / "README.md").find("\n    " + report + "\n"), std::string::npos)
      << report;
}

}  // namespace
}  // namespace testing_support
