// The runtime's failures and the run (runtime.h): the run from start-up to exit, with the
// command line, the machine and its host, the DOS version check, the program, the error
// report and the end of run.
#include "platform/runtime.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/command_line.h"
#include "platform/host/help.h"
#include "platform/host/number_text.h"
#include "platform/host/signal_names.h"
#include "platform/host/signals.h"
#include "platform/host/version.h"
#include "platform/session.h"

namespace platform {

namespace {

constexpr std::string_view kModuleName = "MAZEWALK";
constexpr std::int64_t kReportPause_ns = 500'000'000;
constexpr std::int64_t kKeyWaitSlice_ns = 10'000'000;

// A call site as a segment and an offset: the source file's name folded into 16 bits,
// and the line. Stable from build to build and from machine to machine.
Failure FailureAt(std::int16_t code, const CallSite& site) {
  std::string_view file = site.file;
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  for (const char c : file)
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return {code, static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
          static_cast<std::uint16_t>(site.line)};
}

std::string_view MessageFor(std::int16_t code) {
  switch (code) {
    case IllegalFunctionCall:
      return "Illegal function call";
    case Overflow:
      return "Overflow";
    case OutOfStringSpace:
      return "Out of string space";
    default:
      return "Unprintable error";
  }
}

void WaitForAnyKey(Session& session) {
  pc::Machine& machine = session.machine;
  for (;;) {
    host::FeedKeyboard(session.host, machine);
    if (pc::ReadKey(machine.memory, session.keyboardFunctions)) return;
    if (!host::KeysCanArrive(session.host)) return;  // nothing could ever end the wait
    host::Idle(session.host, machine, kKeyWaitSlice_ns);
  }
}

void ErrorReport(Session& session, const Failure& failure) {
  const std::string address =
      host::HexDigits(failure.segment, 4) + ":" + host::HexDigits(failure.offset, 4);
  const std::string report = std::string(MessageFor(failure.code)) + " in module " +
                             std::string(kModuleName) + " at address " + address;
  TraceEvent(session, "error",
             ",\"code\":" + std::to_string(failure.code) + ",\"address\":\"" + address + "\"");
  StartNewLine(session);
  for (const char c : report)
    StandardOutput(session, std::string_view(&c, 1));
  StandardLineEnd(session);
  pc::Dos& dos = session.machine.dos;
  if (dos.stdoutIsConsole) session.consoleEcho = report + "\n";
  if (dos.stdinIsConsole && dos.stdoutIsConsole) {
    StandardLineEnd(session);
    StandardOutput(session, "Hit any key to return to system");
    host::Idle(session.host, session.machine, kReportPause_ns);
    pc::FlushKeyboard(session.machine.memory);
    host::DiscardTypedKeys(session.host);
    WaitForAnyKey(session);
    StandardLineEnd(session);
  }
}

// DOS's own refusal, written through DOS rather than the program's console.
void DosMessage(Session& session, std::string_view text) {
  pc::Machine& machine = session.machine;
  const std::string line = std::string(text) + "\r\n";
  if (!machine.dos.stdoutIsConsole) {
    host::WriteStdout(session.host, machine.dos.stdoutAtLineStart ? line : "\r\n" + line);
    return;
  }
  const bool atLineStart = pc::GetCursor(machine.memory).column == 0;
  pc::TeletypeWrite(machine.memory, machine.display, atLineStart ? line : "\r\n" + line);
  session.consoleEcho += std::string(text) + "\n";
}

}  // namespace

// The start-up mode again if the display differs from it, the last text row blanked, the
// cursor's start-up shape back.
void EndOfRun(Session& session) {
  if (!session.displayUsed) return;
  pc::Machine& machine = session.machine;
  const StartupRecord& start = session.startup;
  const pc::VideoMode& mode = machine.display.mode;
  if (mode.bios != start.mode || mode.monochrome != start.monochrome ||
      mode.columns != start.columns || mode.rows != start.rows) {
    ChangeVideoMode(session, start.mode, start.rows);
  }
  const int lastRow = machine.display.mode.rows - 1;
  pc::BlankRows(machine.memory, machine.display, lastRow, lastRow, pc::kTextFillAttribute);
  pc::SetCursorShape(machine.memory, machine.display, start.cursorShape);
}

}  // namespace platform

