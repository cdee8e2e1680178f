// A signal's default action for a scope: to stop the process as a shell expects (a job
// control signal raised), or to let the kernel stop it while the terminal's modes are set
// from the background. Used by the run's signals and by the tty, below both.
#pragma once

#include <pthread.h>

#include <csignal>

namespace host {

// For its scope, the signal has its default action and is not blocked; both come back as
// they were at its end. IgnoredBefore and BlockedBefore: how the process had it before.
struct DefaultActionFor {
  explicit DefaultActionFor(int signal);
  ~DefaultActionFor();
  DefaultActionFor(const DefaultActionFor&) = delete;
  DefaultActionFor& operator=(const DefaultActionFor&) = delete;
  bool IgnoredBefore() const { return before_.sa_handler == SIG_IGN; }
  bool BlockedBefore() const { return sigismember(&maskBefore_, signal_) == 1; }

 private:
  int signal_;
  struct sigaction before_ {};
  sigset_t maskBefore_{};
};

inline DefaultActionFor::DefaultActionFor(int signal) : signal_(signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal_, &byDefault, &before_);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_);
  pthread_sigmask(SIG_UNBLOCK, &only, &maskBefore_);
}

inline DefaultActionFor::~DefaultActionFor() {
  pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
  sigaction(signal_, &before_, nullptr);
}

}  // namespace host
