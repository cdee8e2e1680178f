// The names of signals, for the trace and for messages.
#pragma once

#include <string>

namespace host {

// "TERM" for SIGTERM and so on, a string that is always there (a handler may use it);
// nullptr for a signal without a name.
const char* SignalAbbreviation(int signal);
// "SIGTERM" for SIGTERM and so on; "SIG" and the number for one without a name.
std::string SignalName(int signal);

}  // namespace host
