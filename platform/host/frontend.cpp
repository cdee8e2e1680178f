/*
 * Starts the terminal, window or web frontend, or none, and passes the host's later calls on to
 * the one that runs. StartFrontend sets the kind last, once the frontend behind the matching
 * pointer has started; the other functions switch on that kind and may then use its pointer
 * untested. Kind None is the exception: the terminal pointer may hold a console opened for keys
 * alone, or nothing, so it is tested there. Frames go out through PresentFrame, keystrokes and
 * stop requests come back through ReadKeystroke and TakeStopRequest, and SuspendFrontend and
 * ResumeFrontend work as a pair around a job control stop.
 */
#include "platform/host/frontend.h"

#include <unistd.h>

#include <cstdio>

#include "platform/host/signals.h"
#include "platform/host/terminal/terminal_frontend.h"
#include "platform/host/web/web_frontend.h"
#include "platform/host/window/screensaver.h"
#include "platform/host/window/window_frontend.h"

namespace host {

// These four are defined here, where the three frontend types are complete. The header only
// declares those types, and a unique_ptr needs the whole type to delete what it holds, so code
// that sees the header alone could not compile them.
Frontend::Frontend() = default;
Frontend::Frontend(Frontend&& other) noexcept = default;
Frontend& Frontend::operator=(Frontend&& other) noexcept = default;
Frontend::~Frontend() = default;

namespace {

// With no display, keys still come from the terminal that is the program's console (its
// standard input, not redirected): opened afresh by its name, so that the shell's own
// descriptor keeps its flags.
void StartConsoleKeys(Frontend& frontend) {
  if (isatty(STDIN_FILENO) == 0) return;
  // ttyname can fail even where isatty held, as when the device has no name in this file system.
  // The run then goes on without console keys.
  const char* device = ttyname(STDIN_FILENO);
  if (device == nullptr) return;
  terminal::TtyOptions tty;
  tty.devicePath = device;
  tty.screen = false;
  auto keys = std::make_unique<terminal::TerminalFrontend>();
  std::string ignored;  // no keys then, as with standard input redirected
  // Kept only once it has started, so under kind None a pointer that is not null means keys can be
  // read. A failure leaves it null, and StartFrontend still returns true.
  if (terminal::StartTerminalFrontend(*keys, tty, ignored)) frontend.terminal = std::move(keys);
}

}  // namespace

bool StartFrontend(Frontend& frontend, DisplayKind kind, const Options& options,
                   std::string& error) {
  // Destroys what an earlier start left and sets the kind to None. The kind stays so until the
  // start has succeeded, so each early return below leaves the state the header promises.
  frontend = Frontend{};
  switch (kind) {
    case DisplayKind::None:
      if (options.consoleKeys) StartConsoleKeys(frontend);
      break;
    case DisplayKind::Terminal: {
      frontend.terminal = std::make_unique<terminal::TerminalFrontend>();
      terminal::TerminalStartOptions start;
      start.protocol = options.pixelProtocol;
      start.cells = options.cells;
      start.interrupt = &gSignalsPending;  // a signal in the start-up wait is taken at once
      start.framesPerSecond = options.framesPerSecond;
      terminal::TtyOptions tty;
      tty.signalKeysUnlessStdin = true;
      if (!terminal::StartTerminalFrontend(*frontend.terminal, tty, error, start)) {
        // Under kind None a terminal left here would be taken for the console opened for keys, and
        // WaitForTyping or StopFrontend would use one that never started.
        frontend.terminal.reset();
        return false;
      }
      break;
    }
    case DisplayKind::Window: {
      // Drawn into the given window, else into a screensaver's when it gives one, else on
      // the root window when asked.
      auto windowId = options.windowId ? options.windowId : window::ScreensaverWindow();
      if (!windowId && options.root) {
        windowId = window::HackRootWindow(error);
        // The start ends before a WindowFrontend is made, so there is nothing to reset.
        if (!windowId) return false;
      }
      frontend.window = std::make_unique<window::WindowFrontend>();
      if (!window::StartWindowFrontend(
              *frontend.window,
              {options.machine.adapter, options.fullscreen, windowId, options.framesPerSecond},
              error)) {
        frontend.window.reset();
        return false;
      }
      break;
    }
    case DisplayKind::Web:
      frontend.web = std::make_unique<web::WebFrontend>();
      if (!web::StartWebFrontend(*frontend.web, {options.machine.adapter}, error)) {
        frontend.web.reset();
        return false;
      }
      break;
  }
  // Set only now: from here on the kind vouches for its pointer, which the functions below follow
  // without a null test.
  frontend.kind = kind;
  return true;
}

// The result moves the host's frame time: Service sets nextFrame_ns a kRefresh_ns ahead only on
// true. Before the frame time the frontend is asked first whether it wants a frame; at the frame
// time, and for the last one, it is called without asking.
bool PresentFrame(Frontend& frontend, const pc::Machine& machine, FrameCall call) {
  switch (frontend.kind) {
    case DisplayKind::None:
      return false;
    case DisplayKind::Terminal: {
      terminal::TerminalFrontend& terminal = *frontend.terminal;
      if (call == FrameCall::BeforeFrameTime && !terminal::FrameWanted(terminal)) {
        // A terminal that wants no new frame still gets its turn, unlike the window and the page.
        // While FrameGoingOut holds, the host plans its next Service at most kFrameGoingOutLook_ns
        // ahead, and before the frame time that call arrives here.
        terminal::ContinueScreen(terminal);
        return false;
      }
      if (call == FrameCall::Last) {
        terminal::PresentLastScreen(terminal, machine);
      } else {
        terminal::PresentScreen(terminal, machine);
      }
      return true;
    }
    case DisplayKind::Window: {
      window::WindowFrontend& window = *frontend.window;
      if (call == FrameCall::BeforeFrameTime && !window::FrameWanted(window)) return false;
      if (call == FrameCall::Last) {
        window::PresentLastScreen(window, machine);
      } else {
        window::PresentScreen(window, machine);
      }
      return true;
    }
    case DisplayKind::Web: {
      web::WebFrontend& web = *frontend.web;
      if (call == FrameCall::BeforeFrameTime && !web::FrameWanted(web)) return false;
      if (call == FrameCall::Last) {
        web::PresentLastScreen(web, machine);
      } else {
        web::PresentScreen(web, machine);
      }
      return true;
    }
  }
  return false;
}

// A console opened for keys under kind None shows no frames, so it never makes the host plan the
// extra looks.
bool FrameGoingOut(const Frontend& frontend) {
  return frontend.kind == DisplayKind::Terminal && terminal::FrameGoingOut(*frontend.terminal);
}

// With a virtual clock, Idle sleeps a millisecond a step while this holds, so it must turn false
// once the keyboard is gone, or an unattended run would be slowed for nobody.
bool HasKeyboard(const Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      return frontend.terminal != nullptr && terminal::KeyboardOpen(*frontend.terminal);
    case DisplayKind::Terminal:
      return terminal::KeyboardOpen(*frontend.terminal);
    case DisplayKind::Window:
      return window::KeyboardOpen(*frontend.window);
    case DisplayKind::Web:
      return web::KeyboardOpen(*frontend.web);
  }
  return false;
}

