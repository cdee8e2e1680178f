#include "platform/host/host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host/signals.h"
#include "platform/host/window/screensaver.h"
#include "platform/pc/keyboard.h"

namespace host {
namespace {

bool TerminalAttached() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strcmp(term, "dumb") == 0 || term[0] == '\0') return false;
  return isatty(STDIN_FILENO) || isatty(STDOUT_FILENO);
}

bool WindowSystemNamed() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

void PlanDeadline(Host& host, const pc::Machine& machine) {
  std::int64_t deadline = machine.timer.nextTick_ns;
  if (host.nextPress < host.options.presses.size()) {
    deadline = std::min(deadline, host.options.presses[host.nextPress].at_ns);
  }
  if (host.frontend.kind != DisplayKind::None) deadline = std::min(deadline, host.nextFrame_ns);
  deadline = std::min(deadline, NextOutputFrame_ns(host.outputs));
  if (FrameGoingOut(host.frontend)) {
    deadline = std::min(deadline, machine.timer.now_ns + kFrameGoingOutLook_ns);
  }
  if (host.pacing.clock == ClockMode::Real && !host.pacing.unlimited) {
    deadline = std::min(deadline, host.nextSlice_ns);
  }
  host.deadline_ns = deadline;
}

// The signals that came since the last look, and a terminal given back for a stop that may
// be the run's again: an end asked for ends the run here; a stop gives the terminal back and
// stops the process; once it goes on, the pace resumes where it was and the terminal is
// taken again, or at a later call while another process group has it.
void TakeSignals(Host& host, const pc::Machine& machine) {
  const PendingSignals pending = TakePendingSignals();
  if (pending.stop != 0) {
    EndAskedFor(host.frontend);
    throw Stopped{pending.stop};
  }
  bool continued = pending.continued;
  if (pending.suspend != 0) {
    SuspendFrontend(host.frontend);
    host.givenBack = true;
    StopForJobControl(pending.suspend);
    continued = true;
  }
  if (continued) ResumePacing(host.pacing, machine.timer.now_ns);
  if (continued || host.givenBack) host.givenBack = !ResumeFrontend(host.frontend);
}

// Waits until the wall clock has caught up with emulated time, watching the keyboard: when
// the user types meanwhile, the wait ends and the program runs on to its next key poll,
// which reads the key (the pace catches up at the next slice). Sleeps blind while a key is
// already in the BIOS buffer, or the keyboard is not the program's console.
void WaitForWallClockOrKey(Host& host, const pc::Machine& machine) {
  const std::int64_t emulated_ns = machine.timer.now_ns;
  if (host.pacing.clock != ClockMode::Real) return;
  const std::int64_t ahead_ns = emulated_ns - WallElapsed_ns(host.pacing);
  if (ahead_ns <= 0) return;
  const bool watch =
      machine.dos.stdinIsConsole && !NothingToFeed(host) && pc::KeyBufferEmpty(machine.memory);
  if (watch && WaitForTyping(host.frontend, ahead_ns)) return;
  WaitForWallClock(host.pacing, emulated_ns);
}

// The frame hub: each frame the host shows goes from here, once, to the frontend and to the
// outputs, which take it when their own frame time has come. Whether the frontend took it
// as a frame.
bool ShowFrame(Host& host, const pc::Machine& machine, FrameCall call) {
  OutputFrame(host.outputs, machine);
  return PresentFrame(host.frontend, machine, call);
}

}  // namespace

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: this one, the lower ones being open by now.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool StartHost(Host& host, const Options& options, pc::Machine& machine, std::string& error) {
  host.options = options;
  pc::MachineConfig config = options.machine;
  if (!options.startTimeGiven) {
    config.startSeconds = options.clock == ClockMode::Real ? LocalTimeOfDay() : 0.0;
  }
  pc::Boot(machine, config);
  // A screensaver's window, when one is given (or the root), is where a run without
  // --display goes; else the terminal it was started from, else (as from a desktop's
  // launcher) a window when there is a window system, and nowhere when that cannot be had.
  const bool screensaver = options.windowId || options.root || window::ScreensaverWindow();
  const bool displayChosen = options.display || screensaver;
  const DisplayKind display = options.display.value_or(screensaver           ? DisplayKind::Window
                                                       : TerminalAttached()  ? DisplayKind::Terminal
                                                       : WindowSystemNamed() ? DisplayKind::Window
                                                                             : DisplayKind::None);

  error = CheckOutputs(options.outputs);
  if (!error.empty()) return false;
  if (!StartFrontend(host.frontend, display, options, error)) {
    if (displayChosen) return false;
    error.clear();
    StartFrontend(host.frontend, DisplayKind::None, options, error);
  }
  // A window or a page is the PC's own screen and keyboard: the program's console, whatever
  // the host's standard streams are.
  const bool windowConsole =
      host.frontend.kind == DisplayKind::Window || host.frontend.kind == DisplayKind::Web;
  machine.dos.stdinIsConsole = !options.presses.empty() || windowConsole || HostStdinIsTerminal();
  machine.dos.stdoutIsConsole = windowConsole || HostStdoutIsTerminal();
  if (!OpenOutputs(host.outputs, options.outputs, options.framesPerSecond, error)) return false;
  host.pacing = StartPacing(options.clock, options.speed);
  host.nextSlice_ns = kPaceSlice_ns;
  host.nextFrame_ns = 0;
  PlanDeadline(host, machine);
  return true;
}