[[noreturn]] void RaiseError(std::int16_t code, const CallSite& site) {
  throw platform::FailureAt(code, site);
}

namespace platform {
namespace {

// The session once a run has started it, for giving the terminal back after a failure of
// our own.
Session* gRunSession = nullptr;

// Every line for the user goes to standard error once the terminal is given back.
// Makes no string of its own, so that it can report a failure to get memory.
void Report(std::string_view line, std::string_view more = {}) {
  // One write when it fits, as the parts otherwise (an empty part may have no data at all).
  const std::string_view parts[] = {"mazewalk: ", line, more, "\n"};
  char whole[1024];
  std::size_t size = 0;
  for (const std::string_view part : parts)
    size += part.size();
  if (size <= sizeof whole) {
    std::size_t at = 0;
    for (const std::string_view part : parts) {
      if (!part.empty()) std::memcpy(whole + at, part.data(), part.size());
      at += part.size();
    }
    std::fwrite(whole, 1, size, stderr);
  } else {
    for (const std::string_view part : parts) {
      if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stderr);
    }
  }
}

// The terminal back after a failure of our own, whatever state the run was left in.
void GiveBackAfterFailure() noexcept {
  try {
    if (gRunSession != nullptr) host::StopHost(gRunSession->host, {});
  } catch (...) {
    // Nothing more can be done here.
  }
}

// The start time for a maze by its number (--maze). From its start the program runs a fixed
// course to its first read of the tick byte, whatever the time of day; then its speed
// calibration reads the byte once a service call until a tick has come, counting the
// reads before it. A probe run, with no display and no outputs, finds when that first read
// comes; the start is then set so that the tick falls half a call after the N-th read that
// follows it. The tick chosen is the one --start-time (or the clock) gives, or the next.
void SetMazeStart(host::Options& options, void (*program)()) {
  const double startSeconds = options.startTimeGiven ? options.machine.startSeconds
                              : options.clock == host::ClockMode::Real ? host::LocalTimeOfDay()
                                                                       : 0.0;
  host::Options probe = options;
  probe.display = host::DisplayKind::None;
  probe.outputs = {};
  probe.consoleKeys = false;
  probe.clock = host::ClockMode::Virtual;
  probe.machine.startSeconds = startSeconds;
  probe.startTimeGiven = true;
  std::string error;
  std::optional<std::int64_t> firstRead_ns;
  if (StartSession(probe, error)) {
    TheSession().probingTickReads = true;
    try {
      program();
    } catch (const TickRead& read) {
      firstRead_ns = read.at_ns;
    } catch (...) {
      // The program fails before it calibrates (an adapter without its mode): no maze.
    }
  }
  host::StopHost(TheSession().host, {});
  options.machine.startSeconds = startSeconds;
  options.startTimeGiven = true;
  if (!firstRead_ns) return;
  const double call_ns = static_cast<double>(host::CallCost_ns(options.speed));
  const double tick_ns = 1e9 / pc::kTickHz;
  double tickAt_ns = static_cast<double>(*firstRead_ns) + (*options.maze + 0.5) * call_ns;
  // Later than a tick from the start: a tick comes before the first read, and the one
  // after it is the tick counted to.
  if (tickAt_ns > tick_ns) tickAt_ns -= tick_ns;
  const double tick = std::floor(startSeconds * pc::kTickHz);
  options.machine.startSeconds = (tick + 1) / pc::kTickHz - tickAt_ns / 1e9;
}

// The exit event's fields: the code, and what ended the run when it was not the program.
std::string ExitFields(int exitCode, int stopSignal, const std::string& outputError) {
  std::string fields = ",\"code\":" + std::to_string(exitCode);
  if (stopSignal != 0) fields += ",\"signal\":\"" + host::SignalName(stopSignal) + "\"";
  if (!outputError.empty()) fields += ",\"failure\":\"" + outputError + "\"";
  return fields;
}

int Run(host::Options options, void (*program)()) {
  if (options.maze) SetMazeStart(options, program);
  // From here the run's signals are flags that its service calls take (the start time's
  // probe above runs too briefly to need them).
  host::RunSignals signals;
  Session& session = TheSession();
  gRunSession = &session;
  std::string error;
  if (!StartSession(options, error)) {
    host::StopHost(session.host, {});
    Report(error);
    return 2;
  }

  int exitCode = 0;
  int stopSignal = 0;
  std::string internalFailure;
  const pc::DosVersion dos = session.machine.dos.version;
  if (dos.major < 2) {
    exitCode = 1;  // DOS 1 cannot run the program at all: it ends at once
  } else if (dos.major == 2 && dos.minor < 10) {
    DosMessage(session, "Requires DOS 2.10 or later");
    exitCode = 1;
  } else {
    try {
      try {
        program();
      } catch (const EndOfInput&) {
        exitCode = 0;
      } catch (const Failure& failure) {
        ErrorReport(session, failure);
        exitCode = 1;
      }
    } catch (const host::Stopped& stopped) {
      // Asked to end from outside: the program stops where it is, the run ends as usual.
      stopSignal = stopped.signal;
    } catch (const std::exception& failure) {
      // Not the program's error but ours: the run still ends in order.
      internalFailure = failure.what();
      exitCode = 1;
    }
    try {
      EndOfRun(session);
    } catch (const host::Stopped& stopped) {
      stopSignal = stopped.signal;
    }
  }
  host::OutputEndOfRun(session.host.outputs, session.machine);
  host::PresentLastFrame(session.host, session.machine);
  if (const std::string shown = host::FrontendCounts(session.host.frontend); !shown.empty()) {
    TraceEvent(session, "frontend", shown);
  }
  // Asked to end as the run was ending anyway: it ended so.
  if (const int late = host::TakePendingSignals().stop; stopSignal == 0) stopSignal = late;
  if (stopSignal != 0) exitCode = 128 + stopSignal;
  if (!session.host.outputError.empty()) exitCode = 1;
  TraceEvent(session, "exit", ExitFields(exitCode, stopSignal, session.host.outputError));
  host::StopHost(session.host, session.consoleEcho);
  if (!internalFailure.empty()) Report("the run failed: ", internalFailure);
  if (!session.host.inputError.empty()) Report(session.host.inputError);
  for (const std::string& failure : host::OutputFailures(session.host)) {
    Report(failure);
    exitCode = 1;
  }
  if (stopSignal != 0 && exitCode == 128 + stopSignal) host::EndOfSignal(stopSignal);
  return exitCode;
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

int RunCommandLine(int argc, const char* const* argv, void (*program)()) {
  try {
    host::OpenClosedStandardDescriptors();
    const auto parsed = host::ParseCommandLine(argc, argv);
    if (!parsed.error.empty()) {
      Report(parsed.error);
      return 2;
    }
    if (parsed.help || parsed.version) {
      const std::string text = parsed.help ? host::HelpText() : host::VersionLine() + "\n";
      if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        Report(std::string(parsed.help ? "--help" : "--version") + ": cannot write the text: ",
               std::strerror(errno));
        return 1;
      }
      return 0;
    }
    return Run(parsed.options, program);
  } catch (const std::exception& failure) {
    GiveBackAfterFailure();
    Report("the run failed: ", failure.what());
  } catch (...) {
    GiveBackAfterFailure();
    Report("the run failed");
  }
  return 1;
}

}  // namespace
}  // namespace platform

int RunProgram(int argc, const char* const* argv, void (*program)()) {
  const int exitCode = platform::RunCommandLine(argc, argv, program);
#ifdef __EMSCRIPTEN__
  // In a web page main returns after the page's turns, when emscripten's loader no longer
  // waits for it: the end of the run is told through exit.
  std::exit(exitCode);
#endif
  return exitCode;
}