// On false the host sleeps out the time that is left, so the window and the page can answer at
// once without the run getting ahead of the wall clock.
bool WaitForTyping(Frontend& frontend, std::int64_t wait_ns) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Terminal:
      return frontend.terminal != nullptr && terminal::WaitForTyping(*frontend.terminal, wait_ns);
    case DisplayKind::Window:
    case DisplayKind::Web:
      return false;
  }
  return false;
}

std::optional<std::uint16_t> ReadKeystroke(Frontend& frontend, const pc::Machine& machine) {
  switch (frontend.kind) {
    case DisplayKind::None:
      if (frontend.terminal == nullptr) return std::nullopt;
      return terminal::ReadKeystroke(*frontend.terminal);
    case DisplayKind::Terminal:
      return terminal::ReadKeystroke(*frontend.terminal);
    case DisplayKind::Window:
      return window::ReadKeystroke(*frontend.window);
    case DisplayKind::Web:
      return web::ReadKeystroke(*frontend.web, machine);
  }
  return std::nullopt;
}

std::optional<int> TakeStopRequest(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Terminal:
    case DisplayKind::Web:
      return std::nullopt;
    case DisplayKind::Window:
      return window::TakeStopRequest(*frontend.window);
  }
  return std::nullopt;
}

// Goes by the pointer and not the kind, to reach the console opened for keys as well as the
// display's terminal. The host calls it just before it throws Stopped, so the flag is set by the
// time the terminal is stopped.
void EndAskedFor(Frontend& frontend) {
  if (frontend.terminal != nullptr) frontend.terminal->endAskedFor = true;
}

