// SDL 2, opened when a window is first asked for and kept for the rest of the process: a
// run in the terminal or with no display maps neither SDL nor the X libraries under it, and
// mazewalk runs where SDL is not installed (it then refuses --display window). Only the
// window frontend calls it, through this table of the entry points it uses; the build needs
// SDL's headers, not its library.
#pragma once

#include <SDL.h>

#include <string>

namespace host::window {

// Each entry point under its name without the "SDL_" prefix: SdlLibrary::CreateWindow is
// SDL_CreateWindow.
// clang-format off
#define MAZEWALK_SDL_FUNCTIONS(X) \
  X(CreateRGBSurfaceWithFormat) \
  X(CreateRGBSurfaceWithFormatFrom) \
  X(CreateWindow) \
  X(CreateWindowFrom) \
  X(DestroyWindow) \
  X(EventState) \
  X(FreeSurface) \
  X(GetCurrentVideoDriver) \
  X(GetDisplayBounds) \
  X(GetDisplayUsableBounds) \
  X(GetError) \
  X(GetRGB) \
  X(GetWindowFlags) \
  X(GetWindowSurface) \
  X(InitSubSystem) \
  X(LockSurface) \
  X(MapRGB) \
  X(PollEvent) \
  X(Quit) \
  X(SetHint) \
  X(SetWindowFullscreen) \
  X(SetWindowIcon) \
  X(SetWindowMinimumSize) \
  X(ShowCursor) \
  X(StopTextInput) \
  X(UnlockSurface) \
  X(UpdateWindowSurfaceRects) \
  X(UpperBlit)
// clang-format on

#define MAZEWALK_SDL_ENTRY(name) decltype(&::SDL_##name) name = nullptr;
struct SdlLibrary {
  void* handle = nullptr;  // dlopen's, for the entry points that need more of SDL's headers
  MAZEWALK_SDL_FUNCTIONS(MAZEWALK_SDL_ENTRY)
};
#undef MAZEWALK_SDL_ENTRY

// The library's file, as its package installs it (Debian: libsdl2-2.0-0).
inline constexpr const char* kSdlLibraryFile = "libSDL2-2.0.so.0";

// SDL 2, opened on the first call; nullptr, with a one-line reason in error, when it
// cannot be (not installed, or missing an entry point). Later calls give the same answer.
const SdlLibrary* OpenSdlLibrary(std::string& error);

}  // namespace host::window
