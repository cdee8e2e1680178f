// A pseudo-terminal standing in for the user's: the code under test opens the slave side
// by its path, the test plays the terminal on the master side.
#pragma once

#include <termios.h>

#include <string>

namespace testing_support {

struct PseudoTerminal {
  int master = -1;  // non-blocking
  int slave = -1;   // held open, so the pty lives on and its termios can be inspected
  std::string slavePath;
  termios cooked{};  // the slave's settings as it was opened

  PseudoTerminal();  // check open() before use
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  bool open() const { return master >= 0 && slave >= 0; }
  // What the other side wrote, read until the line has been quiet for quiet_ms.
  std::string Drain(int quiet_ms) const;
};

}  // namespace testing_support