void DiscardTypedKeys(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
      if (frontend.terminal != nullptr) terminal::DiscardTypedKeys(*frontend.terminal);
      break;
    case DisplayKind::Terminal:
      terminal::DiscardTypedKeys(*frontend.terminal);
      break;
    case DisplayKind::Window:
      window::DiscardTypedKeys(*frontend.window);
      break;
    case DisplayKind::Web:
      web::DiscardTypedKeys(*frontend.web);
      break;
  }
}

std::string FrontendCounts(const Frontend& frontend) {
  // Each field brings its own leading comma, so the result can follow fields already written: a
  // count of 12 frames gives ,"frames":12 and kind None adds nothing at all.
  const auto field = [](const char* name, std::uint64_t value) {
    return std::string(",\"") + name + "\":" + std::to_string(value);
  };
  switch (frontend.kind) {
    case DisplayKind::None:
      break;
    case DisplayKind::Terminal: {
      const terminal::TerminalCounts& counts = frontend.terminal->counts;
      return field("frames", counts.frames) + field("fullFrames", counts.fullFrames) +
             field("bytes", counts.bytes) + field("rateSkips", counts.rateSkips) +
             field("backlogSkips", counts.backlogSkips) + field("lateFrames", counts.lateFrames) +
             field("cutFrames", counts.cutFrames) + field("droppedFrames", counts.droppedFrames) +
             field("keystrokes", counts.keystrokes) + field("changedPixels", counts.changedPixels) +
             field("pixelBytes", counts.pixelBytes) + terminal::ChoiceFields(*frontend.terminal);
    }
    case DisplayKind::Window: {
      const window::WindowCounts& counts = frontend.window->counts;
      return field("frames", counts.frames) + field("fullFrames", counts.fullFrames) +
             field("rateSkips", counts.rateSkips) + field("keystrokes", counts.keystrokes);
    }
    case DisplayKind::Web: {
      const web::WebCounts& counts = frontend.web->counts;
      return field("frames", counts.frames) + field("rateSkips", counts.rateSkips) +
             field("keystrokes", counts.keystrokes) + field("pauses", counts.pauses);
    }
  }
  return {};
}

void StopFrontend(Frontend& frontend, std::string_view text) {
  switch (frontend.kind) {
    case DisplayKind::None:
      // The console was taken for keys only, so it is given no text. It is given back first,
      // before anything is written to standard error, which may be the same terminal.
      if (frontend.terminal != nullptr) terminal::StopTerminalFrontend(*frontend.terminal, {});
      // Nobody saw the virtual screen: what the user must read goes to standard error.
      if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
      break;
    case DisplayKind::Terminal:
      terminal::StopTerminalFrontend(*frontend.terminal, text);
      break;
    case DisplayKind::Window:
      window::StopWindowFrontend(*frontend.window, text);
      break;
    case DisplayKind::Web:
      web::StopWebFrontend(*frontend.web, text);
      break;
  }
}

void SuspendFrontend(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Terminal:
      if (frontend.terminal != nullptr) terminal::SuspendTerminalFrontend(*frontend.terminal);
      break;
    case DisplayKind::Window:
    case DisplayKind::Web:
      break;  // a window or a page is no one else's to have meanwhile
  }
}

// On false the host keeps givenBack set and tries again at its next Service. With no terminal
// there is nothing to take back, so the answer must be true, or the host would go on trying to the
// end of the run.
bool ResumeFrontend(Frontend& frontend) {
  switch (frontend.kind) {
    case DisplayKind::None:
    case DisplayKind::Terminal:
      return frontend.terminal == nullptr || terminal::ResumeTerminalFrontend(*frontend.terminal);
    case DisplayKind::Window:
    case DisplayKind::Web:
      return true;
  }
  return true;
}

}  // namespace host
