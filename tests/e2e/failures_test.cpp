// Every way a run can end other than a key on a capable machine, through the binary with
// standard output a pipe (redirected): the bytes it writes, the exit code, the screens
// it captures and the trace.
#include <gtest/gtest.h>

#include "tests/e2e/observed_run.h"

namespace {

using namespace testing_support;
using Strings = std::vector<std::string>;

// The report as redirected output has it: its line and CR LF.
bool IsReport(const std::string& out) {
  // The suffix test comes first, so the subtraction runs on at least two bytes: empty output gives
  // false here instead of a wrapped-around length.
  return out.ends_with("\r\n") && IsIllegalFunctionCallReport(out.substr(0, out.size() - 2));
}

// The BIOS modes the trace's mode events set, in order.
std::vector<int> ModesSet(const ObservedRun& run) {
  std::vector<int> modes;
  for (const auto& line : run.trace) {
    // The trace gives the mode in decimal and stoi reads base 10, so "13" is the 0x0D the tests
    // compare with. A mode event whose field is not a number throws and fails the test. The
    // start-up mode set again at the end of a run is not among these events: the tests see its
    // cleared screen but expect no entry for it here.
    if (JsonField(line, "event") == "mode") modes.push_back(std::stoi(JsonField(line, "bios")));
  }
  return modes;
}

// The numbered screen is written at the first call, and the tests of this file then share it
// through the static path, so none depends on another having run before it.
std::string StartScreen() {
  static const std::string path = NumberedScreenFile(TempDir("start-screens")).string();
  return path;
}

// Takes its list by value, so the table's case keeps its own arguments. The trace labels that
// index c.args or take its back() still see the case alone, without what is appended here.
Strings With(Strings args, const Strings& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::size_t LitPixels(const Image& image) {
  std::size_t lit = 0;
  // The comparison adds 1 for a pixel of any value other than 0, so differently coloured pixels
  // count alike.
  for (const auto pixel : image.pixels)
    lit += pixel != 0;
  return lit;
}

TEST(Adapters, EachShowsOnlyItsModes) {
  // One row per adapter. An adapter that fails at a mode set has just the modes before the
  // failure, and its captures then jump straight to the end screen.
  struct Case {
    std::string adapter;
    int exitCode = 0;
    std::vector<int> modes;  // set before the run ended
    Strings captures;
  };
  // A capture's name is its number in the run, then the mode shown or "end". A text screen gives
  // two files under one number (.cells and .txt), a graphics screen one .png, so the six names
  // here are four screens.
  const Strings kFull{"001-03h.cells", "001-03h.txt",   "002-0Dh.png",
                      "003-10h.png",   "004-end.cells", "004-end.txt"};
  const Strings kNone{"001-end.cells", "001-end.txt"};
  for (const Case& c : {
           // A full run sets 320x200 (0Dh), 640x350 (10h) and then 80x25 text (03h). That last
           // screen is captured as 004-end and not 004-03h, since no further mode set follows it.
           // ega200 stops after 0Dh, so its third capture is already the end.
           Case{"vga", 0, {0x0D, 0x10, 0x03}, kFull},
           Case{"ega", 0, {0x0D, 0x10, 0x03}, kFull},
           Case{"ega200",
                1,
                {0x0D},
                {"001-03h.cells", "001-03h.txt", "002-0Dh.png", "003-end.cells", "003-end.txt"}},
           Case{"mcga", 1, {}, kNone},
           Case{"cga", 1, {}, kNone},
           Case{"hercules", 1, {}, kNone},
           Case{"mda", 1, {}, kNone},
       }) {
    SCOPED_TRACE(c.adapter);
    const auto run = Observe(c.adapter, {"--adapter", c.adapter, "--press", "1"});
    EXPECT_EQ(run.result.exitCode, c.exitCode) << run.result.err;
    EXPECT_EQ(ModesSet(run), c.modes);
    EXPECT_EQ(run.captures, c.captures);
    if (c.exitCode == 0) {
      EXPECT_EQ(run.result.out, "\r\n");
    } else {
      EXPECT_TRUE(IsReport(run.result.out)) << run.result.out;
      EXPECT_EQ(JsonField(run.Event("error"), "code"), "5");
      // The address is taken from the trace and searched for in the report, so no address is
      // written into the test and a rebuilt binary may move it.
      EXPECT_NE(run.result.out.find(JsonField(run.Event("error"), "address")), std::string::npos)
          << "the trace and the report name the same address";
    }
  }
}

TEST(Adapters, WithoutGraphicsTheTextScreenStaysAndLosesItsLastRow) {
  struct Case {
    Strings args;
    int columns = 0;
  };
  // The failure comes at the first mode set, so the start screen is still up in whatever mode and
  // page the case began with: 40 columns for 01h, and page 3 in the last case.
  for (const Case& c : {
           Case{{"--adapter", "cga"}, 80},
           Case{{"--adapter", "mcga"}, 80},
           Case{{"--adapter", "mda"}, 80},
           Case{{"--adapter", "hercules"}, 80},
           Case{{"--adapter", "cga", "--start-mode", "01h"}, 40},
           Case{{"--adapter", "cga", "--start-page", "3"}, 80},
       }) {
    // Arguments come in pairs of option and value, so a list longer than two has a fourth element
    // to index.
    SCOPED_TRACE(c.args[1] + (c.args.size() > 2 ? " " + c.args[2] + " " + c.args[3] : ""));
    // The cursor starts on row 5 because on row 25 the text would first scroll up by one, and the
    // row-by-row comparison below would be off by a line.
    const auto run = Observe("text-stays", With(c.args, {"--start-screen", StartScreen(),
                                                         "--start-cursor", "5,7", "--press", "1"}));
    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_TRUE(IsReport(run.result.out)) << run.result.out;
    EXPECT_EQ(run.Events(), (Strings{"error", "exit"})) << "no mode was set";
    // The width has to be passed on: the same cells split at 80 instead of 40 would give half the
    // rows and join two lines in one.
    const Screen end = run.End(c.columns);
    ASSERT_EQ(end.Rows(), 25);
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(end.Text(row), "row " + std::string(row < 10 ? "0" : "") + std::to_string(row));
    }
    EXPECT_TRUE(end.Blank(25)) << "the end of run blanks row 25, all " << c.columns << " columns";
  }
}

TEST(Adapters, Ega200ShowsTheMazeAndFailsAtTheSwitchTo640x350) {
  const auto run =
      Observe("ega200", {"--adapter", "ega200", "--start-screen", StartScreen(), "--press", "1"});
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_TRUE(IsReport(run.result.out)) << run.result.out;
  EXPECT_GT(LitPixels(ReadPalettePng(run.dir / "002-0Dh.png")), 100u) << "the maze was drawn";
  const Strings events = run.Events();
  // The events before the key belong to the maze's start and are not this test's concern, so the
  // comparison begins at the first "key" and requires an exact tail. A mode event for the failed
  // switch would show up between "key" and "error".
  const auto key = std::find(events.begin(), events.end(), "key");
  ASSERT_NE(key, events.end());
  EXPECT_EQ(Strings(key, events.end()), (Strings{"key", "error", "exit"}))
      << "the failure comes after the key, with no further mode set";
  // The key is scheduled at 1 s, so an error with an earlier time would come from the first mode
  // set and not from the switch.
  EXPECT_GE(std::stod(JsonField(run.Event("error"), "t")), 1.0);
  EXPECT_TRUE(run.End().AllBlank()) << "the start-up mode set again clears the screen";
}

TEST(ErrorReport, TheAddressIsStableAndNamesTheCallSite) {
  // The first mode set, the switch to 640x350 and the cursor's restore are three sites.
  const Strings kSites[] = {{"--adapter", "cga"},
                            {"--adapter", "ega200"},
                            {"--start-mode", "03h-43", "--start-cursor", "30,1"}};
  Strings reports;
  for (const auto& args : kSites) {
    // The two runs differ in when the key comes, 1 s or 2 s, so a report that depended on timing
    // or on the number of polls would differ between them.
    const auto first = Observe("site", With(args, {"--press", "1"}));
    const auto again = Observe("site", With(args, {"--press", "2"}));
    ASSERT_TRUE(IsReport(first.result.out)) << first.result.out;
    EXPECT_EQ(first.result.out, again.result.out) << "the same site, the same address";
    reports.push_back(first.result.out);
  }
  // All three pairs are compared, since two unequal neighbours would still let the first and the
  // third be the same.
  EXPECT_NE(reports[0], reports[1]);
  EXPECT_NE(reports[1], reports[2]);
  EXPECT_NE(reports[0], reports[2]);
}

TEST(StartModes, OtherThan80x25TheEndOfRunSetsTheStartModeAgain) {
  struct Case {
    Strings args;
    int exitCode = 0;
    // Held as strings because they are compared with the trace's fields as written. An empty list
    // also selects the failing branch of the checks below.
    Strings cursorEvent;  // row, column of the driver's cursor restore; empty when it fails
    int columns = 0;
    int rows = 0;
  };
  // Row 25 is the boundary: 26,1 already fails, while 25,80, the last cell of an 80x25 screen,
  // succeeds. It is reported as 25 and not one higher, because in 43 rows it is not the last row.
  for (const Case& c : {
           // Below row 25 the restore fails: the mode is 80x25 by then.
           Case{{"--start-mode", "03h-43", "--start-cursor", "30,5"}, 1, {}, 80, 43},
           Case{{"--start-mode", "03h-43", "--start-cursor", "26,1"}, 1, {}, 80, 43},
           Case{{"--start-mode", "03h-50", "--start-cursor", "50,1"}, 1, {}, 80, 50},
           Case{{"--start-mode", "03h-43", "--start-cursor", "43,80"}, 1, {}, 80, 43},
           Case{{"--start-mode", "03h-43", "--start-cursor", "25,80"}, 0, {"25", "80"}, 80, 43},
           Case{{"--start-mode", "03h-50", "--start-cursor", "10,3"}, 0, {"10", "3"}, 80, 50},
           Case{{"--adapter", "ega", "--start-mode", "03h-43", "--start-cursor", "20,5"},
                0,
                {"20", "5"},
                80,
                43},
           Case{{"--start-mode", "01h", "--start-cursor", "5,7"}, 0, {"5", "7"}, 40, 25},
       }) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const auto run =
        Observe("tall", With(c.args, {"--start-screen", StartScreen(), "--press", "1"}));
    EXPECT_EQ(run.result.exitCode, c.exitCode) << run.result.err;
    // The same three modes are expected whether or not the cursor's restore fails, since the
    // restore comes after the text mode is set.
    EXPECT_EQ(ModesSet(run), (std::vector<int>{0x0D, 0x10, 0x03}));
    if (c.cursorEvent.empty()) {
      EXPECT_TRUE(IsReport(run.result.out)) << run.result.out;
      EXPECT_FALSE(run.Has("cursor"));
      // Counted from the back, the events are "exit" at -1, "error" at -2 and the one just before
      // the failure at -3.
      EXPECT_EQ(run.Events().end()[-3], "mode") << "the failure follows the text mode";
    } else {
      EXPECT_EQ(run.result.out, "\r\n");
      const auto cursor = run.Event("cursor");
      EXPECT_EQ((Strings{JsonField(cursor, "row"), JsonField(cursor, "column")}), c.cursorEvent);
    }
    // The start screen, the maze, the 80x25 text mode before it is left again, the end.
    const std::string start = c.columns == 40 ? "001-01h" : "001-03h";
    const Strings captures{start + ".cells", start + ".txt", "002-0Dh.png",   "003-10h.png",
                           "004-03h.cells",  "004-03h.txt",  "005-end.cells", "005-end.txt"};
    // An assertion that stops the test, because the screens read below are opened by these names.
    ASSERT_EQ(run.captures, captures);
    const Screen atStart = ReadScreen(run.dir / (start + ".cells"), c.columns);
    EXPECT_EQ(atStart.Rows(), c.rows);
    EXPECT_FALSE(atStart.AllBlank()) << "the start screen, so the blank end shows a clearing";
    EXPECT_EQ(ReadScreen(run.dir / "004-03h.cells", 80).Rows(), 25);
    const Screen end = run.End(c.columns);
    EXPECT_EQ(end.Rows(), c.rows);
    EXPECT_TRUE(end.AllBlank()) << "the restored start-up mode is cleared";
  }
}

