// The run's signals. A request from outside to end the run (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT) and a stop for job control (SIGTSTP, SIGTTIN, SIGTTOU) are flags that the
// handlers set and the host takes at its next service call, never more than the flag in the
// handler; SIGCONT is noted, for the screen to be drawn again; SIGPIPE is ignored, so that a
// write to a closed pipe fails (EPIPE) and the run ends in order. A second request to end,
// while the first is being carried out, gives the terminal back and ends the process of it.
#pragma once

#include <csignal>
#include <string>

namespace host {

// Set by every handler: one load tells the service call that there is something to take.
extern volatile std::sig_atomic_t gSignalsPending;

// The run's handlers, from construction to destruction; then the earlier ones again. Those
// for job control come with HandleJobControl.
struct RunSignals {
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;
};
// Once the terminal is the run's: until then a stop is the system's own, so that a run
// started in the background waits, stopped, for the terminal where it first asks for it.
void HandleJobControl(RunSignals& signals);

// What came since the last call: the signal that asked the run to end (given once), the
// one that asked it to stop for job control, and whether it went on after a stop.
struct PendingSignals {
  int stop = 0;
  int suspend = 0;
  bool continued = false;
};
PendingSignals TakePendingSignals();

// Stops the process as the signal's default action does (SIGTSTP, SIGTTIN or SIGTTOU; the
// system ignores it in a process group that no shell controls) and returns once it goes on.
void StopForJobControl(int signal);

// "SIGTERM" for SIGTERM and so on; "SIG" and the number for one without a name.
std::string SignalName(int signal);

}  // namespace host
