// A build without SDL: no windows. --display window is refused when the run starts.
#include "platform/host/window/window_frontend.h"

namespace host::window {

// The type is complete here, though empty, because the delete in SdlWindowDeleter needs a complete
// type.
struct SdlWindow {};

void SdlWindowDeleter::operator()(SdlWindow* window) const noexcept {
  delete window;
}

bool WindowsBuiltIn() {
  return false;
}

// Assigning a fresh WindowFrontend destroys any window held and zeroes the counts, so a refused
// start leaves sdl null.
bool StartWindowFrontend(WindowFrontend& frontend, const WindowOptions&, std::string& error) {
  frontend = WindowFrontend{};
  error = "--display window: this mazewalk was built without windows (no SDL 2)";
  return false;
}

bool FrameWanted(const WindowFrontend&) {
  return false;
}
void PresentScreen(WindowFrontend&, const pc::Machine&) {}
void PresentLastScreen(WindowFrontend&, const pc::Machine&) {}
bool KeyboardOpen(const WindowFrontend&) {
  return false;
}
// An empty optional is the header's answer for no key waiting, so a loop that reads until nothing
// is left ends at once.
std::optional<std::uint16_t> ReadKeystroke(WindowFrontend&) {
  return std::nullopt;
}
void DiscardTypedKeys(WindowFrontend&) {}
std::optional<int> TakeStopRequest(WindowFrontend&) {
  return std::nullopt;
}
void StopWindowFrontend(WindowFrontend&, std::string_view) {}
WindowPicture ReadWindowPicture(const WindowFrontend&) {
  return {};
}

}  // namespace host::window
