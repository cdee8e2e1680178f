// A real terminal emulator (xterm, kitty, mlterm) in a private X server (Xvfb), for tests that look
// at what a person would see: screenshots of its window and keys pressed through XTEST.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace testing_support {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row
  std::uint32_t At(int x, int y) const {
    const auto i = static_cast<std::size_t>((y * width + x) * 3);
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

// xterm as it comes (cells, 24-bit colour), xterm as a VT340 (sixel), kitty, mlterm (sixel).
enum class TerminalKind { Xterm, XtermSixel, Kitty, Mlterm };

struct XTerminal {
  // Starts a private X server and, in it, the terminal at columns × rows cells with its
  // default font and the given background colour (text in a light grey), running `command`
  // through sh. `skip` gets the reason when something needed cannot be started (then nothing
  // else works).
  XTerminal(TerminalKind kind, int columns, int rows, const std::string& background,
            const std::string& command);
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  std::string skip;
  std::optional<XServer> server;
  pid_t terminal = -1;
  std::string window;  // the terminal's X window id, once it is mapped

  // The window as it is now; empty when it cannot be taken.
  RgbImage Screenshot() const;
  // Presses a key (an X keysym name such as "x") through XTEST with the pointer over the window.
  void PressKey(const std::string& key) const;
};

// Whether a program is on the PATH.
bool HaveProgram(const std::string& name);

}  // namespace testing_support
