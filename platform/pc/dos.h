// What the virtual PC's DOS tells a program: its version and whether standard input and
// output are the console or redirected (settled once, when the program starts).
#pragma once

#include <cstdint>

namespace pc {

struct DosVersion {
  int major = 6;
  int minor = 22;
};

struct Dos {
  DosVersion version{};
  bool stdinIsConsole = true;
  bool stdoutIsConsole = true;
  bool stdoutAtLineStart = true;  // redirected output: the last byte written ended a line
};

}  // namespace pc
