#include "platform/host/host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/pc/keyboard.h"

namespace host {
namespace {

bool TerminalAttached() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strcmp(term, "dumb") == 0 || term[0] == '\0') return false;
  return isatty(STDIN_FILENO) || isatty(STDOUT_FILENO);
}

void PlanDeadline(Host& host, const pc::Machine& machine) {
  std::int64_t deadline = machine.timer.nextTick_ns;
  if (host.nextPress < host.options.presses.size()) {
    deadline = std::min(deadline, host.options.presses[host.nextPress].at_ns);
  }
  if (host.frontend.kind != DisplayKind::None) deadline = std::min(deadline, host.nextFrame_ns);
  if (host.pacing.clock == ClockMode::Real && !host.pacing.unlimited) {
    deadline = std::min(deadline, host.nextSlice_ns);
  }
  host.deadline_ns = deadline;
}

}  // namespace

bool StartHost(Host& host, const Options& options, pc::Machine& machine, std::string& error) {
  host.options = options;
  pc::MachineConfig config = options.machine;
  if (!options.startTimeGiven) {
    config.startSeconds = options.clock == ClockMode::Real ? LocalTimeOfDay() : 0.0;
  }
  pc::Boot(machine, config);
  machine.dos.stdinIsConsole = !options.presses.empty() || HostStdinIsTerminal();
  machine.dos.stdoutIsConsole = HostStdoutIsTerminal();

  if (!options.tracePath.empty() && !OpenTrace(host.trace, options.tracePath)) {
    error = "--trace: cannot write '" + options.tracePath + "': " + std::strerror(errno);
    return false;
  }
  if (!options.captureDir.empty() && !StartCapture(host.capture, options.captureDir)) {
    error = "--capture: cannot make the directory '" + options.captureDir + "'";
    return false;
  }
  DisplayKind display =
      options.display.value_or(TerminalAttached() ? DisplayKind::Terminal : DisplayKind::None);
  if (!StartFrontend(host.frontend, display, options, error)) {
    if (options.display) return false;
    error.clear();
    StartFrontend(host.frontend, DisplayKind::None, options, error);
  }
  host.pacing = StartPacing(options);
  host.nextSlice_ns = kPaceSlice_ns;
  host.nextFrame_ns = 0;
  PlanDeadline(host, machine);
  return true;
}

void Service(Host& host, pc::Machine& machine) {
  std::int64_t& now = machine.timer.now_ns;
  if (host.pacing.unlimited) now = std::max(now, WallElapsed_ns(host.pacing));
  pc::RunTimer(machine.memory, machine.timer);
  const auto& presses = host.options.presses;
  while (host.nextPress < presses.size() && presses[host.nextPress].at_ns <= now) {
    pc::PushKey(machine.memory, presses[host.nextPress].keyWord);
    ++host.nextPress;
  }
  if (host.frontend.kind != DisplayKind::None &&
      (now >= host.nextFrame_ns || FrameWanted(host.frontend))) {
    PresentFrame(host.frontend, machine);
    host.nextFrame_ns = now + kFrameInterval_ns;
  }
  if (host.pacing.clock == ClockMode::Real && !host.pacing.unlimited && now >= host.nextSlice_ns) {
    WaitForWallClock(host.pacing, now);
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
  if (const auto key = ReadKeystroke(host.frontend)) pc::PushKey(machine.memory, *key);
}

bool KeysCanArrive(const Host& host) {
  return HasKeyboard(host.frontend) || host.nextPress < host.options.presses.size();
}

void DiscardTypedKeys(Host& host) {
  DiscardTypedKeys(host.frontend);
}

void Trace(Host& host, const pc::Machine& machine, std::uint32_t random, std::uint64_t polls,
           std::string_view event, std::string_view fields) {
  TraceEvent(host.trace, {machine.timer.now_ns, random, polls}, event, fields);
}

bool HostStdinIsTerminal() {
  return isatty(STDIN_FILENO) != 0;
}
bool HostStdoutIsTerminal() {
  return isatty(STDOUT_FILENO) != 0;
}

int ReadStdinByte() {
  unsigned char byte = 0;
  for (;;) {
    const auto got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

void WriteStdout(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere to write: the output is lost, the run goes on
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PresentLastFrame(Host& host, const pc::Machine& machine) {
  PresentLastFrame(host.frontend, machine);
}

void StopHost(Host& host, std::string_view textForUser) {
  StopFrontend(host.frontend, textForUser);
  CloseTrace(host.trace);
}

}  // namespace host
