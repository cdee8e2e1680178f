// Another program's X window, drawn into (--window-id, a screensaver's window): checked to
// be one before the run, its changes of size and its uncovered parts reported to SDL as for
// a window of our own, and its going away noticed as an event or as a failed request on it,
// where Xlib would print its error and end the process.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/host/window/sdl_library.h"

namespace host::window {

// Whether `id` names a window on the X display (DISPLAY); else false, with a one-line reason.
bool CheckForeignWindow(std::uint64_t id, std::string& error);

// Asks for the window's ConfigureNotify, Expose and DestroyNotify on SDL's own connection
// (SDL turns the first two into its window events) and takes Xlib's errors on the window
// from then on. False with a reason when the window is gone already.
bool WatchForeignWindow(const SdlLibrary& sdl, SDL_Window* window, std::uint64_t id,
                        std::string& error);
// Whether SDL's SDL_SYSWMEVENT message is the window's end (destroyed or its id no longer a
// window).
bool EndsForeignWindow(const SDL_SysWMmsg* message);
// Whether a request on the window failed since it was watched: it is no window any more.
bool ForeignWindowFailed();
// Gives Xlib its error handler back (once SDL has closed its connection).
void StopWatchingForeignWindow();

}  // namespace host::window
