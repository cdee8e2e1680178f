// A private X server (Xvfb) for the window's tests, and the few things they do on it with
// Xlib: find a window by name, read its pixels, ask it to close as a window manager would,
// make a window for mazewalk to draw into.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/palette.h"

namespace testing_support {

struct XPixels {
  int width = 0;
  int height = 0;
  std::vector<pc::Rgb> pixels;
  const pc::Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  friend bool operator==(const XPixels&, const XPixels&) = default;
};

class XServer {
 public:
  // Starts Xvfb with one screen of that size; started() says whether it came up.
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool started() const { return connection_ != nullptr; }
  const std::string& display() const { return display_; }

  // The top-level window of that name (WM_NAME), waiting for it to appear.
  std::optional<std::uint64_t> FindWindow(const std::string& name,
                                          std::chrono::milliseconds timeout);
  XPixels Grab(std::uint64_t window);
  std::pair<int, int> Size(std::uint64_t window);
  // The close button: a WM_DELETE_WINDOW message, as a window manager sends it.
  void Close(std::uint64_t window);
  // A mapped window of our own, black.
  std::uint64_t MakeWindow(int width, int height);
  // Runs xdotool against this server with these arguments; its exit status.
  int Xdotool(const std::vector<std::string>& args);

 private:
  pid_t pid_ = -1;
  std::string display_;
  void* connection_ = nullptr;  // Display*
};

// A process run in the background with extra environment variables; killed when dropped.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status (128 + signal when killed), or nullopt when it runs past the timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // What it wrote on standard error so far (after Wait: all of it).
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string errorsPath_;
};

}  // namespace testing_support
