// A private Wayland compositor for the window tests: sway on its headless backend, drawn
// by pixman, with no XWayland, so that a window shown there went by SDL's Wayland driver.
// sway refuses to run as root: run as root, it and every client run as nobody. Its folder
// (its runtime directory, its config, a copy of the binary, the clients' outputs) is that
// user's. Stopped, and its folder removed,
// when dropped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/x_connection.h"

namespace testing_support {

// Where a window is on the compositor's screen: its contents, without decorations.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class WaylandCompositor {
 public:
  // sway with one output of that size; Started() says whether it came up, Missing() why not.
  WaylandCompositor(int width_px, int height_px);
  ~WaylandCompositor();
  WaylandCompositor(const WaylandCompositor&) = delete;
  WaylandCompositor& operator=(const WaylandCompositor&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string& Missing() const { return missing_; }
  const std::filesystem::path& Folder() const { return dir_; }
  // The tested binary's copy in the folder, which the compositor's user can run.
  std::filesystem::path Binary() const { return dir_ / "mazewalk"; }
  // A new folder in the folder that the compositor's user can write to.
  std::filesystem::path MakeFolder(const std::string& name) const;

  // The command run as the compositor's user, in the environment a client of it has (and no
  // DISPLAY), with these variables ("NAME=value") added.
  std::vector<std::string> AsClient(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& environment = {}) const;
  // swaymsg with these arguments: its exit status; its output in `out` if given.
  int Swaymsg(const std::vector<std::string>& args, std::string* out = nullptr) const;
  // wtype with these arguments, on a virtual keyboard of its own: its exit status.
  int Wtype(const std::vector<std::string>& args) const;
  // Where the window of that app id shows its contents, when it is on the screen.
  std::optional<ScreenRect> WindowRect(const std::string& appId) const;
  // Whether the window of that app id has the keyboard's focus.
  bool Focused(const std::string& appId) const;
  // The screen's pixels in that rectangle (grim); empty when it cannot be taken.
  XPixels Screenshot(const ScreenRect& rect) const;

 private:
  pid_t pid_ = -1;
  std::string missing_;
  std::filesystem::path dir_;
  std::string display_;  // WAYLAND_DISPLAY
  std::string ipc_;      // SWAYSOCK
  std::vector<std::string> asUser_;
};

}  // namespace testing_support
