// Whole runs of the binary under the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/run_mazewalk.h"

namespace {

using namespace testing_support;

// Only the directory differs between two calls, which the comparison of identical runs relies on.
std::vector<std::string> RunArgs(const std::filesystem::path& dir) {
  return {"--display", "none",      "--clock",    "virtual", "--press",
          "5",         "--capture", dir.string(), "--trace", (dir / "trace.jsonl").string()};
}

// The seed the trace shows, the speed calibration's count.
std::string SeedOf(const std::filesystem::path& trace) {
  // The first seed event counts. With none the result is empty, which matches no maze number.
  for (const std::string& line : ReadLines(trace)) {
    if (JsonField(line, "event") == "seed") return JsonField(line, "seed");
  }
  return "";
}

// The number given to --maze must come back as the seed, whatever the clock, speed or start time.
// For maze 2024 the picture is compared as well, with a reference run on the virtual clock.
TEST(Run, AMazeByItsNumberIsTheSameOnEitherClockAtAnyStart) {
  struct Row {
    std::vector<std::string> args;
    const char* maze;
  };
  const Row rows[] = {
      {{"--clock", "virtual"}, "0"},
      {{"--clock", "virtual"}, "3230"},
      {{"--clock", "virtual", "--start-time", "23:59:59.99"}, "2024"},
      {{"--clock", "virtual", "--speed", "0.1"}, "322"},
      {{"--clock", "virtual", "--speed", "1000"}, "3230000"},
      {{"--clock", "real", "--start-time", "08:15:00"}, "2024"},
      {{"--clock", "real", "--speed", "7"}, "17000"},
  };
  const auto virtualDir = TempDir("maze-virtual");
  // The reference uses the default start time and speed and takes its key at one second, as every
  // row below does.
  ASSERT_EQ(RunMazewalk({"--display", "none", "--clock", "virtual", "--maze", "2024", "--press",
                         "1", "--capture", virtualDir.string()})
                .exitCode,
            0);
  for (const Row& row : rows) {
    const auto dir = TempDir("maze");
    std::vector<std::string> args{
        "--display", "none",      "--maze",     row.maze,  "--press",
        "1",         "--capture", dir.string(), "--trace", (dir / "t").string()};
    // The row's clock options come last, which makes args.back() a useful label for a failure.
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(args.back() + " maze " + row.maze);
    const auto result = RunMazewalk(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(SeedOf(dir / "t"), row.maze);
    // Only this number has a reference picture. One of its rows starts a hundredth of a second
    // before midnight, so the day changes while the maze is being drawn; the other uses the real
    // clock.
    if (std::string(row.maze) == "2024") {
      EXPECT_EQ(ReadFile(dir / "002-0Dh.png"), ReadFile(virtualDir / "002-0Dh.png"))
          << "the same maze at one second";
    }
  }
}

// One run followed from end to end: exit code, files, picture, end screen and the order of the
// trace's events.
TEST(Run, KeyAtFiveSecondsCapturesTheMazeAndEndsCleanly) {
  const auto dir = TempDir("run");
  const auto result = RunMazewalk(RunArgs(dir));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "\r\n") << "the final line end, to redirected standard output";
  const std::vector<std::filesystem::path> expected{"001-03h.cells", "001-03h.txt",   "002-0Dh.png",
                                                    "003-10h.png",   "004-end.cells", "004-end.txt",
                                                    "trace.jsonl"};
  // The full listing is compared, so an extra capture fails just as a missing one does.
  EXPECT_EQ(ListDir(dir), expected);

  const Image maze = ReadPalettePng(dir / "002-0Dh.png");
  ASSERT_EQ(maze.width, 320);
  ASSERT_EQ(maze.height, 200);
  int yellow = 0, blue = 0;
  for (const auto pixel : maze.pixels) {
    // Black, blue and yellow are the only palette indexes allowed. The first pixel of another
    // colour ends the test, which avoids up to 64000 failures from one picture.
    ASSERT_TRUE(pixel == 0 || pixel == 9 || pixel == 14) << int{pixel};
    // Each comparison adds 1 when true and 0 when false.
    yellow += pixel == 14;
    blue += pixel == 9;
  }
  EXPECT_GT(yellow, 100);
  EXPECT_GT(blue, 100);
  EXPECT_NE(maze.At(160, 100), 0) << "the maze grows from the centre";
  const std::string text = ReadFile(dir / "004-end.txt");
  // 25 rows of 80 characters and a line end make 2025 bytes. The size is in bytes, so it also
  // shows that no character took more than one.
  EXPECT_EQ(text.size(), 25u * 81u);

  const auto trace = ReadLines(dir / "trace.jsonl");
  std::vector<std::string> events;
  for (const auto& line : trace)
    events.push_back(JsonField(line, "event"));
  const std::vector<std::string> expectedEvents{"mode", "seed", "clear",  "key",
                                                "mode", "mode", "cursor", "exit"};
  // The stdout line end is traced as a line event too.
  std::vector<std::string> withoutLine;
  for (const auto& e : events) {
    if (e != "line") withoutLine.push_back(e);
  }
  EXPECT_EQ(withoutLine, expectedEvents);
  EXPECT_EQ(JsonField(trace.front(), "mode"), "7");
  // The fourth trace line, after mode, seed and clear. The index is into the unfiltered trace, so
  // it holds as long as no line event comes before the key.
  const auto& key = trace[3];
  EXPECT_EQ(JsonField(key, "bytes"), "20");
  EXPECT_GE(std::stod(JsonField(key, "t")), 5.0);
  // The key must be noticed within a hundredth of a second of its due time, and not before it.
  EXPECT_LT(std::stod(JsonField(key, "t")), 5.01);
  EXPECT_EQ(JsonField(key, "random").size(), 6u);
  EXPECT_GT(std::stol(JsonField(key, "polls")), 10000);
  EXPECT_EQ(JsonField(trace.back(), "code"), "0");
}

TEST(Run, SameOptionsGiveByteIdenticalRuns) {
  const auto first = TempDir("first");
  const auto second = TempDir("second");
  ASSERT_EQ(RunMazewalk(RunArgs(first)).exitCode, 0);
  ASSERT_EQ(RunMazewalk(RunArgs(second)).exitCode, 0);
  const auto files = ListDir(first);
  // Equal listings come first, so that each name in the loop exists in both directories.
  ASSERT_EQ(files, ListDir(second));
  for (const auto& file : files) {
    if (file == "trace.jsonl") {
      // The trace names its own capture directory nowhere, so it matches too.
    }
    EXPECT_EQ(ReadFile(first / file), ReadFile(second / file)) << file;
  }
}

TEST(Run, LaterKeyDrawsMore) {
  // The maze at 2 s is a part of the maze at 5 s: the same seed, the same walk.
  const auto early = TempDir("early");
  const auto late = TempDir("late");
  ASSERT_EQ(RunMazewalk({"--display", "none", "--clock", "virtual", "--press", "2", "--capture",
                         early.string()})
                .exitCode,
            0);
  ASSERT_EQ(RunMazewalk({"--display", "none", "--clock", "virtual", "--press", "5", "--capture",
                         late.string()})
                .exitCode,
            0);
  const Image a = ReadPalettePng(early / "002-0Dh.png");
  const Image b = ReadPalettePng(late / "002-0Dh.png");
  int litA = 0, litB = 0;
  // Both pictures are captures of the same mode, so one index means the same point in each.
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    litA += a.pixels[i] != 0;
    litB += b.pixels[i] != 0;
    // A point lit at two seconds must still be lit at five, though its colour may have changed.
    if (a.pixels[i] != 0) {
      ASSERT_NE(b.pixels[i], 0) << "pixel " << i << " vanished";
    }
  }
  // Strictly fewer: two equal pictures would pass the loop above.
  EXPECT_LT(litA, litB);
}