TEST(StartModes, In80x25TheFinalModeIsKept) {
  // The counterpart of the test above: the start mode is 80x25 here, so the 03h screen the driver
  // sets is itself the end, and there are four screens instead of five.
  const auto run = Observe("kept", {"--start-cursor", "5,7", "--press", "1"});
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.captures, (Strings{"001-03h.cells", "001-03h.txt", "002-0Dh.png", "003-10h.png",
                                   "004-end.cells", "004-end.txt"}))
      << "no mode change after the driver's own";
}

// The first run shows the reported position, 25 becoming 24 with the column kept. Its later mode
// sets replace the text, so the second run uses an adapter that fails at once and leaves the
// scrolled text to be read.
TEST(LastRowCursor, IsReportedOneHigherAndScrollsThePrintAreaFirst) {
  const auto shown = Observe("last-row", {"--start-cursor", "25,9", "--press", "1"});
  EXPECT_EQ(shown.result.exitCode, 0);
  const auto cursor = shown.Event("cursor");
  EXPECT_EQ(JsonField(cursor, "row"), "24");
  EXPECT_EQ(JsonField(cursor, "column"), "9");

  // Where the first mode set fails the scroll stays on the screen.
  const auto kept = Observe("last-row-cga", {"--adapter", "cga", "--start-screen", StartScreen(),
                                             "--start-cursor", "25,9", "--press", "1"});
  EXPECT_EQ(kept.result.exitCode, 1);
  const Screen end = kept.End();
  for (int row = 1; row <= 23; ++row) {
    // Row 1 now holds "row 02" and row 23 holds "row 24". The padding is decided on row + 1, so
    // row 9 expects "row 10" without an extra zero.
    EXPECT_EQ(end.Text(row),
              "row " + std::string(row + 1 < 10 ? "0" : "") + std::to_string(row + 1));
  }
  EXPECT_TRUE(end.Blank(24)) << "the line scrolled in";
  EXPECT_TRUE(end.Blank(25)) << "row 25 (\"row 25\" until then) blanked by the end of run";
}

