// The window frontend over SDL 2 (opened at run time, sdl_library.h): a window surface
// drawn by the CPU (no renderer, no textures), the rows that changed sent to the window as
// rectangles.
#include "platform/host/window/window_frontend.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "platform/host/frame_budget.h"
#include "platform/host/screen/character_generator.h"
#include "platform/host/screen/picture_scaler.h"
#include "platform/host/screen/screen_image.h"
#include "platform/host/wall_clock.h"
#include "platform/host/window/foreign_window.h"
#include "platform/host/window/icon.h"
#include "platform/host/window/key_map.h"
#include "platform/host/window/sdl_library.h"
#include "platform/host/window/start_watch.h"

namespace host::window {
namespace {

constexpr const char* kTitle = "mazewalk";
// The class of the window (Wayland's app id, X's WM_CLASS), which the desktop entry's
// StartupWMClass names, so that a dock shows the window under the entry's icon.
constexpr const char* kWindowClass = "mazewalk";
// A window system that has not let the window be shown by then is taken as none.
constexpr std::chrono::milliseconds kStartBound{10'000};
// Keys pressed and not yet read beyond this many are dropped, as a full keyboard buffer would.
constexpr std::size_t kMostWaitingKeys = 64;
// Changed rows at most this far apart are sent as one rectangle.
constexpr int kRowGapToJoin = 8;

}  // namespace

struct SdlWindow {
  const SdlLibrary& lib;
  SDL_Window* window = nullptr;
  bool foreign = false;      // another program's window: no keyboard, never closed by us
  bool foreignGone = false;  // that window is no more: the run ends
  bool videoStarted = false;
  bool closeAsked = false;  // the close button, until TakeStopRequest gives it
  bool closeTaken = false;
  WindowOptions options{};
  std::int64_t start_ns = 0;
  FrameBudget budget{};
  std::map<int, screen::CharacterGenerator> generators;  // by cell height, made when first needed
  screen::ScreenImage image{};
  screen::ScreenImage shown{};  // what the window shows, as an image
  bool shownValid = false;
  bool shownText = false;  // a text mode, whose cursor and characters blink
  std::uint64_t shownChanges = 0;
  screen::BlinkPhase shownPhase{};
  bool redrawAll = true;  // the window's contents are lost or its size changed
  screen::Scaler scaler{};
  SDL_Surface* canvas = nullptr;  // for a window surface that is not 32 bits a pixel
  std::deque<std::uint16_t> keys;
  std::int64_t lastEventLook_ns = -1;

