#include "platform/host/window/foreign_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace host::window {
namespace {

// The entry points of Xlib used here, under their names without the "X" prefix. Xlib is
// loaded with SDL's X11 video driver; it is opened here only for these.
// clang-format off
#define MAZEWALK_X_FUNCTIONS(X) \
  X(CloseDisplay) \
  X(GetWindowAttributes) \
  X(OpenDisplay) \
  X(SelectInput) \
  X(SetErrorHandler) \
  X(Sync)
// clang-format on

struct XLibrary {
#define MAZEWALK_X_ENTRY(name) decltype(&::X##name) name = nullptr;
  MAZEWALK_X_FUNCTIONS(MAZEWALK_X_ENTRY)
#undef MAZEWALK_X_ENTRY
  bool ready = false;
};

const XLibrary& Xlib() {
  static const XLibrary library = [] {
    XLibrary opened;
    void* const handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return opened;
    bool all = true;
    const auto find = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
      all = all && entry != nullptr;
    };
#define MAZEWALK_X_FIND(name) find(opened.name, "X" #name);
    MAZEWALK_X_FUNCTIONS(MAZEWALK_X_FIND)
#undef MAZEWALK_X_FIND
    opened.ready = all;
    return opened;
  }();
  return library;
}

std::string Hex(std::uint64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
  return text;
}

// Xlib's error handler is the process's: the errors on the watched window are taken here
// and every other goes on to the handler that was there before.
std::uint64_t gWatched = 0;
bool gFailed = false;
XErrorHandler gPrevious = nullptr;

int TakeError(Display* display, XErrorEvent* event) {
  if (gWatched != 0 && event->resourceid == gWatched) {
    gFailed = true;
    return 0;
  }
  return gPrevious != nullptr ? gPrevious(display, event) : 0;
}

// For the check before the run: whatever fails is the id's fault.
bool gCheckFailed = false;
int TakeCheckError(Display*, XErrorEvent*) {
  gCheckFailed = true;
  return 0;
}

}  // namespace

bool CheckForeignWindow(std::uint64_t id, std::string& error) {
  const XLibrary& x = Xlib();
  if (!x.ready) {
    error = "--window-id: Xlib (libX11.so.6) is not installed";
    return false;
  }
  Display* display = x.OpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    error = std::string("--window-id: cannot reach the X display ") +
            (name != nullptr && name[0] != '\0' ? name : "(DISPLAY is not set)");
    return false;
  }
  gCheckFailed = false;
  const XErrorHandler before = x.SetErrorHandler(TakeCheckError);
  XWindowAttributes attributes{};
  const bool window = x.GetWindowAttributes(display, static_cast<Window>(id), &attributes) != 0;
  x.Sync(display, False);
  x.SetErrorHandler(before);
  x.CloseDisplay(display);
  if (!window || gCheckFailed) {
    error = "--window-id: " + Hex(id) + " is no window on this X display";
    return false;
  }
  return true;
}

bool WatchForeignWindow(const SdlLibrary& sdl, SDL_Window* window, std::uint64_t id,
                        std::string& error) {
  const XLibrary& x = Xlib();
  const auto wmInfo =
      reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(dlsym(sdl.handle, "SDL_GetWindowWMInfo"));
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (!x.ready || wmInfo == nullptr || wmInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    error = "--window-id: SDL does not draw through X here (SDL_VIDEODRIVER?)";
    return false;
  }
  gWatched = id;
  gFailed = false;
  gPrevious = x.SetErrorHandler(TakeError);
  // Structure: its size and its end; exposure: what became visible again. Each client has
  // its own selection of a window's events, so the owner's is left as it is.
  x.SelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
  x.Sync(info.info.x11.display, False);
  // SDL hands on the X events it has no event of its own for.
  sdl.EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (gFailed) {
    error = "--window-id: " + Hex(id) + " is no window on this X display";
    return false;
  }
  return true;
}

bool EndsForeignWindow(const SDL_SysWMmsg* message) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11 || gWatched == 0) return false;
  const XEvent& event = message->msg.x11.event;
  return event.type == DestroyNotify && event.xdestroywindow.window == gWatched;
}

bool ForeignWindowFailed() {
  return gFailed;
}

void StopWatchingForeignWindow() {
  if (gWatched == 0) return;
  Xlib().SetErrorHandler(gPrevious);
  gWatched = 0;
  gPrevious = nullptr;
}

}  // namespace host::window
