/*
 * Loads SDL 2 at run time and fills a table of its entry points. OpenSdlLibrary runs Open once and
 * keeps the result, good or bad, for every later caller. The table is handed out only when each
 * listed function was found, so callers need not test the pointers.
 */
#include "platform/host/window/sdl_library.h"

#include <dlfcn.h>

namespace host::window {
namespace {

struct Opened {
  SdlLibrary library{};
  bool ready = false;
  std::string error;
};

Opened Open() {
  Opened opened;
  // RTLD_LOCAL: SDL's symbols stay out of the process's namespace (and its X libraries
  // with them), reached through the table alone.
  opened.library.handle = dlopen(kSdlLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (opened.library.handle == nullptr) {
    opened.error = std::string("--display window: SDL 2 is not installed (") + kSdlLibraryFile +
                   ", Debian's libsdl2-2.0-0)";
    return opened;
  }
  void* const handle = opened.library.handle;
  const char* missing = nullptr;
  const auto find = [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
    // Only the first name not found is kept, for the message.
    if (entry == nullptr && missing == nullptr) missing = name;
  };
// For CreateWindow this becomes find(opened.library.CreateWindow, "SDL_CreateWindow"), so the list
// in the header drives both the members and the lookups.
#define MAZEWALK_SDL_FIND(name) find(opened.library.name, "SDL_" #name);
  MAZEWALK_SDL_FUNCTIONS(MAZEWALK_SDL_FIND)
#undef MAZEWALK_SDL_FIND
  if (missing != nullptr) {
    opened.error =
        std::string("--display window: the SDL 2 installed is too old (it has no ") + missing + ")";
    return opened;
  }
  opened.ready = true;
  return opened;
}

}  // namespace

const SdlLibrary* OpenSdlLibrary(std::string& error) {
  // A local static is initialised once even if threads arrive together, and the pointer returned
  // below stays valid until the process exits.
  static const Opened opened = Open();
  if (!opened.ready) {
    error = opened.error;
    return nullptr;
  }
  return &opened.library;
}

}  // namespace host::window
