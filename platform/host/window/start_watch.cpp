#include "platform/host/window/start_watch.h"

#include <signal.h>
#include <unistd.h>

namespace host::window {

StartWatch::StartWatch(std::chrono::milliseconds bound, std::string line) : line_(std::move(line)) {
  // The run's signals stay the main thread's: the watch's thread blocks them all from its
  // first instruction.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  thread_ = std::thread([this, bound] { Watch(bound); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

StartWatch::~StartWatch() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  over_.notify_one();
  thread_.join();
}

void StartWatch::Watch(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (over_.wait_for(lock, bound, [this] { return done_; })) return;
  // The main thread is inside the window system's library: it is left where it is.
  const char* text = line_.data();
  std::size_t left = line_.size();
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0) break;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
  _exit(2);
}

}  // namespace host::window