// Malformed, unknown and incomplete options, each run on its own, then the two options that print
// something and succeed.
TEST(CommandLine, BadOptionsGetOneLineAndExitCode2) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                               {"--speed", "0"},
                                               {"--speed", "fast"},
                                               {"--clock", "virtual", "--speed", "max"},
                                               {"--press", "x"},
                                               {"--press", "1:nokey"},
                                               {"--display"},
                                               {"--cells", "braile"},
                                               {"--adapter", "vga2"},
                                               {"--start-cursor", "0,1"},
                                               {"--start-mode", "03h-50", "--adapter", "ega"},
                                               {"--dos-version", "six"},
                                               {"--start-time", "25:00:00"},
                                               // Found by the fuzzer: a control byte.
                                               {"--startree\x01", "`@", "", "\xb2rart-page", "8"},
                                               {"--trace\n", "--speed=\x1b[H\x1b[2J"}}) {
    const auto result = RunMazewalk(args);
    EXPECT_EQ(result.exitCode, 2) << args[0];
    EXPECT_EQ(result.out, "");
    ASSERT_FALSE(result.err.empty());
    // The first line feed must be the last byte. Empty text would pass this, with npos on both
    // sides, hence the check before it.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_TRUE(std::none_of(result.err.begin(), result.err.end(),
                             [](char byte) {
                               // Without the cast, UTF-8 bytes in the message would be negative
                               // where char is signed and count as control characters.
                               return (static_cast<unsigned char>(byte) < 0x20 && byte != '\n') ||
                                      byte == 0x7F;
                             }))
        << "no control characters: " << testing::PrintToString(result.err);
  }
  // Help is an answer, not an error: it goes to standard output with exit code 0.
  const auto help = RunMazewalk({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--press SECONDS[:KEY]"), std::string::npos);
  const auto version = RunMazewalk({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("mazewalk 1.")) << version.out;
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line: " << version.out;
}

}  // namespace
