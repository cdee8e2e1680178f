// The run's signals. A request from outside to end the run (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT) and a stop for job control (SIGTSTP, SIGTTIN, SIGTTOU) are flags that the
// handlers set and the host takes at its next service call, never more than the flag in the
// handler; SIGCONT is noted, for the screen to be drawn again; SIGPIPE is ignored, so that a
// write to a closed pipe fails (EPIPE) and the run ends in order. All of them are in place
// before the terminal is touched. A second request to end, while the first is being carried
// out, ends the process of it at once, with the terminal given back, the trace ended by its
// exit event and no capture left half-written. A run ended by a signal ends, once cleaned
// up, of that signal (EndOfSignal), so that its parent sees it.
#pragma once

#include <csignal>
#include <string>

namespace host {

// Set by every handler: one load tells the service call that there is something to take.
extern volatile std::sig_atomic_t gSignalsPending;

// The run's handlers, from construction to destruction; then the earlier ones again. A run
// started in the background still waits, stopped, for the terminal where it first takes it
// (terminal::TtySession does, as the system would with no handler for SIGTTOU).
struct RunSignals {
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;
};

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

// Ends the process of the signal with its default action, once the run is cleaned up: the
// parent sees a process killed by it (a shell's $? is 128 + N). Returns at once when the
// run was not sent that signal (a request to end from the frontend), and where its default
// action does not end the process.
void EndOfSignal(int signal);

}  // namespace host
