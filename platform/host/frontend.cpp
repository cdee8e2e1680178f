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
      if (terminal::StartTerminalFrontend(frontend.terminal, {}, error)) return true;
      frontend.kind = DisplayKind::None;
      return false;
    case DisplayKind::Window: {
      // Drawn into the given window, else into a screensaver's when it gives one.
      const auto windowId = options.windowId ? options.windowId : window::ScreensaverWindow();
      if (window::StartWindowFrontend(
              frontend.window, {options.machine.adapter, options.fullscreen, windowId}, error)) {
        return true;
      }
      frontend.kind = DisplayKind::None;
      return false;
    }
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
    case DisplayKind::Window:
      window::PresentScreen(frontend.window, machine);
      break;
  }
}

bool FrameWanted(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      return false;
    case DisplayKind::Terminal:
      return terminal::FrameWanted(frontend.terminal);
    case DisplayKind::Window:
      return window::FrameWanted(frontend.window);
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
    case DisplayKind::Window:
      window::PresentLastScreen(frontend.window, machine);
      break;
  }
}

bool HasKeyboard(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      return false;
    case DisplayKind::Terminal:
      return terminal::KeyboardOpen(frontend.terminal);
    case DisplayKind::Window:
      return window::KeyboardOpen(frontend.window);
  }
  return false;
}

std::optional<std::uint16_t> ReadKeystroke(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal:
      return terminal::ReadKeystroke(frontend.terminal);
    case DisplayKind::Window:
      return window::ReadKeystroke(frontend.window);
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
    case DisplayKind::Window:
      window::DiscardTypedKeys(frontend.window);
      break;
  }
}

std::optional<int> TakeStopRequest(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Terminal:
      break;
    case DisplayKind::Window:
      return window::TakeStopRequest(frontend.window);
  }
  return std::nullopt;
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
    case DisplayKind::Window: {
      const window::WindowCounts& counts = frontend.window.counts;
      return ",\"frames\":" + std::to_string(counts.frames) +
             ",\"fullFrames\":" + std::to_string(counts.fullFrames) +
             ",\"rateSkips\":" + std::to_string(counts.rateSkips) +
             ",\"keystrokes\":" + std::to_string(counts.keystrokes);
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
    case DisplayKind::Window:
      window::StopWindowFrontend(frontend.window, text);
      break;
  }
}

}  // namespace host
