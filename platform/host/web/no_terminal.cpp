// The WebAssembly build has no terminal to draw on (a page is its screen and keyboard):
// the terminal frontend's entry points for a build without it. --display terminal is
// refused when the run starts, and without a display there are no console keys.
#include "platform/host/terminal/talk/tty.h"
#include "platform/host/terminal/terminal_frontend.h"

namespace host::terminal {

void RestoreTerminal() {}
TtySession::~TtySession() = default;

bool StartTerminalFrontend(TerminalFrontend& frontend, const TtyOptions&, std::string& error,
                           const TerminalStartOptions&) {
  frontend.tty.reset();
  error = "--display terminal: this mazewalk runs in a web page, with no terminal";
  return false;
}
CellSize CellSizeNow(const TerminalFrontend&) {
  return {0, 0};
}
bool FrameWanted(const TerminalFrontend&) {
  return false;
}
bool FrameGoingOut(const TerminalFrontend&) {
  return false;
}
void ContinueScreen(TerminalFrontend&) {}
void PresentScreen(TerminalFrontend&, const pc::Machine&) {}
void PresentLastScreen(TerminalFrontend&, const pc::Machine&) {}
bool KeyboardOpen(const TerminalFrontend&) {
  return false;
}
std::optional<std::uint16_t> ReadKeystroke(TerminalFrontend&) {
  return std::nullopt;
}
bool WaitForTyping(TerminalFrontend&, std::int64_t) {
  return false;
}
std::string ChoiceFields(const TerminalFrontend&) {
  return {};
}
void DiscardTypedKeys(TerminalFrontend&) {}
void StopTerminalFrontend(TerminalFrontend&, std::string_view) {}
void SuspendTerminalFrontend(TerminalFrontend&) {}
bool ResumeTerminalFrontend(TerminalFrontend&) {
  return true;
}

}  // namespace host::terminal
