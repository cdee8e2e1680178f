// Whole runs: the text screen the program started on is back after the maze, but for the
// last row, which the end of run blanks, and the cursor is where the final line end left it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_mazewalk.h"

namespace {

using namespace testing_support;

constexpr std::size_t kPageBytes = 25 * 80 * 2;

struct Cursor {
  int row = 0;
  int column = 0;
};

struct Outcome {
  std::string endCells;  // the final text page
  Cursor lineEnd;        // the cursor after the final line end
};

Outcome RunFrom(const std::string& name, const Cursor& start,
                const std::vector<std::string>& extraArgs) {
  const auto dir = TempDir(name);
  std::vector<std::string> args{
      "--display",      "none",
      "--clock",        "virtual",
      "--press",        "1",
      "--start-cursor", std::to_string(start.row) + "," + std::to_string(start.column),
      "--capture",      dir.string(),
      "--trace",        (dir / "trace.jsonl").string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  const auto result = RunMazewalk(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  Outcome outcome;
  outcome.endCells = ReadFile(dir / "004-end.cells");
  for (const auto& line : ReadLines(dir / "trace.jsonl")) {
    if (JsonField(line, "event") != "line") continue;
    outcome.lineEnd = {std::stoi(JsonField(line, "row")), std::stoi(JsonField(line, "column"))};
  }
  return outcome;
}

std::string BlankRow() {
  std::string row;
  for (int column = 0; column < 80; ++column)
    row += " \x07";
  return row;
}

// Standard output is redirected in these runs, so the final line end leaves the cursor
// where the driver put it back: the start position as the program read it, which is one
// row higher for a cursor on the last row.
const struct {
  Cursor start;
  Cursor lineEnd;
} kCursorCases[] = {
    {{1, 1}, {1, 1}},
    {{12, 40}, {12, 40}},
    {{25, 7}, {24, 7}},
};

// Colour text at B800h, monochrome text at B000h (equipment bits 4-5 both set), and a
// start on page 1, which comes back on page 0 of the new text mode.
const std::vector<std::string> kStartScreens[] = {
    {"--start-mode", "03h"},
    {"--start-mode", "07h"},
    {"--start-page", "1"},
};

TEST(ScreenRestore, StartScreenComesBackButTheLastRow) {
  std::string start;
  for (std::size_t i = 0; i < kPageBytes; ++i)
    start += static_cast<char>((i * 2654435761u) >> 24);
  const auto dir = TempDir("start-screen");
  const auto path = dir / "start.cells";
  std::ofstream(path, std::ios::binary) << start;
  for (const auto& screen : kStartScreens) {
    for (const auto& c : kCursorCases) {
      SCOPED_TRACE(testing::Message() << screen[0] << " " << screen[1] << ", start cursor "
                                      << c.start.row << "," << c.start.column);
      std::vector<std::string> args = screen;
      args.insert(args.end(), {"--start-screen", path.string()});
      const Outcome outcome = RunFrom("with-screen", c.start, args);
      ASSERT_EQ(outcome.endCells.size(), kPageBytes);
      EXPECT_EQ(outcome.endCells.substr(0, 24 * 160), start.substr(0, 24 * 160));
      EXPECT_EQ(outcome.endCells.substr(24 * 160), BlankRow());
      EXPECT_EQ(outcome.lineEnd.row, c.lineEnd.row);
      EXPECT_EQ(outcome.lineEnd.column, c.lineEnd.column);
    }
  }
}

}  // namespace
