// A bound on a start that the window system can hold up for ever: SDL waits in loops of its
// own for the server to answer (a compositor that is stopped, or one that never lets the
// window be shown), and nothing can be done from the waiting thread. Past the bound, the
// process ends with the watch's line on standard error and exit status 2, as a display that
// cannot be had does; nothing of the run (trace, captures) has been made by then.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace host::window {

class StartWatch {
 public:
  // Watches from now for `bound`; `line` is written as it is, its line end included.
  StartWatch(std::chrono::milliseconds bound, std::string line);
  // The start is over, whichever way: the watch ends.
  ~StartWatch();
  StartWatch(const StartWatch&) = delete;
  StartWatch& operator=(const StartWatch&) = delete;

 private:
  void Watch(std::chrono::milliseconds bound);

  std::mutex mutex_;
  std::condition_variable over_;
  bool done_ = false;
  std::string line_;
  std::thread thread_;
};

}  // namespace host::window