  explicit SdlWindow(const SdlLibrary& library) : lib(library) {}
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() {
    if (canvas != nullptr) lib.FreeSurface(canvas);
    if (window != nullptr) lib.DestroyWindow(window);
    // All of SDL, with what it started on the way (its D-Bus connection among them).
    if (videoStarted) lib.Quit();
    if (foreign) StopWatchingForeignWindow();
  }
};

void SdlWindowDeleter::operator()(SdlWindow* window) const noexcept {
  delete window;
}

namespace {

const screen::CharacterGenerator& GeneratorFor(SdlWindow& sdl, int cellHeight) {
  auto found = sdl.generators.find(cellHeight);
  if (found == sdl.generators.end()) {
    found = sdl.generators.emplace(cellHeight, screen::LoadCharacterGenerator(cellHeight)).first;
  }
  return found->second;
}

void SwitchFullScreen(SdlWindow& sdl) {
  if (sdl.foreign) return;
  const SdlLibrary& lib = sdl.lib;
  const bool full = (lib.GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN) != 0;
  lib.SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  lib.ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  sdl.redrawAll = true;
}

void TakeKey(SdlWindow& sdl, const SDL_KeyboardEvent& key) {
  if (sdl.foreign) return;
  const SDL_Scancode scancode = key.keysym.scancode;
  const std::uint16_t modifiers = key.keysym.mod;
  if (SwitchesFullScreen(scancode, modifiers)) {
    if (key.repeat == 0) SwitchFullScreen(sdl);
    return;
  }
  const auto word = KeyWordOf(scancode, modifiers);
  if (word && sdl.keys.size() < kMostWaitingKeys) sdl.keys.push_back(*word);
}

void PumpEvents(SdlWindow& sdl) {
  SDL_Event event;
  while (sdl.lib.PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        sdl.closeAsked = true;
        break;
      case SDL_SYSWMEVENT:
        if (sdl.foreign && EndsForeignWindow(event.syswm.msg)) sdl.foreignGone = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            sdl.closeAsked = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
            sdl.redrawAll = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        TakeKey(sdl, event.key);
        break;
      default:
        break;
    }
  }
  if (sdl.foreign && ForeignWindowFailed()) sdl.foreignGone = true;
}

bool ScreenChanged(const SdlWindow& sdl, const pc::Machine& machine, std::int64_t now_ns) {
  if (sdl.redrawAll || !sdl.shownValid || machine.display.changes != sdl.shownChanges) return true;
  return !machine.display.mode.graphics && screen::BlinkAt(now_ns - sdl.start_ns) != sdl.shownPhase;
}

// The surface to draw on: the window's own when it has 32 bits a pixel, else a canvas of
// the window's size that is copied onto it.
SDL_Surface* DrawingSurface(SdlWindow& sdl, SDL_Surface* windowSurface) {
  const SdlLibrary& lib = sdl.lib;
  if (windowSurface->format->BytesPerPixel == 4) return windowSurface;
  if (sdl.canvas != nullptr &&
      (sdl.canvas->w != windowSurface->w || sdl.canvas->h != windowSurface->h)) {
    lib.FreeSurface(sdl.canvas);
    sdl.canvas = nullptr;
  }
  if (sdl.canvas == nullptr) {
    sdl.canvas = lib.CreateRGBSurfaceWithFormat(0, windowSurface->w, windowSurface->h, 32,
                                                SDL_PIXELFORMAT_XRGB8888);
  }
  return sdl.canvas;
}

// Rows of the image that differ from what the window shows, as runs [first, end).
std::vector<screen::RowSpan> ChangedRows(const screen::ScreenImage& now,
                                         const screen::ScreenImage& shown) {
  std::vector<screen::RowSpan> runs;
  const auto width = static_cast<std::size_t>(now.width_px);
  for (int row = 0; row < now.height_px; ++row) {
    const std::uint8_t* a = now.pixels.data() + static_cast<std::size_t>(row) * width;
    const std::uint8_t* b = shown.pixels.data() + static_cast<std::size_t>(row) * width;
    if (std::equal(a, a + width, b)) continue;
    if (!runs.empty() && row - runs.back().end <= kRowGapToJoin) {
      runs.back().end = row + 1;
    } else {
      runs.push_back({row, row + 1});
    }
  }
  return runs;
}

void DrawFrame(SdlWindow& sdl, WindowCounts& counts, const pc::Machine& machine,
               std::int64_t now_ns) {
  if (sdl.foreignGone) return;
  const SdlLibrary& lib = sdl.lib;
  SDL_Surface* windowSurface = lib.GetWindowSurface(sdl.window);
  if (windowSurface == nullptr) return;
  SDL_Surface* surface = DrawingSurface(sdl, windowSurface);
  if (surface == nullptr) return;
  const screen::BlinkPhase phase = screen::BlinkAt(now_ns - sdl.start_ns);
  const pc::VideoMode& mode = machine.display.mode;
  const int cellHeight = mode.graphics ? 8 : screen::TextCellHeight(sdl.options.adapter, mode);
  screen::DrawScreenImage(sdl.image, machine, GeneratorFor(sdl, cellHeight), phase);

  const bool whole = sdl.redrawAll || !sdl.shownValid || sdl.image.width_px != sdl.shown.width_px ||
                     sdl.image.height_px != sdl.shown.height_px ||
                     sdl.scaler.sourceWidth_px != sdl.image.width_px ||
                     sdl.scaler.sourceHeight_px != sdl.image.height_px ||
                     sdl.scaler.rect != screen::FitFourByThree(surface->w, surface->h);
  std::vector<screen::RowSpan> runs;
  if (whole) {
    sdl.scaler = screen::MakeScaler(screen::FitFourByThree(surface->w, surface->h),
                                    sdl.image.width_px, sdl.image.height_px);
    runs.push_back({0, sdl.image.height_px});
  } else {
    runs = ChangedRows(sdl.image, sdl.shown);
  }

  screen::PixelColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const pc::Rgb& rgb = pc::kDefaultPalette[i];
    colours[i] = lib.MapRGB(surface->format, rgb.red, rgb.green, rgb.blue);
  }
  if (SDL_MUSTLOCK(surface) && lib.LockSurface(surface) != 0) return;
  const screen::PixelTarget target{static_cast<std::uint32_t*>(surface->pixels), surface->w,
                                   surface->h, surface->pitch / 4};
  if (whole) screen::FillAround(sdl.scaler.rect, lib.MapRGB(surface->format, 0, 0, 0), target);
  std::vector<SDL_Rect> rects;
  for (const screen::RowSpan& run : runs) {
    const screen::RowSpan drawn =
        screen::DrawImageRows(sdl.scaler, sdl.image, run.first, run.end, colours, target);
    if (drawn.end > drawn.first) {
      rects.push_back(
          {sdl.scaler.rect.x_px, drawn.first, sdl.scaler.rect.width_px, drawn.end - drawn.first});
    }
  }
  if (SDL_MUSTLOCK(surface)) lib.UnlockSurface(surface);
  if (whole) rects.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  if (surface != windowSurface) {
    for (SDL_Rect rect : rects) {
      SDL_Rect to = rect;
      lib.UpperBlit(surface, &rect, windowSurface, &to);
    }
  }
  if (!rects.empty()) {
    lib.UpdateWindowSurfaceRects(sdl.window, rects.data(), static_cast<int>(rects.size()));
  }

