#include "platform/host/frontend.h"

#include <cstdio>

namespace host {

bool StartFrontend(Frontend& frontend, DisplayKind kind, const Options& options,
                   std::string& error) {
  frontend.kind = kind;
  switch (kind) {
    case DisplayKind::None:
      return true;
    case DisplayKind::Terminal:
      if (terminal::StartTerminalFrontend(frontend.terminal, {}, error)) {
        frontend.terminal.cellPicture.cells = options.cells;
        return true;
      }
      frontend.kind = DisplayKind::None;
      return false;
  }
  return false;
}

void PresentFrame(Frontend& frontend, const pc::Machine& machine) {
  switch (frontend.kind) {
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal:
      terminal::PresentScreen(frontend.terminal, machine);
      break;
  }
}

bool FrameWanted(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      return false;
    case DisplayKind::Terminal:
      return terminal::FrameWanted(frontend.terminal);
  }
  return false;
}

void PresentLastFrame(Frontend& frontend, const pc::Machine& machine) {
  switch (frontend.kind) {
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal:
      terminal::PresentLastScreen(frontend.terminal, machine);
      break;
  }
}

bool HasKeyboard(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      return false;
    case DisplayKind::Terminal:
      return terminal::KeyboardOpen(frontend.terminal);
  }
  return false;
}

std::optional<std::uint16_t> ReadKeystroke(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal:
      return terminal::ReadKeystroke(frontend.terminal);
  }
  return std::nullopt;
}

void DiscardTypedKeys(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal:
      terminal::DiscardTypedKeys(frontend.terminal);
      break;
  }
}

std::string FrontendCounts(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal: {
      const terminal::TerminalCounts& counts = frontend.terminal.counts;
      const auto field = [](const char* name, std::uint64_t value) {
        return std::string(",\"") + name + "\":" + std::to_string(value);
      };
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
      // Nobody saw the virtual screen: what the user must read goes to standard error.
      if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
      break;
    case DisplayKind::Terminal:
      terminal::StopTerminalFrontend(frontend.terminal, text);
      break;
  }
}

}  // namespace host
