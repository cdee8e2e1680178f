/*
 * Runs the processes a window test needs: an Xvfb server with a client connection to it, xdotool
 * commands, and a program under test whose error output goes to a temporary file. The XServer
 * constructor starts Xvfb, waits for the display number on a pipe, then connects; the window
 * methods work over that connection, and Xdotool passes the same display name to its child.
 * XServer and Child each own their process: their destructors stop it if needed and reap it. The
 * waiting loops measure their deadlines on one monotonic clock.
 */
#include "tests/window/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/spawn.h"

namespace testing_support {
namespace {

Display* X(void* connection) {
  return static_cast<Display*>(connection);
}

// X errors (a window gone between two calls) are not the test's failures.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two readings mean anything.
std::int64_t MonotonicNow_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

XServer::XServer(int width, int height) {
  int ready[2];
  if (pipe(ready) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = StartChild([&] {
    // The child needs just the write end. That descriptor stays open across exec, which is why its
    // number can be given to Xvfb on the command line.
    close(ready[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
  });
  // The parent must drop its copy of the write end. While it stays open, read() cannot report end
  // of file if Xvfb exits without writing a number.
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    return;
  }
  // Xvfb writes its display number when it is ready for clients.
  std::string number;
  const std::int64_t deadline = MonotonicNow_ms() + 15000;
  while (MonotonicNow_ms() < deadline) {
    pollfd fd{ready[0], POLLIN, 0};
    // Waiting in slices of 200 ms lets the loop recheck the 15 second deadline while Xvfb is
    // silent.
    if (poll(&fd, 1, 200) <= 0) continue;
    char c = 0;
    // Bytes arrive one at a time until the newline or end of file: '4', '2', '\n' gives the number
    // "42" and the display ":42".
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(ready[0]);
  // Nothing was read before the pipe closed or time ran out, so there is no display to connect to.
  if (number.empty()) return;
  display_ = ":" + number;
  XSetErrorHandler(IgnoreXError);
  connection_ = XOpenDisplay(display_.c_str());
}

XServer::~XServer() {
  // The connection closes while the server still runs. Xlib treats a lost server as a fatal I/O
  // error, and by default that exits the process.
  if (connection_ != nullptr) XCloseDisplay(X(connection_));
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<std::uint64_t> XServer::FindWindow(const std::string& name,
                                                 std::chrono::milliseconds timeout) {
  if (!started()) return std::nullopt;
  Display* display = X(connection_);
  const std::int64_t deadline = MonotonicNow_ms() + timeout.count();
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes{};
        // IsViewable requires the window and its ancestors to be mapped. A window that exists but
        // is not shown yet is passed over and gets another chance on the next pass.
        const bool mapped = XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                            attributes.map_state == IsViewable;
        if (mapped && XFetchName(display, children[i], &title) != 0 && title != nullptr) {
          const bool same = name == title;
          XFree(title);
          if (same) {
            const Window found = children[i];
            // This return skips the XFree after the loop, so the list is released here, after the
            // id has been copied out.
            XFree(children);
            return found;
          }
        }
      }
      if (children != nullptr) XFree(children);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (MonotonicNow_ms() < deadline);
  return std::nullopt;
}

std::pair<int, int> XServer::Size(std::uint64_t window) {
  XWindowAttributes attributes{};
  if (!started() || XGetWindowAttributes(X(connection_), window, &attributes) == 0) return {0, 0};
  return {attributes.width, attributes.height};
}

XPixels XServer::Grab(std::uint64_t window) {
  XPixels grab;
  const auto [width, height] = Size(window);
  if (width == 0) return grab;
  // For a window that is not viewable, XGetImage fails with an X error, which the handler
  // swallows, and returns null.
  XImage* image = XGetImage(X(connection_), window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return grab;
  grab.width = width;
  grab.height = height;
  grab.pixels.reserve(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // A 24-bit TrueColor screen: 8 bits of red, green and blue.
      grab.pixels.push_back({static_cast<std::uint8_t>((pixel >> 16) & 0xFF),
                             static_cast<std::uint8_t>((pixel >> 8) & 0xFF),
                             static_cast<std::uint8_t>(pixel & 0xFF)});
    }
  }
  XDestroyImage(image);
  return grab;
}

void XServer::Close(std::uint64_t window) {
  Display* display = X(connection_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 selects the long array in data: l[0] carries the protocol atom, l[1] the timestamp.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // No reply is awaited, so without the flush the message could stay in Xlib's output buffer.
  XFlush(display);
}

std::uint64_t XServer::MakeWindow(int width, int height) {
  Display* display = X(connection_);
  const Window window = XCreateSimpleWindow(
      display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
      static_cast<unsigned>(height), 0, BlackPixel(display, 0), BlackPixel(display, 0));
  XStoreName(display, window, "screensaver");
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

int XServer::Xdotool(const std::vector<std::string>& args) {
  const pid_t pid = StartChild([&] {
    // Set in the child only, so the test process keeps its own DISPLAY.
    setenv("DISPLAY", display_.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp("xdotool", argv.data());
  });
  return WaitForExit(pid);
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  static int count = 0;
  // The process id separates test processes running at once, and the counter separates the
  // children of one process. The path is built before the child starts, so both sides use the same
  // one.
  errorsPath_ = "/tmp/mazewalk-window-test-" + std::to_string(getpid()) + "-" +
                std::to_string(count++) + ".err";
  pid_ = StartChild([&] {
    for (const std::string& variable : environment)
      putenv(const_cast<char*>(variable.c_str()));
    const int null = open("/dev/null", O_RDWR);
    const int errors = open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv must begin with the program's path.
    execv(args[0], args.data());
  });
}

Child::~Child() {
  // Once status_ is set the process has been reaped and its id may belong to another one, so it
  // must not be signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(errorsPath_.c_str());
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  // A process can be reaped only once, so later calls answer from the stored status.
  if (status_) return status_;
  const std::int64_t deadline = MonotonicNow_ms() + timeout.count();
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // An exit code of 3 stays 3, while death by SIGKILL, signal 9, becomes 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // A timeout leaves the child running, and Wait can be called again.
    if (MonotonicNow_ms() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Child::Errors() const {
  // The file is read afresh on each call, so a running child's output so far is included; a file
  // that cannot be opened gives an empty string.
  std::ifstream in(errorsPath_);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
