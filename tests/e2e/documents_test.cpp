// What the README, the manual page, --help and the completions say of the command line: the
// same options and the same exit codes, and an error report that a run really prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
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

// The lines from the one that is `first` up to the next that starts with `next` (or the end).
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

using ExitCodes = std::map<std::string, std::string>;

// "  CODE   words", continued on lines indented further.
ExitCodes FromHelp(const std::string& help) {
  ExitCodes codes;
  std::string code;
  for (const std::string& line : Section(help, "Exit status:", "\n")) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("  (\\S+) +(.*)"))) {
      code = m[1];
      codes[code] = m[2];
    } else if (!code.empty()) {
      codes[code] += " " + line;
    }
  }
  for (auto& [c, words] : codes)
    words = Words(words);
  return codes;
}

// "- `CODE`: words", continued on lines indented by two.
ExitCodes FromReadme(const std::string& readme) {
  ExitCodes codes;
  std::string code;
  for (const std::string& line : Section(readme, "### Exit codes", "#")) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("- `([^`]+)`: (.*)"))) {
      code = m[1];
      codes[code] = m[2];
    } else if (!code.empty() && line.starts_with("  ")) {
      codes[code] += " " + line;
    } else {
      code.clear();
    }
  }
  for (auto& [c, words] : codes)
    words = Words(words);
  return codes;
}

// ".TP", ".B CODE", then the words; "\-" is a hyphen.
ExitCodes FromManualPage(const std::string& page) {
  ExitCodes codes;
  std::string code;
  for (const std::string& line : Section(page, ".SH EXIT STATUS", ".SH")) {
    if (line == ".TP") {
      code.clear();
    } else if (code.empty() && line.starts_with(".B ")) {
      code = line.substr(3);
    } else if (!code.empty()) {
      codes[code] += " " + std::regex_replace(line, std::regex("\\\\-"), "-");
    }
  }
  for (auto& [c, words] : codes)
    words = Words(words);
  return codes;
}

TEST(Documents, TheExitCodesAreOneListInTheSameWords) {
  const RunResult help = RunMazewalk({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const ExitCodes fromHelp = FromHelp(help.out);
  EXPECT_EQ(fromHelp.size(), 4u) << help.out;
  EXPECT_EQ(FromReadme(ReadFile(kSource / "README.md")), fromHelp);
  EXPECT_EQ(FromManualPage(ReadFile(kSource / "docs" / "mazewalk.6")), fromHelp);
}

// Each option --help lists, with its single-dash name where it has one.
std::vector<std::string> HelpOptions() {
  std::vector<std::string> names;
  const std::regex name("-{1,2}[a-z][a-z-]*");
  for (const std::string& line : Lines(RunMazewalk({"--help"}).out)) {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("^  (-{1,2}[a-z][a-z-]*(, -{1,2}[a-z][a-z-]*)*)")))
      continue;
    const std::string head = m[1];
    for (auto it = std::sregex_iterator(head.begin(), head.end(), name);
         it != std::sregex_iterator(); ++it)
      names.push_back(it->str());
  }
  return names;
}

bool Mentions(const std::string& text, const std::string& option) {
  return std::regex_search(text, std::regex("(^|[^a-z-])" + option + "([^a-z-]|$)"));
}

TEST(Documents, EachOptionIsInTheReadmesTableOnceInTheManualPageAndEachCompletion) {
  const std::vector<std::string> options = HelpOptions();
  ASSERT_GT(options.size(), 20u);
  // The first column of the README's table of options.
  std::map<std::string, int> inTable;
  for (const std::string& line : Section(ReadFile(kSource / "README.md"), "## Options", "#")) {
    if (!line.starts_with("| `")) continue;
    const std::string first = line.substr(0, line.find("` |") + 1);
    const std::regex named("`(-{1,2}[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(first.begin(), first.end(), named);
         it != std::sregex_iterator(); ++it)
      ++inTable[(*it)[1]];
  }
  const std::string page =
      std::regex_replace(ReadFile(kSource / "docs" / "mazewalk.6"), std::regex("\\\\-"), "-");
  const std::string bash = ReadFile(kSource / "completions" / "mazewalk.bash");
  const std::string zsh = ReadFile(kSource / "completions" / "_mazewalk");
  const std::string fish = ReadFile(kSource / "completions" / "mazewalk.fish");
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    EXPECT_EQ(inTable[option], 1) << "rows of the README's table of options";
    inTable.erase(option);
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
  std::smatch report;
  ASSERT_TRUE(std::regex_search(run.out, report, std::regex("Illegal function call[^\r\n]*")))
      << run.out;
  EXPECT_NE(ReadFile(kSource / "README.md").find("\n    " + report.str() + "\n"), std::string::npos)
      << report.str();
}

}  // namespace
}  // namespace testing_support