  std::swap(sdl.shown, sdl.image);
  sdl.shownValid = true;
  sdl.shownText = !mode.graphics;
  sdl.shownChanges = machine.display.changes;
  sdl.shownPhase = phase;
  sdl.redrawAll = false;
  ++counts.frames;
  if (whole) ++counts.fullFrames;
}

// The maze icon, for the window manager's task bar and switcher.
void SetMazeIcon(const SdlLibrary& lib, SDL_Window* window) {
  Icon icon = MazeIcon();
  SDL_Surface* surface =
      lib.CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width_px, icon.height_px, 32,
                                         icon.width_px * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  lib.SetWindowIcon(window, surface);
  lib.FreeSurface(surface);
}

bool OpenWindow(SdlWindow& sdl, std::string& error) {
  const SdlLibrary& lib = sdl.lib;
  if (sdl.options.windowId) {
    const std::uint64_t id = *sdl.options.windowId;
    // Checked first on a connection of our own: SDL would take an id that is no window to
    // Xlib's default error handler, which ends the process.
    if (!CheckForeignWindow(id, error)) return false;
    sdl.foreign = true;
    sdl.window =
        lib.CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
    if (sdl.window == nullptr) {
      char text[32];
      std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
      error =
          std::string("--window-id: cannot draw into the window ") + text + ": " + lib.GetError();
      return false;
    }
    return WatchForeignWindow(lib, sdl.window, id, error);
  }
  SDL_Rect room{0, 0, 1024, 768};
  if (lib.GetDisplayUsableBounds(0, &room) != 0) lib.GetDisplayBounds(0, &room);
  const screen::WindowSize size = screen::FirstWindowSize(room.w, room.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (sdl.options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window = lib.CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                size.width_px, size.height_px, flags);
  if (sdl.window == nullptr) {
    error = std::string("--display window: cannot open a window: ") + lib.GetError();
    return false;
  }
  lib.SetWindowMinimumSize(sdl.window, 160, 120);
  SetMazeIcon(lib, sdl.window);
  if (sdl.options.fullscreen) lib.ShowCursor(SDL_DISABLE);
  return true;
}

// Whether the environment variable is set to something.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool WindowsBuiltIn() {
  return true;
}

bool StartWindowFrontend(WindowFrontend& frontend, const WindowOptions& options,
                         std::string& error) {
  frontend = WindowFrontend{};
  const SdlLibrary* const library = OpenSdlLibrary(error);
  if (library == nullptr) return false;
  const SdlLibrary& lib = *library;
  auto sdl = std::unique_ptr<SdlWindow, SdlWindowDeleter>(new SdlWindow(lib));
  sdl->options = options;
  sdl->budget = MakeFrameBudget(options.framesPerSecond);
  // The run's signals are the host's; the screen may blank while the maze runs.
  lib.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  lib.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SDL takes the class from these variables (else from the executable's name); one the
  // user set is kept.
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
  // SDL falls back on drivers that show nothing; those only when asked for by name. Else
  // the window systems the environment names, and no other.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) {
    const bool x11 = Named("DISPLAY");
    const bool wayland = Named("WAYLAND_DISPLAY");
    if (!x11 && !wayland) {
      error =
          "--display window: no window system here (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return false;
    }
    lib.SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : "x11");
  }
  const StartWatch watch(kStartBound,
                         "mazewalk: --display window: the window system has not shown the window "
                         "in " +
                             std::to_string(kStartBound / std::chrono::seconds(1)) + " s\n");
  if (lib.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("--display window: no window system: ") + lib.GetError();
    return false;
  }
  sdl->videoStarted = true;
  const std::string driver = lib.GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
    error = "--display window: no window system could be reached (SDL has only its " + driver +
            " driver)";
    return false;
  }
  // The window's own pixels, sent as they are (on X11 through shared memory): no OpenGL
  // texture in between, which costs a whole upload and draw for every changed row. SDL's
  // Wayland and KMS drivers have no such surface: there the pixels go through a renderer's
  // texture (OpenGL through EGL), and with the hint on them the window would have no
  // surface at all, never drawn and so, on Wayland, never shown.
  if (driver != "wayland" && driver != "kmsdrm") {
    lib.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  const std::string throughOpenGl =
      driver == "wayland" ? " (SDL draws a Wayland window through OpenGL: EGL and Mesa)" : "";
  if (!OpenWindow(*sdl, error)) {
    if (!sdl->foreign) error += throughOpenGl;
    return false;
  }
  // The surface is made now, so that a window that cannot be drawn on ends the start.
  if (lib.GetWindowSurface(sdl->window) == nullptr) {
    const std::string reason = lib.GetError();
    error = "--display window: cannot draw in the window: " +
            (reason.empty() ? std::string("SDL gives it no surface") : reason) + throughOpenGl;
    return false;
  }
  // Keys go to the PC as keys: no input method composing text from them.
  lib.StopTextInput();
  sdl->start_ns = WallNow_ns();
  frontend.sdl = std::move(sdl);
  return true;
}

