// The host's options: how the virtual PC is paced, shown, fed and watched, as the command
// line (command_line.h) sets them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/frame_budget.h"
#include "platform/host/pace.h"
#include "platform/pc/machine.h"

namespace host {

// Web: a page around the WebAssembly build (its --display web only).
enum class DisplayKind { None, Terminal, Window, Web };
// How the terminal draws pixels: Auto takes the best the terminal answers for (cells
// under tmux and screen); Cells draws in character cells.
enum class PixelProtocol { Auto, Kitty, Sixel, Iterm, Cells };
// How a picture is drawn in character cells where there are no pixel graphics; Ascii is a
// space and # in colour, for the simplest terminals.
enum class CellStyle { Auto, HalfBlock, Quadrant, Braille, Ascii };

struct ScheduledKey {
  std::int64_t at_ns = 0;  // emulated time
  std::uint16_t keyWord = 0;
};

// Where the run's outputs go (platform/host/outputs/); empty: none of that kind.
struct OutputPaths {
  std::string captureDir;
  std::string recordPath;
  std::string tracePath;
};

struct Options {
  // Unset: a screensaver's window, else the terminal attached, else a window where there is
  // a window system, else none (host.cpp).
  std::optional<DisplayKind> display;
  PixelProtocol pixelProtocol = PixelProtocol::Auto;
  CellStyle cells = CellStyle::Auto;
  bool fullscreen = false;                // the window display
  std::optional<std::uint64_t> windowId;  // an existing X window to draw into
  bool root = false;  // the window display draws on the root window, or a screensaver's
  ClockMode clock = ClockMode::Real;
  Speed speed{};
  int framesPerSecond = kDefaultFramesPerSecond;  // at most, in the terminal and the window
  std::vector<ScheduledKey> presses;              // in time order
  OutputPaths outputs;
  pc::MachineConfig machine{};
  bool startTimeGiven = false;
  // The speed calibration's count, and with it the seed, that the start time is set for
  // within its tick (--maze).
  std::optional<std::uint32_t> maze;
  // Not on the command line: with no display, keys from the terminal that is standard input
  // (the start time's probe reads none).
  bool consoleKeys = true;
};

}  // namespace host