void Service(Host& host, pc::Machine& machine) {
  if (gSignalsPending != 0 || host.givenBack) TakeSignals(host, machine);
  if (const auto stop = TakeStopRequest(host.frontend)) throw Stopped{*stop};
  std::int64_t& now = machine.timer.now_ns;
  if (host.pacing.unlimited) now = std::max(now, WallElapsed_ns(host.pacing));
  pc::RunTimer(machine.memory, machine.timer);
  const auto& presses = host.options.presses;
  while (host.nextPress < presses.size() && presses[host.nextPress].at_ns <= now) {
    pc::PushKey(machine.memory, presses[host.nextPress].keyWord);
    ++host.nextPress;
  }
  const FrameCall frame =
      now >= host.nextFrame_ns ? FrameCall::AtFrameTime : FrameCall::BeforeFrameTime;
  if (ShowFrame(host, machine, frame)) host.nextFrame_ns = now + screen::kRefresh_ns;
  if (host.pacing.clock == ClockMode::Real && !host.pacing.unlimited && now >= host.nextSlice_ns) {
    WaitForWallClockOrKey(host, machine);
    host.nextSlice_ns = now + kPaceSlice_ns;
  }
  PlanDeadline(host, machine);
}

void Idle(Host& host, pc::Machine& machine, std::int64_t duration_ns) {
  std::int64_t& now = machine.timer.now_ns;
  const std::int64_t until = now + duration_ns;
  while (now < until) {
    now = std::min(until, std::max(now, host.deadline_ns));
    if (host.pacing.unlimited) {
      // Full speed has no emulated clock of its own: idle time is wall time.
      WaitForWallClock(host.pacing, now);
    } else if (host.pacing.clock == ClockMode::Virtual && HasKeyboard(host.frontend)) {
      // Waiting for a person at the keyboard: emulated time may run ahead, but the wait
      // must not keep a core busy.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Service(host, machine);
  }
}

void FeedKeyboard(Host& host, pc::Machine& machine) {
  if (NothingToFeed(host)) return;
  if (!pc::KeyBufferEmpty(machine.memory)) return;
  if (const auto key = ReadKeystroke(host.frontend, machine)) pc::PushKey(machine.memory, *key);
}

bool KeysCanArrive(const Host& host) {
  return (HasKeyboard(host.frontend) && host.frontend.kind != DisplayKind::None) ||
         host.nextPress < host.options.presses.size();
}

void DiscardTypedKeys(Host& host) {
  DiscardTypedKeys(host.frontend);
}

void Trace(Host& host, const pc::Machine& machine, std::uint32_t random, std::uint64_t polls,
           std::string_view event, std::string_view fields) {
  OutputEvent(host.outputs, {machine.timer.now_ns, random, polls}, event, fields);
}

bool HostStdinIsTerminal() {
  return isatty(STDIN_FILENO) != 0;
}
bool HostStdoutIsTerminal() {
  return isatty(STDOUT_FILENO) != 0;
}

int ReadStdinByte(Host& host, pc::Machine& machine) {
  unsigned char byte = 0;
  for (;;) {
    // A wait that a signal ends (poll is never restarted), so that the signal is taken now.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, -1) < 0 && errno == EINTR) {
      if (gSignalsPending != 0) TakeSignals(host, machine);
      continue;
    }
    const auto got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0 && host.inputError.empty()) {
      host.inputError =
          std::string("cannot read standard input, taken as its end: ") + std::strerror(errno);
    }
    return -1;
  }
}

void WriteStdout(Host& host, std::string_view bytes) {
  while (!bytes.empty() && host.outputError.empty()) {
    const auto put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      pollfd output{STDOUT_FILENO, POLLOUT, 0};
      poll(&output, 1, -1);
      continue;
    }
    if (put <= 0) {
      host.outputError =
          std::string("cannot write standard output: ") + std::strerror(put < 0 ? errno : EIO);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PresentLastFrame(Host& host, const pc::Machine& machine) {
  ShowFrame(host, machine, FrameCall::Last);
}

void StopHost(Host& host, std::string_view textForUser) {
  StopFrontend(host.frontend, textForUser);
  CloseOutputs(host.outputs);
}

std::vector<std::string> OutputFailures(const Host& host) {
  std::vector<std::string> failures;
  if (!host.outputError.empty()) failures.push_back(host.outputError);
  AppendOutputFailures(host.outputs, failures);
  return failures;
}

}  // namespace host