TEST(RedirectedInput, OneBytePerPollAndTheEndOfInputEndsTheRun) {
  struct Case {
    std::string input;
    std::string out;
    Strings keys;  // bytes of each key event
    std::vector<int> modes;
    Strings captures;
  };
  // "ab\n" yields 61h alone: the first byte ends the loop, and the rest is never reported as a
  // key. Empty input is no failure: the exit code stays 0, but with no key event, no switch to
  // 640x350 and no final line end.
  for (const Case& c : {
           Case{"x",
                "\r\n",
                {"78"},
                {0x0D, 0x10, 0x03},
                {"001-03h.cells", "001-03h.txt", "002-0Dh.png", "003-10h.png", "004-end.cells",
                 "004-end.txt"}},
           Case{"ab\n",
                "\r\n",
                {"61"},
                {0x0D, 0x10, 0x03},
                {"001-03h.cells", "001-03h.txt", "002-0Dh.png", "003-10h.png", "004-end.cells",
                 "004-end.txt"}},
           // Ends inside the first poll, still in 320x200.
           Case{"",
                "",
                {},
                {0x0D},
                {"001-03h.cells", "001-03h.txt", "002-0Dh.png", "003-end.cells", "003-end.txt"}},
       }) {
    SCOPED_TRACE("input '" + c.input + "'");
    // No --press is given, because scheduled keys make standard input the console and the piped
    // bytes would not be what the run polls.
    const auto run = Observe("stdin", {"--start-screen", StartScreen()}, c.input);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.result.out, c.out);
    Strings keys;
    for (const auto& line : run.trace) {
      if (JsonField(line, "event") != "key") continue;
      keys.push_back(JsonField(line, "bytes"));
      EXPECT_EQ(JsonField(line, "polls"), "1") << "the loop ends after one step";
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(ModesSet(run), c.modes);
    EXPECT_EQ(run.captures, c.captures);
    EXPECT_EQ(JsonField(run.Event("exit"), "polls"), "1");
    // The input ended while 320x200 was up, so the end of the run has to set the text mode again,
    // and that clears the numbered start screen.
    if (c.input.empty()) {
      EXPECT_TRUE(run.End().AllBlank()) << "the start-up mode, cleared";
    }
  }
}

