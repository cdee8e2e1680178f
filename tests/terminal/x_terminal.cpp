/*
 * Runs a terminal emulator in an X server of its own, finds its window and then takes pictures of
 * it or presses keys in it. The constructor goes through these steps in order and stops at the
 * first that fails, with the reason in `skip`. Screenshot and PressKey use the server and the
 * window id it leaves behind, so a caller looks at `skip` before either. Outside programs do the
 * work: xdotool finds the window and sends keys, and import takes the picture.
 */
#include "tests/terminal/x_terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/run_mazewalk.h"
#include "tests/support/spawn.h"
#include "tests/terminal/tmux_pane.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Text and the cursor: lighter than the background, and none of the adapter's colours.
const std::string kForeground = "#b0b0b0";

// Starts a program (no shell) with extra environment entries; its pid, or -1.
pid_t SpawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  return StartChild([&] {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // putenv keeps the pointer it is given, not a copy. The strings belong to the caller's vector,
    // which the child still has when execvp builds the new environment from them.
    for (const std::string& entry : environment)
      putenv(const_cast<char*>(entry.c_str()));
    // Without these the emulator and its shell would inherit marks of the terminal the tests were
    // started from, and a program could adapt to that one.
    unsetenv("TMUX");
    unsetenv("COLORTERM");
    unsetenv("TERM_PROGRAM");
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Returns only on failure; the constructor then sees the child gone through Exited.
    execvp(args[0], args.data());
  });
}

// With WNOHANG, waitpid gives 0 while the child runs. Once it has ended this call also reaps it,
// so true comes only once and the pid must not be used again.
bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Reads a binary PPM (P6, maxval 255).
RgbImage ReadPpm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  RgbImage image;
  if (!(in >> magic >> image.width >> image.height >> maxval) || magic != "P6" || maxval != 255) {
    return {};
  }
  // Exactly one white space byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to have the value of a space or newline.
  in.get();
  image.rgb.resize(static_cast<std::size_t>(image.width * image.height * 3));
  if (!in.read(reinterpret_cast<char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size()))) {
    return {};
  }
  return image;
}

}  // namespace

// `command -v` is built into the shell, so sh has to run it. Only the exit status counts.
bool HaveProgram(const std::string& name) {
  int status = -1;
  RunCommand({"sh", "-c", "command -v " + name}, &status);
  return status == 0;
}

XTerminal::XTerminal(TerminalKind kind, int columns, int rows, const std::string& background,
                     const std::string& command) {
  const std::string program = kind == TerminalKind::Kitty    ? "kitty"
                              : kind == TerminalKind::Mlterm ? "mlterm"
                                                             : "xterm";
  for (const std::string& need : {std::string("Xvfb"), program, std::string("xdotool"),
                                  std::string("import"), std::string("xdpyinfo")}) {
    if (!HaveProgram(need)) {
      skip = need + " is not installed";
      return;
    }
  }
  server.emplace(1600, 1000);
  if (!server->Started()) {
    skip = "Xvfb did not start";
    return;
  }
  const std::string displayEntry = server->DisplayEntry();

  // The size is in character cells, for example 80x24. Kitty gets it as two options instead, where
  // the suffix c means cells: 80c and 24c.
  const std::string geometry = std::to_string(columns) + "x" + std::to_string(rows);
  if (kind == TerminalKind::Kitty) {
    // No user configuration is read, and the remembered size is turned off because it would
    // override the initial one. The steady cursor keeps screenshots from depending on the moment
    // they are taken.
    terminal = SpawnWith({"kitty",
                          "--config",
                          "NONE",
                          "-o",
                          "remember_window_size=no",
                          "-o",
                          "initial_window_width=" + std::to_string(columns) + "c",
                          "-o",
                          "initial_window_height=" + std::to_string(rows) + "c",
                          "-o",
                          "background=" + background,
                          "-o",
                          "foreground=" + kForeground,
                          "-o",
                          "cursor=" + kForeground,
                          "-o",
                          "cursor_blink_interval=0",
                          "sh",
                          "-c",
                          command},
                         {displayEntry, "LIBGL_ALWAYS_SOFTWARE=1"});
  } else if (kind == TerminalKind::Mlterm) {
    // Its own grey background under transparent sixel pixels shows where a frame left
    // pixels to the terminal: the test's background differs from every palette colour.
    terminal = SpawnWith({"mlterm", "--sb=false", "--bg", background, "--fg", kForeground,
                          "--geometry", geometry, "-e", "sh", "-c", command},
                         {displayEntry});
  } else if (kind == TerminalKind::XtermSixel) {
    terminal = SpawnWith({"xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
                          "XTerm*numColorRegisters: 256", "-bg", background, "-fg", kForeground,
                          "-cr", kForeground, "-geometry", geometry, "-e", "sh", "-c", command},
                         {displayEntry});
  } else {
    terminal = SpawnWith({"xterm", "-bg", background, "-fg", kForeground, "-cr", kForeground,
                          "-geometry", geometry, "-e", "sh", "-c", command},
                         {displayEntry});
  }
  // The window, once mapped.
  const auto mapped = std::chrono::steady_clock::now() + 30s;
  while (window.empty() && std::chrono::steady_clock::now() < mapped) {
    // Checked on each turn so that an emulator that dies at once does not cost the full 30
    // seconds. Exited has reaped it, so the pid is cleared before the destructor can use it.
    if (Exited(terminal)) {
      terminal = -1;
      skip = program + " could not start here";
      return;
    }
    // The search by pid relies on the window carrying its process id. If it finds nothing, any
    // visible window with a name will do, which works because the emulator is alone on this
    // server.
    std::string found = RunCommand({"env", displayEntry, "xdotool", "search", "--onlyvisible",
                                    "--pid", std::to_string(terminal)});
    if (found.empty()) {
      found =
          RunCommand({"env", displayEntry, "xdotool", "search", "--onlyvisible", "--name", "."});
    }
    // xdotool prints one id a line and the first is taken: "123\n456\n" gives "123". Empty output
    // means not mapped yet, so the loop waits 100 ms and asks again.
    if (const auto end = found.find('\n'); end != std::string::npos && end > 0) {
      window = found.substr(0, end);
    } else {
      std::this_thread::sleep_for(100ms);
    }
  }
  if (window.empty()) skip = program + " showed no window";
}

XTerminal::~XTerminal() {
  // The server is a member and is destroyed after this body, so the emulator is stopped while its
  // display still exists.
  StopChild(terminal);
}

RgbImage XTerminal::Screenshot() const {
  const std::filesystem::path file = TempDir("screenshot") / "window.ppm";
  int status = -1;
  // Depth 8 gives a largest value of 255, the only one ReadPpm accepts.
  RunCommand(
      {"env", server->DisplayEntry(), "import", "-window", window, "-depth", "8", file.string()},
      &status);
  if (status != 0) return {};
  return ReadPpm(file);
}

void XTerminal::PressKey(const std::string& key) const {
  // The key goes to the window with the keyboard focus, which in X follows the pointer until some
  // client sets it, so the pointer moves into the window first.
  server->Xdotool({"mousemove", "--window", window, "20", "20"});
  server->Xdotool({"key", key});
}

}  // namespace testing_support
