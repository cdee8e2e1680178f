// Xlib on the window tests' private X server (tests/support/x_server.h), for the few things
// they do there: find a window by name, read its pixels, ask it to close as a window manager
// would, make a window for mazewalk to draw into.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/palette.h"
#include "tests/support/x_server.h"

namespace testing_support {

struct XPixels {
  int width = 0;
  int height = 0;
  std::vector<pc::Rgb> pixels;
  const pc::Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  friend bool operator==(const XPixels&, const XPixels&) = default;
};

class XConnection {
 public:
  // Connects to the server; Connected() says whether that worked.
  explicit XConnection(const XServer& server);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool Connected() const { return display_ != nullptr; }

  // The top-level window of that name (WM_NAME), waiting for it to appear.
  std::optional<std::uint64_t> FindWindow(const std::string& name,
                                          std::chrono::milliseconds timeout);
  XPixels Grab(std::uint64_t window);
  std::pair<int, int> Size(std::uint64_t window);
  // The close button: a WM_DELETE_WINDOW message, as a window manager sends it.
  void Close(std::uint64_t window);
  // A mapped window of our own, of that background (black unless told).
  std::uint64_t MakeWindow(int width, int height, pc::Rgb background = {});
  void Resize(std::uint64_t window, int width, int height);
  // The whole window cleared to its background, and an Expose for it sent to every client
  // that asked for one: what an uncovered window goes through.
  void ClearAndExpose(std::uint64_t window);
  void Destroy(std::uint64_t window);
  // The window's _NET_WM_ICON: the width, the height, then a pixel (0xAARRGGBB) a value.
  std::vector<std::uint32_t> Icon(std::uint64_t window);
  std::uint64_t Root();
  // Makes the window a virtual root, as some window managers do: its __SWM_VROOT names it.
  void MakeVirtualRoot(std::uint64_t window);

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace testing_support
