// Every signal held back for a scope (a handler that comes runs after it), for state that a
// signal handler reads and that must change all at once. Below the run's signals and the
// outputs alike: the handlers read what the outputs change under it.
#pragma once

#include <pthread.h>

#include <csignal>

namespace host {

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace host
