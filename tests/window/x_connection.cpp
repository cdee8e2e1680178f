/*
 * Finds, makes, reads and changes windows over one X connection, which the constructor opens and
 * the destructor closes. Windows pass between the methods as plain 64-bit ids, so what FindWindow,
 * MakeWindow or Root returns can be handed to Grab or Icon. FindWindow, Size, Grab and Root give
 * an empty or zero answer without a connection; the other window methods use the display
 * unchecked, so Connected() must be true before they are called. Methods that change a window end
 * in XSync, so the server has handled the request by the time they return.
 */
#include "tests/window/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace testing_support {
namespace {

Display* X(void* display) {
  return static_cast<Display*>(display);
}

// X errors (a window gone between two calls) are not the test's failures.
int IgnoreXError(Display*, XErrorEvent*) {
  // Xlib ignores this value. Having a handler at all is what matters: the default one prints the
  // error and exits the process.
  return 0;
}

}  // namespace

XConnection::XConnection(const XServer& server) {
  if (!server.Started()) return;
  // The handler is process-wide, not tied to one display.
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(server.DisplayName().c_str());
}

XConnection::~XConnection() {
  if (display_ != nullptr) XCloseDisplay(X(display_));
}

// The look comes before the clock check, so a zero timeout still gets one pass. With 120 ms, the
// passes fall at about 0, 50 and 100 ms, and it gives up at about 150.
std::optional<std::uint64_t> XConnection::FindWindow(const std::string& name,
                                                     std::chrono::milliseconds timeout) {
  if (!Connected()) return std::nullopt;
  Display* display = X(display_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Lists only the root's direct children, lowest in the stack first, so of two windows with the
    // same name the lower one is returned.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes{};
        const bool mapped = XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                            attributes.map_state == IsViewable;
        if (mapped && XFetchName(display, children[i], &title) != 0 && title != nullptr) {
          const bool same = name == title;
          XFree(title);
          if (same) {
            const Window found = children[i];
            XFree(children);
            return found;
          }
        }
      }
      if (children != nullptr) XFree(children);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::pair<int, int> XConnection::Size(std::uint64_t window) {
  XWindowAttributes attributes{};
  // An X window is at least 1 by 1, so {0, 0} can only mean failure.
  if (!Connected() || XGetWindowAttributes(X(display_), window, &attributes) == 0) return {0, 0};
  return {attributes.width, attributes.height};
}

XPixels XConnection::Grab(std::uint64_t window) {
  XPixels grab;
  const auto [width, height] = Size(window);
  if (width == 0) return grab;
  XImage* image = XGetImage(X(display_), window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // The size is filled in only once there is an image, so a failed grab stays 0 by 0 with no
  // pixels.
  if (image == nullptr) return grab;
  grab.width = width;
  grab.height = height;
  grab.pixels.reserve(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Going row by row puts (x, y) at index y * width + x, where At() looks. A pixel of 0x3366CC
      // becomes red 0x33, green 0x66, blue 0xCC.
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

void XConnection::Close(std::uint64_t window) {
  Display* display = X(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, whatever events it selected.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

std::uint64_t XConnection::MakeWindow(int width, int height, pc::Rgb background) {
  Display* display = X(display_);
  // A 24-bit TrueColor screen: the pixel value is the colour.
  const unsigned long pixel = static_cast<unsigned long>(background.red) << 16 |
                              static_cast<unsigned long>(background.green) << 8 | background.blue;
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, pixel, pixel);
  XStoreName(display, window, "screensaver");
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

std::uint64_t XConnection::Root() {
  return Connected() ? DefaultRootWindow(X(display_)) : 0;
}

void XConnection::MakeVirtualRoot(std::uint64_t window) {
  Display* display = X(display_);
  // Xlib reads format 32 data as an array of longs, so the id is passed as a Window, which is an
  // unsigned long.
  const Window self = window;
  XChangeProperty(display, window, XInternAtom(display, "__SWM_VROOT", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&self), 1);
  XSync(display, False);
}

void XConnection::Resize(std::uint64_t window, int width, int height) {
  XResizeWindow(X(display_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(X(display_), False);
}

void XConnection::ClearAndExpose(std::uint64_t window) {
  // Zero width and height reach to the window's far edges; True asks for the Expose events.
  XClearArea(X(display_), window, 0, 0, 0, 0, True);
  XSync(X(display_), False);
}

void XConnection::Destroy(std::uint64_t window) {
  XDestroyWindow(X(display_), window);
  XSync(X(display_), False);
}

std::vector<std::uint32_t> XConnection::Icon(std::uint64_t window) {
  Display* display = X(display_);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<std::uint32_t> icon;
  // Offset and length count 32-bit units, so this reads at most 1,048,576 values. A window without
  // the property leaves data null and gives an empty icon.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return icon;
  }
  // Format 32 comes as longs, whatever their size.
  if (format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i)
      icon.push_back(static_cast<std::uint32_t>(values[i]));
  }
  XFree(data);
  return icon;
}

}  // namespace testing_support
