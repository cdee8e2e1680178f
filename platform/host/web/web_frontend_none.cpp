// A build for a host with no web page around it: --display web is the WebAssembly build's.
#include "platform/host/web/web_frontend.h"

namespace host::web {

bool PagesBuiltIn() {
  return false;
}

bool StartWebFrontend(WebFrontend& frontend, const WebOptions&, std::string& error) {
  frontend = WebFrontend{};
  error = "--display web: only the WebAssembly build runs in a web page";
  return false;
}

bool FrameWanted(const WebFrontend&) {
  return false;
}
void PresentScreen(WebFrontend&, const pc::Machine&) {}
void PresentLastScreen(WebFrontend&, const pc::Machine&) {}
bool KeyboardOpen(const WebFrontend&) {
  return false;
}
std::optional<std::uint16_t> ReadKeystroke(WebFrontend&, const pc::Machine&) {
  return std::nullopt;
}
void DiscardTypedKeys(WebFrontend&) {}
void StopWebFrontend(WebFrontend&, std::string_view) {}

}  // namespace host::web
