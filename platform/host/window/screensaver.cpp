/*
 * Finds the X window to draw on when run by a screensaver. HackRootWindow takes the id in the
 * environment first and needs no X connection for it. Otherwise it loads Xlib at run time, opens
 * the display and looks through the root's children for a virtual root, falling back on the root
 * itself. Where the Xlib headers are absent at build time, a second HackRootWindow knows the
 * environment only.
 */
#include "platform/host/window/screensaver.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdlib>

// (The WebAssembly build has no X display to ask.)
#if __has_include(<X11/Xlib.h>) && !defined(__EMSCRIPTEN__)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define MAZEWALK_HAVE_XLIB 1
#endif

namespace host::window {

std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  // The prefix is cut off here because from_chars does not accept it in base 16.
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const std::string_view digits = hex ? text.substr(2) : text;
  std::uint64_t id = 0;
  const auto* const end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, id, hex ? 16 : 10);
  // The whole text must be digits: "12ab" stops short of the end, and a number over 64 bits sets
  // ec. Zero is refused because X uses it for no window. "0x1400007" gives 20971527.
  if (digits.empty() || ec != std::errc{} || ptr != end || id == 0) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> ScreensaverWindow() {
  const char* value = std::getenv("XSCREENSAVER_WINDOW");
  if (value == nullptr) return std::nullopt;
  return ParseWindowId(value);
}

#ifdef MAZEWALK_HAVE_XLIB
namespace {

// Xlib's few entry points that finding the root takes, loaded when -root asks for them: a
// build whose window goes through SDL needs no Xlib of its own otherwise.
struct Xlib {
  // Owned by this object and closed in the destructor; the pointers below are usable only while it
  // is open. Copying is deleted because two owners would close it twice.
  void* library = nullptr;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;

  // When the library does not open, the pointers stay null and Loaded reports it.
  Xlib() : library(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
    if (library == nullptr) return;
    Load(openDisplay, "XOpenDisplay");
    Load(closeDisplay, "XCloseDisplay");
    Load(defaultRootWindow, "XDefaultRootWindow");
    Load(internAtom, "XInternAtom");
    Load(queryTree, "XQueryTree");
    Load(getWindowProperty, "XGetWindowProperty");
    Load(free, "XFree");
  }
  ~Xlib() {
    if (library != nullptr) dlclose(library);
  }
  Xlib(const Xlib&) = delete;
  Xlib& operator=(const Xlib&) = delete;

  template <typename F>
  void Load(F& function, const char* name) {
    // dlsym gives null for a name it does not find. The type comes from the Xlib header through
    // the member, so name and member must match.
    function = reinterpret_cast<F>(dlsym(library, name));
  }
  bool Loaded() const {
    return openDisplay && closeDisplay && defaultRootWindow && internAtom && queryTree &&
           getWindowProperty && free;
  }
};

// The window that a top-level window's __SWM_VROOT names, if it has one.
std::optional<Window> VirtualRootOf(const Xlib& x, Display* display, Window window, Atom vroot) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<Window> named;
  // Asks for one 32-bit item from offset 0, and False leaves the property on the window.
  if (x.getWindowProperty(display, window, vroot, 0, 1, False, XA_WINDOW, &type, &format, &count,
                          &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands over items of format 32 as C longs, even where a long has 64 bits, so each can be
    // read as a Window. A property of another type or length is ignored.
    if (type == XA_WINDOW && format == 32 && count == 1) {
      named = *reinterpret_cast<const Window*>(data);
    }
  }
  // Xlib allocates data even for an empty property, so it is freed whether or not a window was
  // named.
  if (data != nullptr) x.free(data);
  return named;
}

}  // namespace

std::optional<std::uint64_t> HackRootWindow(std::string& error) {
  if (const auto given = ScreensaverWindow()) return given;
  const Xlib x;
  if (!x.Loaded()) {
    error = "--root: cannot load Xlib (libX11.so.6)";
    return std::nullopt;
  }
  // A null name makes Xlib use DISPLAY, which is why the message below quotes that variable.
  Display* const display = x.openDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    error = std::string("--root: cannot open the X display") +
            (name != nullptr ? std::string(" ") + name : std::string(" (DISPLAY is not set)"));
    return std::nullopt;
  }
  const Window root = x.defaultRootWindow(display);
  // Stays the answer when the atom is missing, the query fails or no child names a window.
  std::uint64_t chosen = root;
  // Only if it exists: no window can have the property before anyone made its atom.
  if (const Atom vroot = x.internAtom(display, "__SWM_VROOT", True); vroot != None) {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (x.queryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) {
        // The first child with a usable property decides, and the rest are not asked.
        if (const auto named = VirtualRootOf(x, display, children[i], vroot)) {
          chosen = *named;
          break;
        }
      }
      if (children != nullptr) x.free(children);
    }
  }
  // Has to come before x goes out of scope and unloads the library; the id is a plain number and
  // outlives the connection.
  x.closeDisplay(display);
  return chosen;
}
#else
std::optional<std::uint64_t> HackRootWindow(std::string& error) {
  if (const auto given = ScreensaverWindow()) return given;
  error = "--root: this build has no Xlib";
  return std::nullopt;
}
#endif

}  // namespace host::window
