// The host around the virtual PC: pacing, the frontend, captures, the trace, scheduled
// keys and the host's standard input and output. The platform services call Spend for
// every service call and Sync wherever the program may wait on the machine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/frontend.h"
#include "platform/host/options.h"
#include "platform/host/outputs/outputs.h"
#include "platform/host/pacing.h"
#include "platform/host/screen/refresh.h"
#include "platform/pc/machine.h"

namespace host {

struct Host {
  Options options{};
  Pacing pacing{};
  Frontend frontend{};
  Outputs outputs{};
  std::size_t nextPress = 0;     // index into options.presses
  std::int64_t deadline_ns = 0;  // the next time Service has something to do
  std::int64_t nextSlice_ns = 0;
  std::int64_t nextFrame_ns = 0;
  std::uint32_t syncs = 0;
  std::string inputError;   // why standard input could not be read, taken as its end
  std::string outputError;  // why standard output could not be written: then it gets no more
  bool givenBack = false;   // the terminal given back for a stop, not taken again yet
};

// Gives each of the standard descriptors 0, 1 and 2 that is closed /dev/null, so that no
// file the run opens takes their place. First thing in a run.
void OpenClosedStandardDescriptors();
// Thrown by Service when the run is asked to end from outside (a signal, the window's
// close button): the run ends at once through the end of run, with exit code 128 + signal.
struct Stopped {
  int signal = 0;
};

// Sets up everything the options ask for and boots the machine. False with a one-line
// reason in error when a host resource cannot be had; then no file or directory has been
// made or changed. The outputs are looked at first, the frontend started, and only then
// the capture directory made and the trace created.
bool StartHost(Host& host, const Options& options, pc::Machine& machine, std::string& error);

void Service(Host& host, pc::Machine& machine);

// One service call's worth of emulated time.
inline void Spend(Host& host, pc::Machine& machine) {
  machine.timer.now_ns += host.pacing.callCost_ns;
  if (machine.timer.now_ns >= host.deadline_ns) Service(host, machine);
}

// Spend, and at full speed bring emulated time up to the wall clock now and then.
inline void Sync(Host& host, pc::Machine& machine) {
  if (host.pacing.unlimited && (++host.syncs & 15) == 0) {
    machine.timer.now_ns = std::max(machine.timer.now_ns, WallElapsed_ns(host.pacing));
  }
  Spend(host, machine);
}

// Lets emulated time pass with the program idle (sleeping on the real clock).
void Idle(Host& host, pc::Machine& machine, std::int64_t duration_ns);

// Moves one waiting keystroke of the frontend into the BIOS keyboard buffer.
void FeedKeyboard(Host& host, pc::Machine& machine);
// Whether FeedKeyboard has nothing to do whatever the machine's state: no frontend keyboard.
inline bool NothingToFeed(const Host& host) {
  return host.frontend.kind == DisplayKind::None && host.frontend.terminal == nullptr;
}
// Whether a key can still arrive that is worth waiting for: a press is scheduled, or the
// frontend has a keyboard and shows the screen (a keyboard with no display has no prompt).
bool KeysCanArrive(const Host& host);
void DiscardTypedKeys(Host& host);

void Trace(Host& host, const pc::Machine& machine, std::uint32_t random, std::uint64_t polls,
           std::string_view event, std::string_view fields = {});

// The host's standard streams, for the DOS standard input and output when redirected.
bool HostStdinIsTerminal();
bool HostStdoutIsTerminal();
// -1 at the end of the input or on a read error, which is kept in host.inputError. While it
// waits for input, signals are taken as Service takes them.
int ReadStdinByte(Host& host, pc::Machine& machine);
// A failure (a closed pipe: EPIPE) is kept in host.outputError; nothing is written after it.
void WriteStdout(Host& host, std::string_view bytes);

// Shows the display as it is at the end of the run, before StopHost gives it back.
void PresentLastFrame(Host& host, const pc::Machine& machine);

// Ends the host's part of the run: the frontend gives the display back, the outputs are
// closed.
void StopHost(Host& host, std::string_view textForUser);

// After StopHost: one line for each output (standard output, then the outputs' list) that
// could not be written whole.
std::vector<std::string> OutputFailures(const Host& host);

}  // namespace host
