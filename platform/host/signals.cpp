#include "platform/host/signals.h"

#include <pthread.h>
#include <string.h>

#include <array>
#include <cstddef>
#include <cstdio>

#include "platform/host/default_action.h"
#include "platform/host/outputs/outputs.h"
#include "platform/host/terminal/talk/tty.h"

namespace host {

volatile std::sig_atomic_t gSignalsPending = 0;

namespace {

constexpr std::array<int, 4> kEndSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::array<int, 3> kJobControlSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t gStopSignal = 0;  // the first request to end
volatile std::sig_atomic_t gStopTaken = 0;
volatile std::sig_atomic_t gSuspendSignal = 0;
volatile std::sig_atomic_t gContinued = 0;

// Every signal the run handles or ignores, and what was there before.
constexpr std::size_t kHandledCount = kEndSignals.size() + kJobControlSignals.size() + 2;
std::array<int, kHandledCount> gHandled{};
std::array<struct sigaction, kHandledCount> gPrevious{};
std::size_t gHandledCount = 0;
bool gInstalled = false;

extern "C" void OnEndSignal(int signalNumber) {
  if (gStopSignal != 0) {
    // Asked again while the run ends: end now, of the signal, with the terminal given back
    // and every output finished.
    terminal::RestoreTerminal();
    FinishOutputsNow(signalNumber);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    return;
  }
  gStopSignal = signalNumber;
  gSignalsPending = 1;
}

extern "C" void OnJobControlSignal(int signalNumber) {
  gSuspendSignal = signalNumber;
  gSignalsPending = 1;
}

extern "C" void OnContinue(int) {
  gContinued = 1;
  gSignalsPending = 1;
}

void Install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  gHandled[gHandledCount] = signalNumber;
  sigaction(signalNumber, &action, &gPrevious[gHandledCount]);
  ++gHandledCount;
}

}  // namespace

RunSignals::RunSignals() {
  if (gInstalled) return;
  gStopSignal = 0;
  gStopTaken = 0;
  gSuspendSignal = 0;
  gContinued = 0;
  gSignalsPending = 0;
  gHandledCount = 0;
  for (const int s : kEndSignals)
    Install(s, OnEndSignal, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGPIPE, SIG_IGN, 0);
  // Not restarted: the terminal's calls that raise them return at once (EINTR), where
  // restarting them would only raise them again. A stop that comes while the terminal is
  // being set up is taken at the first service call, with the terminal given back.
  for (const int s : kJobControlSignals)
    Install(s, OnJobControlSignal, 0);
  gInstalled = true;
}

RunSignals::~RunSignals() {
  if (!gInstalled) return;
  // The latest first, so that a signal installed twice gets its first action back.
  for (std::size_t i = gHandledCount; i-- > 0;) {
    sigaction(gHandled[i], &gPrevious[i], nullptr);
  }
  gHandledCount = 0;
  gInstalled = false;
}

PendingSignals TakePendingSignals() {
  // No handler runs while the flags are read and cleared.
  sigset_t all;
  sigfillset(&all);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &all, &old);
  PendingSignals pending;
  if (gStopSignal != 0 && gStopTaken == 0) {
    pending.stop = gStopSignal;
    gStopTaken = 1;
  }
  pending.suspend = gSuspendSignal;
  pending.continued = gContinued != 0;
  gSuspendSignal = 0;
  gContinued = 0;
  gSignalsPending = 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return pending;
}

void StopForJobControl(int signalNumber) {
  const DefaultActionFor stop(signalNumber);
  raise(signalNumber);  // returns once continued
}

void EndOfSignal(int signalNumber) {
  // Only a signal that came: the window's close button asks to end as SIGTERM, but no
  // signal was sent.
  if (gStopSignal != signalNumber) return;
  std::fflush(nullptr);
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
}

}  // namespace host
