#include "platform/host/frontend.h"

#include <cstdio>

#include "platform/host/terminal/terminal_frontend.h"

namespace host {

Frontend::Frontend() = default;
Frontend::Frontend(Frontend&& other) noexcept = default;
Frontend& Frontend::operator=(Frontend&& other) noexcept = default;
Frontend::~Frontend() = default;

bool StartFrontend(Frontend& frontend, DisplayKind kind, std::string& error) {
  frontend = Frontend{};
  switch (kind) {
    case DisplayKind::Window:
      error = "--display window: this build has no window display";
      return false;
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal:
      frontend.terminal = std::make_unique<terminal::TerminalFrontend>();
      if (!terminal::StartTerminalFrontend(*frontend.terminal, {}, error)) {
        frontend.terminal.reset();
        return false;
      }
      break;
  }
  frontend.kind = kind;
  return true;
}

bool PresentFrame(Frontend& frontend, const pc::Machine& machine, FrameCall call) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Window:
      return false;
    case DisplayKind::Terminal: {
      terminal::TerminalFrontend& terminal = *frontend.terminal;
      if (call == FrameCall::BeforeFrameTime && !terminal::FrameWanted(terminal)) return false;
      if (call == FrameCall::Last) {
        terminal::PresentLastScreen(terminal, machine);
      } else {
        terminal::PresentScreen(terminal, machine);
      }
      return true;
    }
  }
  return false;
}

bool HasKeyboard(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Window:
      return false;
    case DisplayKind::Terminal:
      return terminal::KeyboardOpen(*frontend.terminal);
  }
  return false;
}

std::optional<std::uint16_t> ReadKeystroke(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Window:
      return std::nullopt;
    case DisplayKind::Terminal:
      return terminal::ReadKeystroke(*frontend.terminal);
  }
  return std::nullopt;
}

void DiscardTypedKeys(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Window:
      break;
    case DisplayKind::Terminal:
      terminal::DiscardTypedKeys(*frontend.terminal);
      break;
  }
}

std::string FrontendCounts(const Frontend& frontend) {
  const auto field = [](const char* name, std::uint64_t value) {
    return std::string(",\"") + name + "\":" + std::to_string(value);
  };
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Window:
      break;
    case DisplayKind::Terminal: {
      const terminal::TerminalCounts& counts = frontend.terminal->counts;
      return field("frames", counts.frames) + field("fullFrames", counts.full_frames) +
             field("bytes", counts.bytes) + field("rateSkips", counts.rate_skips) +
             field("backlogSkips", counts.backlog_skips) + field("lateFrames", counts.late_frames) +
             field("cutFrames", counts.cut_frames) + field("droppedFrames", counts.dropped_frames) +
             field("keystrokes", counts.keystrokes);
    }
  }
  return {};
}

void StopFrontend(Frontend& frontend, std::string_view text) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Window:
      // Nobody saw the virtual screen: what the user must read goes to standard error.
      if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
      break;
    case DisplayKind::Terminal:
      terminal::StopTerminalFrontend(*frontend.terminal, text);
      break;
  }
}

}  // namespace host
