// Bad input and failing outputs through the binary: each ends in time with its exit code
// and one line on standard error, and leaves alone what it must.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/run_mazewalk.h"

namespace {

using namespace testing_support;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs the mazewalk binary once for each row of a table of bad arguments, unusable paths and
// closed or failing streams, and checks what is left behind. A Case carries the arguments, the
// process setup and the expected exit code, streams and files; its setters chain, so a row names
// only what differs from the defaults. One temporary directory serves the whole table, so before
// each run the loop deletes the capture directory and the trace and rewrites the files that must
// survive. Then it runs the command and compares exit code, standard error, standard output and
// files, in that order.
constexpr unsigned kTimeLimit_s = 20;  // a run that waits on its input is killed then
// Compared with the whole file after the run, so a trace opened for writing shows up whether it
// was truncated, appended to or replaced.
constexpr char kKept[] = "an earlier run's trace\n";

// Setups for the rows start from this one. Case::Setup replaces the whole RunSetup, so one built
// from scratch would lose the time limit, and a run that hangs would no longer be cut off by it.
RunSetup InTime() {
  RunSetup setup;
  setup.timeLimit_s = kTimeLimit_s;
  return setup;
}

// A row: the command and its setup, then what must come of it.
struct Case {
  // Shown through SCOPED_TRACE with each failure, which is how a failed check is matched to its
  // row.
  std::string what;
  Strings args;
  RunSetup setup = InTime();
  // The exit code of a refused run, which most rows expect. Rows whose outputs fail during the run
  // set 1, and those that end normally despite an odd standard stream set 0.
  int exitCode = 2;
  std::string err;          // the line on standard error without "mazewalk: " and its line end;
                            // empty: nothing at all
  bool errIsStart = false;  // the line only starts with err (its reason is the system's)
  // Compared even when left empty, so a refused run must print nothing on standard output.
  std::string out;          // all of standard output
  Strings absent;           // paths that must not exist afterwards
  Strings kept;             // files holding kKept before the run that must still hold it
  Strings present;          // files the run must have written (a trace: whole)