bool FrameWanted(const WindowFrontend& frontend) {
  if (!frontend.sdl) return false;
  const SdlWindow& sdl = *frontend.sdl;
  const std::int64_t now = WallNow_ns();
  if (!FrameAllowed(sdl.budget, now)) return false;
  if (sdl.redrawAll) return true;
  // A text screen's cursor or characters blink on their own.
  return sdl.shownValid && sdl.shownText && screen::BlinkAt(now - sdl.start_ns) != sdl.shownPhase;
}

void PresentScreen(WindowFrontend& frontend, const pc::Machine& machine) {
  if (!frontend.sdl) return;
  SdlWindow& sdl = *frontend.sdl;
  PumpEvents(sdl);
  const std::int64_t now = WallNow_ns();
  if (!ScreenChanged(sdl, machine, now)) return;
  if (!FrameAllowed(sdl.budget, now)) {
    ++frontend.counts.rateSkips;
    return;
  }
  DrawFrame(sdl, frontend.counts, machine, now);
  CountFrame(sdl.budget, now);
}

void PresentLastScreen(WindowFrontend& frontend, const pc::Machine& machine) {
  if (!frontend.sdl) return;
  SdlWindow& sdl = *frontend.sdl;
  PumpEvents(sdl);
  const std::int64_t now = WallNow_ns();
  if (!ScreenChanged(sdl, machine, now)) return;
  DrawFrame(sdl, frontend.counts, machine, now);
  CountFrame(sdl.budget, now);
}

