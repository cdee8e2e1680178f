// The run from start-up to exit: the command line, the machine and its host, the DOS
// version check, the program, the error report and the end of run.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/session.h"

namespace platform {

// Null until StartSession points it at its argument, which must therefore outlive every use;
// RunProgram passes a static session.
Session* gSession = nullptr;

// The fields are either empty or a JSON fragment that brings its own leading comma, such as
// ,"code":1. The random state and poll count go along with each event.
void TraceEvent(Session& session, std::string_view event, std::string_view fields) {
  host::Trace(session.host, session.machine, RandomState, session.polls, event, fields);
}

namespace {

constexpr std::string_view kModuleName = "MAZEWALK";
constexpr std::int64_t kReportPause_ns = 500'000'000;
constexpr std::int64_t kKeyWaitSlice_ns = 10'000'000;

// A call site as a segment and an offset: the source file's name folded into 16 bits,
// and the line. Stable from build to build and from machine to machine.
Failure FailureAt(std::int16_t code, const CallSite& site) {
  std::string_view file = site.file_name();
  // Drops the directories, so that the place a build was made in does not change the address.
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  // A 32-bit FNV-1a hash of the file name.
  std::uint32_t hash = 2166136261u;
  for (const char c : file)
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return {code, static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
          static_cast<std::uint16_t>(site.line())};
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

// Notes the display as the program finds it, for EndOfRun to compare with and restore.
StartupRecord TakeStartupRecord(const pc::Machine& machine) {
  const pc::VideoMode& mode = machine.display.mode;
  return {mode.bios,
          mode.monochrome,
          mode.columns,
          mode.rows,
          pc::GetCursor(machine.memory),
          pc::CursorShape(machine.memory)};
}

// Takes one key out of the buffer, idling 10 ms between looks. The buffer is checked before asking
// whether keys can still arrive, so a last key already fed in still counts.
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
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", failure.segment, failure.offset);
  const std::string report = std::string(MessageFor(failure.code)) + " in module " +
                             std::string(kModuleName) + " at address " + address;
  TraceEvent(session, "error",
             ",\"code\":" + std::to_string(failure.code) + ",\"address\":\"" + address + "\"");
  StartNewLine(session);
  for (const char c : report)
    StandardOutput(session, std::string_view(&c, 1));
  StandardLineEnd(session);
  pc::Dos& dos = session.machine.dos;
  // Replaces whatever was to be echoed, whereas DosMessage adds to it; RunProgram hands the text
  // to StopHost.
  if (dos.stdoutIsConsole) session.consoleEcho = report + "\n";
  // With either side redirected, the prompt or the key press would not go through the console, so
  // there is no wait.
  if (dos.stdinIsConsole && dos.stdoutIsConsole) {
    StandardLineEnd(session);
    StandardOutput(session, "Hit any key to return to system");
    host::Idle(session.host, session.machine, kReportPause_ns);
    // Both the BIOS buffer and the host's pending keys are emptied after the pause, so a key typed
    // before or during it cannot dismiss the report.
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
  // Redirected output bypasses the display, so the line start comes from the last byte written and
  // not from the cursor.
  if (!machine.dos.stdoutIsConsole) {
    host::WriteStdout(machine.dos.stdoutAtLineStart ? line : "\r\n" + line);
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
  // A run that never used the display leaves the screen as it was.
  if (!session.displayUsed) return;
  pc::Machine& machine = session.machine;
  const StartupRecord& start = session.startup;
  const pc::VideoMode& mode = machine.display.mode;
  // The mode number alone is not enough, since one text mode can have 25, 43 or 50 rows.
  if (mode.bios != start.mode || mode.monochrome != start.monochrome ||
      mode.columns != start.columns || mode.rows != start.rows) {
    ChangeVideoMode(session, start.mode, start.rows);
  }
  // Read after any mode change, so it is the restored screen's last row: 24 for 25 rows.
  const int lastRow = machine.display.mode.rows - 1;
  pc::BlankRows(machine.memory, machine.display, lastRow, lastRow, pc::kTextFillAttribute);
  pc::SetCursorShape(machine.memory, machine.display, start.cursorShape);
}

bool StartSession(Session& session, const host::Options& options, std::string& error) {
  session = Session{};
  gSession = &session;
  RandomState = kRandomStart;
  // On failure the keyboard functions and start-up record stay at their defaults. Both are read
  // from the machine, so they must wait until the host has started with it.
  if (!host::StartHost(session.host, options, session.machine, error)) return false;
  session.keyboardFunctions = pc::DetectKeyboardFunctions(session.machine.memory);
  session.startup = TakeStartupRecord(session.machine);
  return true;
}

}  // namespace platform

// Unwinds the program to RunProgram, which reports the failure and ends with code 1.
[[noreturn]] void RaiseError(std::int16_t code, const CallSite& site) {
  throw platform::FailureAt(code, site);
}

// Exit codes are 0 for a normal end or help, 1 for a program error or too old a DOS, 2 for a bad
// command line or a host that did not start, and 128 plus the signal for a stop from outside.
int RunProgram(int argc, const char* const* argv, void (*program)()) {
  using namespace platform;
  const auto parsed = host::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "mazewalk: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.help) {
    std::fputs(host::HelpText().c_str(), stdout);
    return 0;
  }
  static Session session;
  std::string error;
  if (!StartSession(session, parsed.options, error)) {
    std::fprintf(stderr, "mazewalk: %s\n", error.c_str());
    host::StopHost(session.host, {});
    return 2;
  }

  int exitCode = 0;
  const pc::DosVersion dos = session.machine.dos.version;
  if (dos.major < 2) {
    exitCode = 1;  // DOS 1 cannot run the program at all: it ends at once
  } else if (dos.major == 2 && dos.minor < 10) {
    DosMessage(session, "Requires DOS 2.10 or later");
    exitCode = 1;
  } else {
    try {
      // The tries are nested because ErrorReport runs inside a handler: a stop raised while it
      // waits for a key reaches the outer catch, which a neighbouring catch of the same try could
      // not do.
      try {
        program();
      } catch (const EndOfInput&) {
        // Running out of input counts as a normal end, with no report.
        exitCode = 0;
      } catch (const Failure& failure) {
        ErrorReport(session, failure);
        exitCode = 1;
      }
    } catch (const host::Stopped& stopped) {
      // Asked to end from outside: the program stops where it is, the run ends as usual.
      exitCode = 128 + stopped.signal;
    }
    // Needs its own try, as a stop can also arrive while the screen is being restored; the closing
    // steps below still run.
    try {
      EndOfRun(session);
    } catch (const host::Stopped& stopped) {
      exitCode = 128 + stopped.signal;
    }
  }
  // Taken after EndOfRun, so the capture shows the restored screen. StopHost comes last because
  // the capture, the final frame and the trace all still use the host.
  host::CaptureScreen(session.host.capture, session.machine, "end");
  host::PresentLastFrame(session.host, session.machine);
  if (const std::string shown = host::FrontendCounts(session.host.frontend); !shown.empty()) {
    TraceEvent(session, "frontend", shown);
  }
  TraceEvent(session, "exit", ",\"code\":" + std::to_string(exitCode));
  host::StopHost(session.host, session.consoleEcho);
  return exitCode;
}
