#include "platform/host/frontend.h"

#include <cstdio>

namespace host {

bool StartFrontend(Frontend& frontend, DisplayKind kind, std::string& error) {
  frontend.kind = kind;
  switch (kind) {
    case DisplayKind::None:
      return true;
    case DisplayKind::Terminal:
      error = "--display terminal: not available in this build";
      return false;
  }
  return false;
}

void PresentFrame(Frontend& frontend, const pc::Machine& machine) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Terminal:
      break;
  }
  (void)machine;
}

bool HasKeyboard(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      return false;
    case DisplayKind::Terminal:
      return true;
  }
  return false;
}

std::optional<std::uint16_t> ReadKeystroke(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Terminal:
      break;
  }
  return std::nullopt;
}

void DiscardTypedKeys(Frontend& frontend) {
  (void)frontend;
}

void StopFrontend(Frontend& frontend, std::string_view text) {
  switch (frontend.kind) {
    case DisplayKind::None:
      // Nobody saw the virtual screen: what the user must read goes to standard error.
      if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
      break;
    case DisplayKind::Terminal:
      break;
  }
}

}  // namespace host
