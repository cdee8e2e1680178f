// Runs whose standard output is the console: the binary on a pseudo-terminal, its screen
// virtual (--display none), so what the program writes lands on the captured screen and
// nothing reaches the terminal.
#include <gtest/gtest.h>

#include "tests/e2e/observed_run.h"

namespace {

using namespace testing_support;
using Strings = std::vector<std::string>;

std::string Numbered(int row) {
  return "row " + std::string(row < 10 ? "0" : "") + std::to_string(row);
}

std::string StartScreen() {
  static const std::string path = NumberedScreenFile(TempDir("console-screens")).string();
  return path;
}

TEST(ConsoleErrorReport, OnTheConsoleItWaitsForAFreshKey) {
  struct Case {
    std::string cursor;
    TerminalInput input = TerminalInput::Terminal;
    int reportRow = 0;   // where the report starts: on a new line
    bool waits = false;  // both standard streams are the console
  };
  for (const Case& c : {
           Case{"5,7", TerminalInput::Terminal, 6, true},
           Case{"5,1", TerminalInput::Terminal, 5, true},
           // Standard input redirected: the report alone, no wait.
           Case{"5,7", TerminalInput::EmptyPipe, 6, false},
       }) {
    SCOPED_TRACE(c.cursor + (c.waits ? " waiting" : " not waiting"));
    // The key at 0.2 s comes during the pause and is discarded; the one at 1.5 s ends
    // the wait. Without the discarding the run would end at the pause's end. Scheduled
    // keys make standard input the console, so the redirected case has none.
    Strings args{"--adapter", "cga", "--start-screen", StartScreen(), "--start-cursor", c.cursor};
    if (c.waits) args.insert(args.end(), {"--press", "0.2", "--press", "1.5"});
    const auto run = ObserveOnTerminal("console-report", args, c.input);
    EXPECT_EQ(run.result.exitCode, 1) << run.result.err;
    EXPECT_EQ(run.result.out, "") << "the console is the virtual screen";
    const double exit_s = run.ExitTime_s();
    if (c.waits) {
      EXPECT_GE(exit_s, 1.5);
      EXPECT_LT(exit_s, 1.6);
    } else {
      EXPECT_LT(exit_s, 0.1);
    }
    const Screen end = run.End();
    for (int row = 1; row < c.reportRow; ++row)
      EXPECT_EQ(end.Text(row), Numbered(row));
    EXPECT_TRUE(IsIllegalFunctionCallReport(end.Text(c.reportRow))) << end.Text(c.reportRow);
    EXPECT_EQ(end.Text(c.reportRow + 1), Numbered(c.reportRow + 1)) << "a line end only";
    EXPECT_EQ(end.Text(c.reportRow + 2),
              c.waits ? "Hit any key to return to system" : Numbered(c.reportRow + 2))
        << "the key is not echoed";
    for (int row = c.reportRow + 3; row <= 24; ++row)
      EXPECT_EQ(end.Text(row), Numbered(row));
    EXPECT_TRUE(end.Blank(25));
    EXPECT_TRUE(run.result.err.ends_with("\n") &&
                IsIllegalFunctionCallReport(run.result.err.substr(0, run.result.err.size() - 1)))
        << "the report is repeated for the user, as nobody saw the virtual screen";
  }
}

TEST(ConsoleOutput, TheFinalLineEndMovesTheCursor) {
  const auto run = ObserveOnTerminal("console-line", {"--start-cursor", "7,12", "--press", "1"},
                                     TerminalInput::Terminal);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.result.out, "");
  const auto cursor = run.Event("cursor");
  EXPECT_EQ(JsonField(cursor, "row"), "7");
  EXPECT_EQ(JsonField(cursor, "column"), "12");
  const auto line = run.Event("line");
  EXPECT_EQ(JsonField(line, "row"), "8");
  EXPECT_EQ(JsonField(line, "column"), "1");
}

TEST(ConsoleOutput, TheDosRefusalIsWrittenOnANewLine) {
  const auto run = ObserveOnTerminal("console-dos",
                                     {"--dos-version", "2.0", "--start-screen", StartScreen(),
                                      "--start-cursor", "3,7", "--press", "1"},
                                     TerminalInput::Terminal);
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_EQ(run.result.out, "");
  EXPECT_EQ(run.Events(), (Strings{"exit"}));
  const Screen end = run.End();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(end.Text(row), row == 4 ? "Requires DOS 2.10 or later" : Numbered(row)) << row;
  }
}

}  // namespace
