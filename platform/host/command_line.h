// The command line read into the options (options.h), or the one line that says what is
// wrong with it.
#pragma once

#include <string>

#include "platform/host/options.h"

namespace host {

struct ParsedCommandLine {
  Options options{};
  bool help = false;
  bool version = false;
  std::string error;  // one line, empty when the command line is good
};

// Every option is checked, alone and with the others, and the start screen read; nothing
// is created or opened for writing. Never throws.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace host
