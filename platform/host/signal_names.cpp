#include "platform/host/signal_names.h"

#include <string.h>

#include <csignal>

namespace host {

const char* SignalAbbreviation(int signalNumber) {
#ifdef __GLIBC__
  return sigabbrev_np(signalNumber);
#else
  // Other C libraries have no table of the names: the signals a run can end by.
  switch (signalNumber) {
    case SIGHUP:
      return "HUP";
    case SIGINT:
      return "INT";
    case SIGQUIT:
      return "QUIT";
    case SIGTERM:
      return "TERM";
    default:
      return nullptr;
  }
#endif
}

std::string SignalName(int signalNumber) {
  if (const char* name = SignalAbbreviation(signalNumber)) return std::string("SIG") + name;
  return "SIG" + std::to_string(signalNumber);
}

}  // namespace host
