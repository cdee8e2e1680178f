// The virtual PC in a window of its own (or drawn into another program's window, as a
// screensaver): its screen at 4:3, scaled to the nearest dot, at most --fps frames a
// second of wall time and only when it changed; its keyboard read from the window's key presses.
// The window's close button asks the run to end, as SIGTERM does.
// Everything SDL stays in window_frontend.cpp (and foreign_window.cpp, for another
// program's X window), which open SDL when a window is asked for (sdl_library.h); a build
// without SDL's headers has no windows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/frame_budget.h"
#include "platform/pc/machine.h"
#include "platform/pc/palette.h"

namespace host::window {

struct WindowOptions {
  pc::Adapter adapter = pc::Adapter::Vga;  // the text modes' cell height follows it
  bool fullscreen = false;
  std::optional<std::uint64_t> windowId;          // draw into this X window, not one of our own
  int framesPerSecond = kDefaultFramesPerSecond;  // at most
};

// What the frontend did, for the trace.
struct WindowCounts {
  std::uint64_t frames = 0;
  std::uint64_t fullFrames = 0;  // drawn whole, not only the rows that changed
  std::uint64_t rateSkips = 0;   // changes held back: the frame rate's frames went out already
  std::uint64_t keystrokes = 0;
};

struct SdlWindow;  // the window and what it shows; defined with the SDL code
struct SdlWindowDeleter {
  void operator()(SdlWindow* window) const noexcept;
};

struct WindowFrontend {
  std::unique_ptr<SdlWindow, SdlWindowDeleter> sdl;
  WindowCounts counts{};
};

// Whether this build can open windows at all (it was built with SDL's headers; SDL itself
// may still be missing when the run starts).
bool WindowsBuiltIn();

// Opens SDL and the window (or takes the given one, once it is found to be a window).
// False with a one-line reason when it cannot.
bool StartWindowFrontend(WindowFrontend& frontend, const WindowOptions& options,
                         std::string& error);
// Whether a frame should be presented now: the window needs drawing again (uncovered,
// resized) or the text cursor's blink is due.
bool FrameWanted(const WindowFrontend& frontend);
// Draws what changed on the machine's screen, unless the frame rate holds it back.
void PresentScreen(WindowFrontend& frontend, const pc::Machine& machine);
// Draws the screen as it is now, whatever the frame rate.
void PresentLastScreen(WindowFrontend& frontend, const pc::Machine& machine);
// Whether keys can come: a window of our own that is open.
bool KeyboardOpen(const WindowFrontend& frontend);
// One key pressed in the window, as a key word, if one is waiting; never waits.
std::optional<std::uint16_t> ReadKeystroke(WindowFrontend& frontend);
// Drops the keys pressed and not read yet.
void DiscardTypedKeys(WindowFrontend& frontend);
// SIGTERM, once, when the window's close button asked the run to end.
std::optional<int> TakeStopRequest(WindowFrontend& frontend);
// Closes the window, then writes `text` (the error report) on standard error, where the
// user can still read it.
void StopWindowFrontend(WindowFrontend& frontend, std::string_view text);

// What the window shows now, read back from it, a colour a pixel, row by row.
struct WindowPicture {
  int width_px = 0;
  int height_px = 0;
  std::vector<pc::Rgb> pixels;
};
WindowPicture ReadWindowPicture(const WindowFrontend& frontend);

}  // namespace host::window
