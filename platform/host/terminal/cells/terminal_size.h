// The size of the user's terminal window in character cells.
#pragma once

namespace host::terminal {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace host::terminal
