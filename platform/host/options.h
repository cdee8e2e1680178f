// The host's command line: how the virtual PC is paced, shown, fed and watched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace host {

enum class DisplayKind { None, Terminal };
enum class ClockMode { Real, Virtual };
// How a terminal without pixel graphics draws graphics modes in character cells.
enum class CellStyle { Auto, HalfBlock, Quadrant, Braille, Ascii };

struct ScheduledKey {
  std::int64_t at_ns = 0;  // emulated time
  std::uint16_t keyWord = 0;
};

struct Options {
  std::optional<DisplayKind> display;  // unset: terminal when one is attached, else none
  ClockMode clock = ClockMode::Real;
  double speed = 1.0;
  bool unlimitedSpeed = false;
  std::vector<ScheduledKey> presses;  // in time order
  std::string captureDir;
  std::string tracePath;
  pc::MachineConfig machine{};
  bool startTimeGiven = false;
  CellStyle cells = CellStyle::Auto;
};

struct ParsedCommandLine {
  Options options{};
  bool help = false;
  std::string error;  // one line, empty when the command line is good
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);
std::string HelpText();

}  // namespace host
