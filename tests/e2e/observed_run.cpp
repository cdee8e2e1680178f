/*
 * Runs the binary with a capture directory and a trace, then turns what it left there into an
 * ObservedRun. Observe starts it through RunMazewalk and ObserveOnTerminal through RunOnTerminal;
 * both add the same leading arguments and end in ReadBack. The trace lines are loaded once, and
 * the event queries search that copy. End reads its capture from the directory when called, so the
 * directory has to outlast the ObservedRun's use.
 */
#include "tests/e2e/observed_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <stdexcept>

#include "tests/support/spawn.h"

namespace testing_support {
namespace {

// The trace goes into the capture directory itself, which is why ReadBack has to leave it out by
// name.
std::vector<std::string> WithObservers(const std::filesystem::path& dir,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> all{
      "--display", "none",       "--clock", "virtual",
      "--capture", dir.string(), "--trace", (dir / "trace.jsonl").string()};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

ObservedRun ReadBack(RunResult result, const std::filesystem::path& dir) {
  ObservedRun run;
  run.result = std::move(result);
  run.dir = dir;
  for (const auto& file : ListDir(dir)) {
    if (file != "trace.jsonl") run.captures.push_back(file.string());
  }
  run.trace = ReadLines(dir / "trace.jsonl");
  return run;
}

// Reads a descriptor until its end (or, for a pseudo-terminal's master, until the other
// side is closed everywhere).
void Drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const auto n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // An error ends the loop just as end of file does: on Linux a master whose other side is
      // closed fails with EIO instead of returning 0.
      return;
    }
  }
}

RunResult RunOnTerminal(const std::vector<std::string>& args, TerminalInput input) {
  termios raw{};
  // Without raw mode the terminal would turn each "\n" written into "\r\n", and result.out would
  // differ from the bytes the run wrote.
  cfmakeraw(&raw);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
  int err[2];
  int in[2];
  if (pipe(err) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv{BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argvPointers;
  // Pointers are taken once argv is complete, since a growing vector moves its strings and would
  // leave them dangling.
  for (std::string& arg : argv)
    argvPointers.push_back(arg.data());
  argvPointers.push_back(nullptr);
  // A session of its own with the pseudo-terminal as its controlling terminal, as a shell
  // gives it: /dev/tty is this terminal, never the tester's.
  const pid_t pid = StartChild([&] {
    // Only a session leader can take a controlling terminal, so this precedes TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(input == TerminalInput::Terminal ? slave : in[0], STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // Comes after the dup2 calls, whose sources it closes. A copy of in[1] kept here would stop
    // the child's piped input from ever ending.
    close_range(3, UINT_MAX, 0);
    execv(argvPointers[0], argvPointers.data());
  });
  // The parent's copies must go before draining, or neither Drain would see an end. Closing in[1]
  // unwritten is what makes the input pipe empty.
  for (const int fd : {slave, err[1], in[0], in[1]})
    close(fd);
  RunResult result;
  // Standard error is small (one report at most); read the terminal first, then it.
  Drain(master, result.out);
  Drain(err[0], result.err);
  close(master);
  close(err[0]);
  // Waiting comes after draining, as a child blocked on a full terminal buffer would never exit.
  result.exitCode = WaitForExit(pid);
  return result;
}

}  // namespace

std::string Screen::Text(int row) const {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    // Rows count from 1, columns from 0, two bytes a cell: row 2, column 3 of 80 is at (80 + 3) *
    // 2 = 166.
    text += static_cast<char>(cells[static_cast<std::size_t>(((row - 1) * columns + column) * 2)]);
  }
  // For a row of spaces npos + 1 wraps to 0, giving an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool Screen::Blank(int row) const {
  for (int column = 0; column < columns; ++column) {
    const auto at = static_cast<std::size_t>(((row - 1) * columns + column) * 2);
    if (cells[at] != ' ' || cells[at + 1] != 0x07) return false;
  }
  return true;
}

// True for a screen without cells, as Rows() is then 0.
bool Screen::AllBlank() const {
  for (int row = 1; row <= Rows(); ++row) {
    if (!Blank(row)) return false;
  }
  return true;
}

Screen ReadScreen(const std::filesystem::path& cellsFile, int columns) {
  const std::string bytes = ReadFile(cellsFile);
  return {columns, {bytes.begin(), bytes.end()}};
}

std::vector<std::string> ObservedRun::Events() const {
  std::vector<std::string> events;
  for (const auto& line : trace)
    events.push_back(JsonField(line, "event"));
  return events;
}

std::string ObservedRun::Event(const std::string& event) const {
  for (const auto& line : trace) {
    if (JsonField(line, "event") == event) return line;
  }
  // Not fatal: the test goes on with an empty line.
  ADD_FAILURE() << "no " << event << " event in the trace";
  return {};
}

bool ObservedRun::Has(const std::string& event) const {
  for (const auto& line : trace) {
    if (JsonField(line, "event") == event) return true;
  }
  return false;
}

double ObservedRun::ExitTime_s() const {
  const std::string line = Event("exit");
  // The -1 keeps std::stod from throwing on an empty string when there is no exit event.
  return line.empty() ? -1 : std::stod(JsonField(line, "t"));
}

Screen ObservedRun::End(int columns) const {
  for (const auto& name : captures) {
    if (name.ends_with("-end.cells")) return ReadScreen(dir / name, columns);
  }
  ADD_FAILURE() << "no end capture";
  return {columns, {}};
}

ObservedRun Observe(const std::string& name, const std::vector<std::string>& args,
                    const std::string& input) {
  const auto dir = TempDir(name);
  return ReadBack(RunMazewalk(WithObservers(dir, args), input), dir);
}

ObservedRun ObserveOnTerminal(const std::string& name, const std::vector<std::string>& args,
                              TerminalInput input) {
  const auto dir = TempDir(name);
  return ReadBack(RunOnTerminal(WithObservers(dir, args), input), dir);
}

bool IsIllegalFunctionCallReport(std::string_view line) {
  constexpr std::string_view kText = "Illegal function call in module MAZEWALK at address ";
  if (!line.starts_with(kText)) return false;
  line.remove_prefix(kText.size());
  // The length is checked first, so line[4] exists. "01AF:0B2C" passes, "01af:0b2c" does not.
  if (line.size() != 9 || line[4] != ':') return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (i != 4 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::filesystem::path NumberedScreenFile(const std::filesystem::path& dir) {
  const auto path = dir / "numbered-screen.txt";
  std::ofstream file(path, std::ios::binary);
  for (int row = 1; row <= 25; ++row) {
    file << "row " << (row < 10 ? "0" : "") << row << "\n";
  }
  // The stream is closed on return, so the file is complete before a run opens it.
  return path;
}

}  // namespace testing_support