  // Takes its strings by value and moves them in. Everything else keeps its default until a setter
  // changes it.
  Case(std::string what_, Strings args_) : what(std::move(what_)), args(std::move(args_)) {}
  // Each setter assigns and then, through the comma operator, returns the same Case, so calls
  // chain on the temporary in the table. The chain yields an lvalue, so the finished row is copied
  // into the list and doesn't refer to the temporary.
  Case& Setup(const RunSetup& value) { return setup = value, *this; }
  Case& Exit(int value) { return exitCode = value, *this; }
  Case& Err(std::string value) { return err = std::move(value), *this; }
  // Sets the flag and hands the text to Err, so the result is the same Case with a prefix match
  // instead of an exact one.
  Case& ErrStart(std::string value) { return errIsStart = true, Err(std::move(value)); }
  Case& Out(std::string value) { return out = std::move(value), *this; }
  Case& Absent(Strings value) { return absent = std::move(value), *this; }
  Case& Kept(Strings value) { return kept = std::move(value), *this; }
  Case& Present(Strings value) { return present = std::move(value), *this; }
};

// Puts the options for no display and the virtual clock ahead of the row's own: {"--maze", "-1"}
// becomes --display none --clock virtual --maze -1. Rows about another display or about full speed
// spell out their whole command instead.
Strings Virtual(Strings more) {
  Strings args{"--display", "none", "--clock", "virtual"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(BadInput, EndsInTimeWithOneLineAndLeavesAloneWhatItMust) {
  const fs::path dir = TempDir("bad-input");
  const std::string d = dir.string();
  const std::string fifo = d + "/fifo";
  // Opening a FIFO normally blocks until the other end is opened, and nothing here opens it. A run
  // that tried to read it as a start screen would therefore hang until the time limit.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = d + "/big.txt";  // 3 GiB, sparse
  {
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extends the empty file to 3 * 2^30 = 3,221,225,472 bytes without writing data. The off_t
    // operand matters: 3 << 30 in a 32-bit int would overflow.
    ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
    close(fd);
  }
  const std::string file = d + "/a-file";
  // The temporary stream closes at the end of the statement, so the byte is in the file before the
  // first run. A regular file at this path makes creating a directory at it or below it fail with
  // "Not a directory".
  std::ofstream(file) << "x";
  const std::string kept = d + "/kept.jsonl";
  // Only named here, never created by the test, so if it exists after a run, that run made it.
  const std::string cap = d + "/cap";
  const std::string trace = d + "/trace.jsonl";
  // A refused run opens no output: the capture directory is not made, the trace is not
  // truncated.
  const Strings outputs{"--capture", cap, "--trace", kept};

  // With descriptor 1 closed, the next file opened could be given that number, and program output
  // would then land in the trace. The row using this setup checks that the trace still holds
  // nothing but events.
  RunSetup outputClosed = InTime();
  outputClosed.closeOutput = true;
  RunSetup inputDirectory = InTime();
  // A directory can be opened for reading, but reading from it fails. The row expects this to
  // count as the end of input: exit code 0, with one line on standard error.
  inputDirectory.inputFrom = dir;
  RunSetup inputClosed = InTime();
  inputClosed.closeInput = true;

  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // \x9B2 would be read as a single escape too large for a char. The first two bytes are the UTF-8
  // form of U+009B, and FF occurs in no UTF-8 text.
  const std::string c1AndNotUtf8 = std::string("\xC2\x9B") + "2J\xFF";  // CSI 2 J, a stray byte
  // Takes args by value, so the row's list is extended as a copy and the shared outputs list can
  // be appended to several rows unchanged.
  const auto with = [](Strings args, const Strings& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  for (const Case& c : {
           // The command line.
           Case("a FIFO as the start screen is not opened",
                with(Virtual({"--start-screen", fifo}), outputs))
               .Err("--start-screen: '" + fifo + "' is not a regular file")
               .Absent({cap})
               .Kept({kept}),
           Case("a 3 GiB start screen is not read", with(Virtual({"--start-screen", big}), outputs))
               .Err("--start-screen: '" + big +
                    "' is larger than any start screen (at most 65536 bytes)")
               .Absent({cap})
               .Kept({kept}),
           Case("a device as the start screen", Virtual({"--start-screen", "/dev/zero"}))
               .Err("--start-screen: '/dev/zero' is not a regular file"),
           Case("a directory as the start screen", Virtual({"--start-screen", d}))
               .Err("--start-screen: '" + d + "' is not a regular file"),
           Case("a value with a line feed and an escape is quoted",
                Virtual({"--adapter", "vga\n\x1b[2J"}))
               .Err("--adapter: expected vga, ega, ega200, mcga, cga, hercules or mda, got "
                    "'vga\\n\\x1b[2J'"),
           Case("an unknown option with control bytes is quoted", Virtual({"--\x1b]0;x\x07"}))
               .Err("unknown option '--\\x1b]0;x\\x07' (see --help)"),
           Case("a C1 control and a byte that is not UTF-8", Virtual({"--pixels", c1AndNotUtf8}))
               .Err("--pixels: expected auto, kitty, sixel, iterm or cells, got "
                    "'\\xc2\\x9b2J\\xff'"),
           Case("a signed minor DOS version", Virtual({"--dos-version", "2.-0"}))
               .Err("--dos-version: expected X.Y such as 6.22 or 2.1, got '2.-0'"),
           Case("a signed time of a press", Virtual({"--press", "-0"}))
               .Err("--press: expected SECONDS[:KEY] with SECONDS from 0 to 86400, got '-0'"),
           Case("signed seconds of the start time", Virtual({"--start-time", "12:00:-0"}))
               .Err("--start-time: expected HH:MM:SS[.FFF], got '12:00:-0'"),
           Case("a signed page", Virtual({"--start-page", "+1"}))
               .Err("--start-page: expected a page from 0 to 7, got '+1'"),
           Case("an empty value", Virtual({"--speed="}))
               .Err("--speed: expected a number from 0.1 to 1000 or 'max', got ''"),
           Case("an empty file name", Virtual({"--trace", ""})).Err("--trace: needs a file name"),
           Case("a value missing at the end", Virtual({"--capture"}))
               .Err("--capture: needs a value"),
           Case("a value for a flag", Virtual({"--fullscreen=yes"}))
               .Err("--fullscreen: takes no value"),
           Case("an argument after --", Virtual({"--", "--help"}))
               .Err("unexpected argument '--help' after -- (mazewalk takes no arguments)"),
           Case("an unknown option", Virtual({"--colour"}))
               .Err("unknown option '--colour' (see --help)"),
           // The range of --maze is the speed's, whatever comes first.
           Case("a maze beyond what one tick counts", Virtual({"--maze", "3231"}))
               .Err("--maze: expected a whole number from 0 to 3230 at this --speed, got '3231'"),
           Case("a negative maze", Virtual({"--maze", "-1"}))
               .Err("--maze: expected a whole number from 0 to 3230 at this --speed, got '-1'"),
           Case("a maze by a signed number", Virtual({"--maze", "-0"}))
               .Err("--maze: expected a whole number from 0 to 3230 at this --speed, got '-0'"),
           Case("a maze past 32 bits", Virtual({"--maze", "99999999999"}))
               .Err("--maze: expected a whole number from 0 to 3230 at this --speed, got "
                    "'99999999999'"),
           Case("a maze that is no number, the speed after it",
                Virtual({"--maze", "7x", "--speed", "10"}))
               .Err("--maze: expected a whole number from 0 to 32308 at this --speed, got '7x'"),
           Case("a maze at full speed", {"--display", "none", "--speed", "max", "--maze", "1"})
               .Err("--maze: needs a --speed other than max, where the count is this machine's"),
           // The start: every output is looked at before any is made.
           Case("the terminal display without a terminal",
                with({"--display", "terminal", "--clock", "virtual", "--press", "1"}, outputs))
               .ErrStart("--display terminal: ")
               .Absent({cap})
               .Kept({kept}),
           // Refused either way: no window system here, or a build without windows.
           Case("the window display where it cannot open",
                with({"--display", "window", "--clock", "virtual", "--press", "1"}, outputs))
               .ErrStart("--display window: ")
               .Absent({cap})
               .Kept({kept}),
           Case("captures under a file",
                Virtual({"--press", "1", "--capture", file + "/x", "--trace", kept}))
               .Err("--capture: cannot make the directory '" + file + "/x': Not a directory")
               .Kept({kept}),
           Case("captures into a file",
                Virtual({"--press", "1", "--capture", file, "--trace", kept}))
               .Err("--capture: cannot make the directory '" + file + "': Not a directory")
               .Kept({kept}),
           Case("a trace in a missing directory",
                Virtual({"--press", "1", "--capture", cap, "--trace", d + "/no/t.jsonl"}))
               .Err("--trace: cannot write '" + d + "/no/t.jsonl': No such file or directory")
               .Absent({cap, d + "/no"}),
           Case("a trace that is a directory",
                Virtual({"--press", "1", "--capture", cap, "--trace", d}))
               .Err("--trace: cannot write '" + d + "': Is a directory")
               .Absent({cap}),
           // A trace that a capture would replace, however it is spelt.
           Case("a trace named as a capture in the capture directory",
                Virtual({"--press", "1", "--capture", cap, "--trace", cap + "/002-0Dh.png"}))
               .Err("--trace: '" + cap + "/002-0Dh.png' is where a capture of --capture '" + cap +
                    "' would be written")
               .Absent({cap}),
           Case("a trace named as a capture's temporary file, the directory spelt otherwise",
                Virtual({"--press", "1", "--capture", d + "/", "--trace",
                         d + "/./004-end.txt.partial"}))
               .Err("--trace: '" + d +
                    "/./004-end.txt.partial' is where a capture of "
                    "--capture '" +
                    d + "/' would be written")
               .Kept({d + "/004-end.txt.partial"}),
           Case("a trace into a FIFO nobody reads",
                Virtual({"--press", "1", "--capture", cap, "--trace", fifo}))
               .Err("--trace: cannot write '" + fifo + "': No such device or address")
               .Absent({cap}),
           // Outputs that fail during the run: the run ends, then the failure is reported.
           Case("a trace on a full disk",
                Virtual({"--press", "1", "--capture", cap, "--trace", "/dev/full"}))
               .Exit(1)
               .Err("--trace: cannot write '/dev/full': No space left on device")
               .Out("\r\n")
               .Present({cap + "/001-03h.cells", cap + "/002-0Dh.png", cap + "/004-end.txt"}),
           Case("captures where no file can be made",
                Virtual({"--press", "1", "--capture", "/proc/self", "--trace", trace}))
               .Exit(1)
               .ErrStart("--capture: cannot write '/proc/self/001-03h.cells': ")
               .Out("\r\n")
               .Present({trace}),
           // The standard streams.
           Case("standard output closed: the trace does not take its place",
                Virtual({"--press", "1", "--trace", trace}))
               .Setup(outputClosed)
               .Exit(0)
               .Present({trace}),
           Case("standard input a directory", Virtual({}))
               .Setup(inputDirectory)
               .Exit(0)
               .Err("cannot read standard input, taken as its end: Is a directory"),
           Case("standard input closed", Virtual({"--trace", trace}))
               .Setup(inputClosed)
               .Exit(0)
               .Present({trace}),
       }) {
    SCOPED_TRACE(c.what);
    // Without this, a directory left by an earlier row would fail a later Absent check, or its old
    // captures would satisfy a Present one. The same goes for the trace below. Neither call minds
    // a missing path.
    fs::remove_all(cap);
    fs::remove(trace);
    for (const auto& path : c.kept)
      std::ofstream(path) << kKept;
    const RunResult result = RunMazewalk(c.args, c.setup);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      // The first line feed must be the last character, so a value echoed with a raw line feed
      // fails here. With empty output both sides wrap to the same largest value and match; the
      // comparison with the expected line then fails instead.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
      const std::string line = "mazewalk: " + c.err;
      if (c.errIsStart) {
        EXPECT_TRUE(result.err.starts_with(line)) << result.err;
      } else {
        EXPECT_EQ(result.err, line + "\n");
      }
    }
    EXPECT_EQ(result.out, c.out);
    for (const auto& path : c.absent)
      EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : c.kept)
      EXPECT_EQ(ReadFile(path), kKept) << path;
    for (const auto& path : c.present) {
      // An assertion rather than an expectation, because file_size throws for a missing path. Its
      // failure ends the whole test, so later rows don't run.
      ASSERT_TRUE(fs::exists(path)) << path;
      EXPECT_GT(fs::file_size(path), 0u) << path;
      // Captures need only exist and not be empty; the checks below are for traces.
      if (!path.ends_with(".jsonl")) continue;
      // A trace holds events and nothing else, up to the end of the run.
      const auto lines = ReadLines(path);
      for (const auto& line : lines)
        EXPECT_TRUE(line.starts_with("{\"t\":") && line.ends_with("}")) << line;
      // The last event shows that the trace was written to its end, also in the row where the
      // captures fail and the exit code is 1.
      EXPECT_EQ(JsonField(lines.back(), "event"), "exit");
    }
  }
}

}  // namespace
