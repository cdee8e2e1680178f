#include "tests/window/wayland_compositor.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/support/spawn.h"
#include "tests/terminal/tmux_pane.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program's path, found on the PATH; empty when it is not there.
std::string Which(const std::string& program) {
  int status = -1;
  std::string path = RunCommand({"sh", "-c", "command -v " + program}, &status);
  while (!path.empty() && path.back() == '\n')
    path.pop_back();
  return status == 0 ? path : std::string();
}

// The number after "name": in the JSON text from `from` on; -1 when there is none.
int NumberAfter(const std::string& text, std::size_t from, const std::string& name) {
  const std::size_t at = text.find("\"" + name + "\": ", from);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + name.size() + 4);
}

}  // namespace

WaylandCompositor::WaylandCompositor(int width_px, int height_px) {
  for (const char* program : {"sway", "swaymsg", "grim", "wtype"}) {
    if (Which(program).empty()) {
      missing_ = std::string(program) + " is not installed (Debian's sway, grim and wtype)";
      return;
    }
  }
  char name[] = "/tmp/mazewalk-wayland-XXXXXX";
  if (mkdtemp(name) == nullptr) {
    missing_ = "no folder for the compositor";
    return;
  }
  dir_ = name;
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(dir_ / "runtime");
  fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  // The build's folder may be closed to other users.
  fs::copy_file(BinaryPath(), Binary());
  // Only the native path: no XWayland for a client to fall back on.
  std::ofstream(dir_ / "config") << "xwayland disable\n"
                                 << "output HEADLESS-1 resolution " << width_px << "x" << height_px
                                 << "\n";
  if (getuid() == 0) {
    asUser_ = {Which("setpriv"), "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    RunCommand({"chown", "-R", "nobody:nogroup", dir_.string()});
  }
  // A full path first: Child runs it without looking on the PATH.
  std::vector<std::string> argv = asUser_;
  argv.insert(argv.end(), {Which("env"), "-i", "HOME=" + dir_.string(),
                           "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                           "PATH=/usr/local/bin:/usr/bin:/bin", "WLR_BACKENDS=headless",
                           "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "sway", "--config",
                           (dir_ / "config").string()});
  const int null = open("/dev/null", O_RDWR);
  const pid_t pid = Spawn(argv, {null, null, null});
  close(null);
  if (pid < 0) {
    missing_ = "sway cannot be started";
    return;
  }
  // Ready once its socket and its IPC socket are there and it answers on the latter.
  const bool ready = WaitUntil(
      [&] {
        for (const auto& entry : fs::directory_iterator(dir_ / "runtime")) {
          const std::string file = entry.path().filename().string();
          if (file.starts_with("wayland-") && !file.ends_with(".lock")) display_ = file;
          if (file.starts_with("sway-ipc.")) ipc_ = entry.path().string();
        }
        if (display_.empty() || ipc_.empty()) return false;
        int status = -1;
        RunCommand(AsClient({"swaymsg", "-t", "get_version"}), &status);
        return status == 0;
      },
      20s);
  pid_ = pid;
  if (!ready) {
    StopChild(pid_);
    pid_ = -1;
    missing_ = "sway did not start on its headless backend";
  }
}

WaylandCompositor::~WaylandCompositor() {
  StopChild(pid_);
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

fs::path WaylandCompositor::MakeFolder(const std::string& name) const {
  const fs::path folder = dir_ / name;
  fs::create_directories(folder);
  if (!asUser_.empty()) RunCommand({"chown", "nobody:nogroup", folder.string()});
  return folder;
}

std::vector<std::string> WaylandCompositor::AsClient(
    const std::vector<std::string>& command, const std::vector<std::string>& environment) const {
  // A full path first: Child runs it without looking on the PATH.
  std::vector<std::string> argv = asUser_;
  argv.insert(argv.end(),
              {Which("env"), "-i", "HOME=" + dir_.string(),
               "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(), "WAYLAND_DISPLAY=" + display_,
               "SWAYSOCK=" + ipc_, "PATH=/usr/local/bin:/usr/bin:/bin",
               // A sanitized build's leak check stays off here: SDL's Wayland driver keeps its
               // seat's keyboard past its shutdown, and what Mesa leaves under SDL's renderer has
               // no name once Mesa is unloaded. The same code of ours is checked on X.
               "LSAN_OPTIONS=detect_leaks=0"});
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

int WaylandCompositor::Swaymsg(const std::vector<std::string>& args, std::string* out) const {
  std::vector<std::string> command = {"swaymsg"};
  command.insert(command.end(), args.begin(), args.end());
  int status = -1;
  std::string text = RunCommand(AsClient(command), &status);
  if (out != nullptr) *out = std::move(text);
  return status;
}

int WaylandCompositor::Wtype(const std::vector<std::string>& args) const {
  std::vector<std::string> command = {"wtype"};
  command.insert(command.end(), args.begin(), args.end());
  int status = -1;
  RunCommand(AsClient(command), &status);
  return status;
}

std::optional<ScreenRect> WaylandCompositor::WindowRect(const std::string& appId) const {
  std::string tree;
  if (Swaymsg({"-t", "get_tree"}, &tree) != 0) return std::nullopt;
  // A window's node has no nodes of its own: the last rectangles before its app id are its.
  const std::size_t app = tree.find("\"app_id\": \"" + appId + "\"");
  if (app == std::string::npos) return std::nullopt;
  const std::size_t rect = tree.rfind("\"rect\": {", app);
  const std::size_t contents = tree.rfind("\"window_rect\": {", app);
  if (rect == std::string::npos || contents == std::string::npos) return std::nullopt;
  ScreenRect result{NumberAfter(tree, rect, "x") + NumberAfter(tree, contents, "x"),
                    NumberAfter(tree, rect, "y") + NumberAfter(tree, contents, "y"),
                    NumberAfter(tree, contents, "width"), NumberAfter(tree, contents, "height")};
  if (result.width <= 0 || result.height <= 0) return std::nullopt;
  return result;
}

bool WaylandCompositor::Focused(const std::string& appId) const {
  return Swaymsg({"-q", "[app_id=\"^" + appId + "$\" con_id=__focused__] nop"}) == 0;
}

XPixels WaylandCompositor::Screenshot(const ScreenRect& rect) const {
  const std::string region = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                             std::to_string(rect.width) + "x" + std::to_string(rect.height);
  int status = -1;
  const std::string ppm = RunCommand(AsClient({"grim", "-t", "ppm", "-g", region, "-"}), &status);
  // P6, the width, the height, the largest value (255), each after white space; the pixels.
  XPixels picture;
  int most = 0;
  int used = 0;
  if (status != 0 ||
      std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &most, &used) !=
          3 ||
      most != 255) {
    return {};
  }
  const std::size_t start = static_cast<std::size_t>(used) + 1;
  const std::size_t count = static_cast<std::size_t>(picture.width * picture.height);
  if (ppm.size() < start + 3 * count) return {};
  picture.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    picture.pixels[i] = {static_cast<std::uint8_t>(ppm[start + 3 * i]),
                         static_cast<std::uint8_t>(ppm[start + 3 * i + 1]),
                         static_cast<std::uint8_t>(ppm[start + 3 * i + 2])};
  }
  return picture;
}

}  // namespace testing_support