TEST(RedirectedOutput, TheFinalLineEndIsCrLfAndLeavesTheCursor) {
  const auto run = Observe("stdout", {"--start-cursor", "7,12", "--press", "1"});
  EXPECT_EQ(run.result.out, "\r\n");
  // The event carries the cursor's start position unchanged. On the console the same line end
  // would take it to row 8, column 1.
  const auto line = run.Event("line");
  EXPECT_EQ(JsonField(line, "row"), "7");
  EXPECT_EQ(JsonField(line, "column"), "12");
}

TEST(Keys, CtrlBreakIsDiscardedAndCtrlCEndsTheLoop) {
  struct Case {
    Strings presses;
    double at_s = 0;
    std::string bytes;
  };
  // A press without a key name is a space (20h). In the second case the break at 1 s must leave no
  // trace, so the loop ends at 2 s with the space; in the third, two breaks pass before Ctrl-C
  // ends it.
  for (const Case& c : {
           Case{{"1:ctrl-c"}, 1, "03"},
           Case{{"1:ctrl-break", "2"}, 2, "20"},
           Case{{"1:ctrl-break", "1.5:ctrl-break", "2:ctrl-c"}, 2, "03"},
       }) {
    SCOPED_TRACE(c.presses[0]);
    Strings args;
    for (const auto& press : c.presses)
      args.insert(args.end(), {"--press", press});
    const auto run = Observe("keys", args);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    Strings keys;
    for (const auto& line : run.trace) {
      if (JsonField(line, "event") == "key") keys.push_back(line);
    }
    // Exactly one key event also proves the discarding: a break that was traced as a key would
    // make it two. It must stop the test, as keys[0] is read next.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(JsonField(keys[0], "bytes"), c.bytes);
    const double t = std::stod(JsonField(keys[0], "t"));
    // The key has to be taken within a hundredth of a second of its schedule: for a press at 2 s,
    // from 2 up to but not including 2.01.
    EXPECT_GE(t, c.at_s);
    EXPECT_LT(t, c.at_s + 0.01);
  }
}

