// The command line: any arguments give either a one-line error or options the machine can
// have, never a crash, a leak or a sanitizer report.
//
// The input is split on NUL bytes into the arguments after the program name. The parser
// reads the file a --start-screen value names; so that it can read nothing but what this
// target made, it runs in a directory of its own and inputs with a '/' in any argument are
// refused. That directory holds a text screen (t), raw cells (c), an empty file (e), a
// directory (d) and a FIFO with no writer (p), which must be refused without being opened.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/host/command_line.h"
#include "platform/host/cp437.h"
#include "platform/pc/display.h"

namespace {

constexpr std::size_t kMostArguments = 64;

void WriteFile(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A message must not move the terminal's cursor nor start a control sequence: UTF-8 with
// no control character (C0, DEL or C1).
bool IsOnePrintableLine(std::string_view message) {
  while (!message.empty()) {
    const host::Utf8Step step =
        host::DecodeUtf8({reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
    const char32_t c = step.codePoint;
    if (step.status != host::Utf8Status::Complete || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return false;
    }
    message.remove_prefix(step.length);
  }
  return true;
}

void CheckOptions(const host::Options& options) {
  fuzz::Check(
      host::IsMax(options.speed) || (*options.speed.factor >= 0.1 && *options.speed.factor <= 1000),
      "speed in range");
  fuzz::Check(!(host::IsMax(options.speed) && options.clock == host::ClockMode::Virtual),
              "no unlimited speed on the virtual clock");
  fuzz::Check(std::is_sorted(options.presses.begin(), options.presses.end(),
                             [](const host::ScheduledKey& a, const host::ScheduledKey& b) {
                               return a.at_ns < b.at_ns;
                             }),
              "presses in time order");
  for (const host::ScheduledKey& press : options.presses) {
    fuzz::Check(press.at_ns >= 0 && press.at_ns <= 86400'000'000'000, "press time in range");
  }
  const pc::MachineConfig& machine = options.machine;
  fuzz::Check(pc::CanShow(machine.adapter, machine.startMode, machine.startRows),
              "a start mode the adapter has");
  const pc::VideoMode mode = pc::DescribeMode(machine.startMode, machine.startRows);
  fuzz::Check(machine.startCursor.row >= 0 && machine.startCursor.row < mode.rows &&
                  machine.startCursor.column >= 0 && machine.startCursor.column < mode.columns,
              "start cursor on the screen");
  fuzz::Check(machine.startPage >= 0 && machine.startPage < pc::TextPages(machine.adapter, mode),
              "a start page the mode has");
  fuzz::Check(
      machine.startCells.empty() ||
          machine.startCells.size() == static_cast<std::size_t>(mode.rows * mode.columns * 2),
      "start cells fill the page");
  fuzz::Check(machine.startSeconds >= 0 && machine.startSeconds < 86400, "start time in a day");
  fuzz::Check(machine.dos.major >= 1 && machine.dos.major <= 9, "DOS version in range");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterWorkDirectory("mazewalk-fuzz-command-line");
  WriteFile("t", "A screen\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n");
  std::string cells;
  for (int i = 0; i < 80 * 25; ++i)
    cells += "\xDB\x1E";
  WriteFile("c", cells);
  WriteFile("e", "");
  std::filesystem::create_directory("d");
  fuzz::Check(mkfifo("p", 0600) == 0, "mkfifo");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"mazewalk"};
  arguments.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 0) arguments.pop_back();
  if (arguments.size() > kMostArguments) return -1;
  for (const std::string& argument : arguments) {
    if (argument.find('/') != std::string::npos) return -1;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  const host::ParsedCommandLine parsed =
      host::ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
  fuzz::Check(IsOnePrintableLine(parsed.error), "the error is one printable line");
  if (parsed.error.empty() && !parsed.help) CheckOptions(parsed.options);
  return 0;
}
