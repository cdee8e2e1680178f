// A whole run of the binary under the virtual clock with its captures and trace read back,
// the text screens it captured, and runs on a pseudo-terminal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_mazewalk.h"

namespace testing_support {

// A text page as its capture holds it: character/attribute pairs, row by row.
struct Screen {
  int columns = 80;
  std::vector<std::uint8_t> cells;

  int Rows() const { return static_cast<int>(cells.size()) / (2 * columns); }
  // Row 1..Rows(): its characters, trailing spaces dropped.
  std::string Text(int row) const;
  // Every cell of the row a space with attribute 07h.
  bool Blank(int row) const;
  bool AllBlank() const;
};
Screen ReadScreen(const std::filesystem::path& cellsFile, int columns);

struct ObservedRun {
  RunResult result;
  std::filesystem::path dir;
  std::vector<std::string> captures;  // file names in the capture directory, trace left out
  std::vector<std::string> trace;     // the trace's lines

  std::vector<std::string> Events() const;
  // The first trace line of that event; fails the test when there is none.
  std::string Event(const std::string& event) const;
  bool Has(const std::string& event) const;
  double ExitTime_s() const;
  Screen End(int columns = 80) const;
};

// Runs the binary with --display none --clock virtual, captures and a trace in a fresh
// directory named for the run, then the given arguments. Standard output and error are
// pipes; standard input a pipe with the given bytes.
ObservedRun Observe(const std::string& name, const std::vector<std::string>& args,
                    const std::string& input = {});

// Writes a start screen of 25 lines "row 01".."row 25" and returns its path.
std::filesystem::path NumberedScreenFile(const std::filesystem::path& dir);

// Whether text is the error report's line for Illegal function call (no line end):
// "Illegal function call in module MAZEWALK at address " and two groups of four
// upper-case hexadecimal digits joined by ':'.
bool IsIllegalFunctionCallReport(std::string_view line);

// How the binary's standard input is set up for a run on a pseudo-terminal.
enum class TerminalInput { Terminal, EmptyPipe };

// Like Observe, with standard output (and standard input, unless it is an empty pipe) on
// a pseudo-terminal in raw mode, so both count as the console. result.out holds what the
// terminal received.
ObservedRun ObserveOnTerminal(const std::string& name, const std::vector<std::string>& args,
                              TerminalInput input);

}  // namespace testing_support