TEST(DosVersion, TooOldRefusesBeforeTheProgram) {
  struct Case {
    std::string version;
    int exitCode = 0;
    std::string out;
  };
  // The minor version counts in hundredths: 2.1 is 2.10 and passes, while 2.05 is below it.
  // Versions 1.x are refused with the same exit code but without a message.
  for (const Case& c : {
           Case{"2.0", 1, "Requires DOS 2.10 or later\r\n"},
           Case{"2.05", 1, "Requires DOS 2.10 or later\r\n"},
           Case{"1.25", 1, ""},
           Case{"1.0", 1, ""},
           Case{"2.1", 0, "\r\n"},
           Case{"3.30", 0, "\r\n"},
       }) {
    SCOPED_TRACE(c.version);
    const auto run = Observe("dos", {"--dos-version", c.version, "--start-screen", StartScreen(),
                                     "--start-cursor", "3,7", "--press", "1"});
    EXPECT_EQ(run.result.exitCode, c.exitCode) << run.result.err;
    EXPECT_EQ(run.result.out, c.out);
    if (c.exitCode == 0) continue;
    EXPECT_EQ(run.Events(), (Strings{"exit"})) << "the program never ran";
    const Screen end = run.End();
    // Row 25 is included: a refused run does not get the blanking of the last row that a failed
    // one does. The message went to the pipe, so row 4 keeps its text as well.
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(end.Text(row), "row " + std::string(row < 10 ? "0" : "") + std::to_string(row))
          << "the screen is untouched";
    }
  }
}

TEST(ErrorReport, WithOutputRedirectedThereIsNoWaitForAKey) {
  // Standard input is the console here (keys are scheduled), standard output is not.
  const auto run = Observe("no-wait", {"--adapter", "cga", "--press", "0.2", "--press", "1.5"});
  EXPECT_EQ(run.result.exitCode, 1);
  EXPECT_TRUE(IsReport(run.result.out)) << run.result.out;
  // The limit lies before the first key at 0.2 s, so neither key can have ended the run. With both
  // streams on the console the same keys would hold it until 1.5 s.
  EXPECT_LT(run.ExitTime_s(), 0.1);
}

}  // namespace
