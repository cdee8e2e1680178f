// A private X server (Xvfb) for the tests that put windows on a screen: the window frontend's
// and those of real terminal emulators. It takes a free display of its own and is stopped
// when dropped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class XServer {
 public:
  // Starts Xvfb with one 24-bit screen of that size; Started() says whether it came up.
  XServer(int width_px, int height_px);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Started() const { return !display_.empty(); }
  // ":N", as DISPLAY names it; empty when the server did not start.
  const std::string& DisplayName() const { return display_; }
  // "DISPLAY=:N", for a child's environment.
  std::string DisplayEntry() const { return "DISPLAY=" + display_; }
  // Runs xdotool against this server with these arguments; its exit status.
  int Xdotool(const std::vector<std::string>& args) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