bool KeyboardOpen(const WindowFrontend& frontend) {
  return frontend.sdl != nullptr && !frontend.sdl->foreign;
}

std::optional<std::uint16_t> ReadKeystroke(WindowFrontend& frontend) {
  if (!frontend.sdl) return std::nullopt;
  SdlWindow& sdl = *frontend.sdl;
  if (sdl.keys.empty()) {
    // The window's events are looked at once a tick of the coarse clock.
    const std::int64_t now = CoarseNow_ns();
    if (now == sdl.lastEventLook_ns) return std::nullopt;
    sdl.lastEventLook_ns = now;
    PumpEvents(sdl);
    if (sdl.keys.empty()) return std::nullopt;
  }
  const std::uint16_t word = sdl.keys.front();
  sdl.keys.pop_front();
  ++frontend.counts.keystrokes;
  return word;
}

void DiscardTypedKeys(WindowFrontend& frontend) {
  if (!frontend.sdl) return;
  PumpEvents(*frontend.sdl);
  frontend.sdl->keys.clear();
}

std::optional<int> TakeStopRequest(WindowFrontend& frontend) {
  if (!frontend.sdl || frontend.sdl->closeTaken) return std::nullopt;
  SdlWindow& sdl = *frontend.sdl;
  // Another program's window that went away ends the run as its close button would; its
  // events are looked at once a tick of the coarse clock (the screen may not change).
  if (sdl.foreign && !sdl.foreignGone) {
    const std::int64_t now = CoarseNow_ns();
    if (now != sdl.lastEventLook_ns) {
      sdl.lastEventLook_ns = now;
      PumpEvents(sdl);
    }
  }
  if (!sdl.closeAsked && !sdl.foreignGone) return std::nullopt;
  sdl.closeTaken = true;
  return SIGTERM;
}

void StopWindowFrontend(WindowFrontend& frontend, std::string_view text) {
  if (!frontend.sdl) return;
  const bool gone = frontend.sdl->foreignGone;
  const std::uint64_t id = frontend.sdl->options.windowId.value_or(0);
  frontend.sdl.reset();
  if (gone) {
    std::fprintf(stderr, "mazewalk: the window 0x%llx went away: the run ended\n",
                 static_cast<unsigned long long>(id));
  }
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

WindowPicture ReadWindowPicture(const WindowFrontend& frontend) {
  WindowPicture picture;
  if (!frontend.sdl) return picture;
  const SdlLibrary& lib = frontend.sdl->lib;
  SDL_Surface* surface = lib.GetWindowSurface(frontend.sdl->window);
  if (surface == nullptr) return picture;
  picture.width_px = surface->w;
  picture.height_px = surface->h;
  picture.pixels.reserve(static_cast<std::size_t>(surface->w * surface->h));
  if (SDL_MUSTLOCK(surface) && lib.LockSurface(surface) != 0) return {};
  const int bytes = surface->format->BytesPerPixel;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      Uint32 value = 0;
      std::memcpy(&value, row + x * bytes, static_cast<std::size_t>(bytes));
      pc::Rgb rgb;
      lib.GetRGB(value, surface->format, &rgb.red, &rgb.green, &rgb.blue);
      picture.pixels.push_back(rgb);
    }
  }
  if (SDL_MUSTLOCK(surface)) lib.UnlockSurface(surface);
  return picture;
}

}  // namespace host::window
