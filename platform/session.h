// The run's one virtual PC and its host, shared by the platform services. Internal to the
// platform layer: the program sees only the service headers. There is one session, which
// each StartSession starts afresh; the fast paths (platform/fast_path.h) point into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/host.h"
#include "platform/pc/machine.h"
#include "platform/pc/program_memory.h"
#include "platform/string_space.h"

namespace platform {

// RandomState, the random generator's 24 bits (random.h), holds this until the first seeding
// or draw.
inline constexpr std::uint32_t kRandomStart = 0x050000;

// What the display looked like before the program's first statement.
struct StartupRecord {
  std::uint8_t mode = 0;
  bool monochrome = false;
  int columns = 0;
  int rows = 0;
  pc::CursorPosition cursor{};
  std::uint16_t cursorShape = 0;
};

struct Session {
  pc::Machine machine{};
  host::Host host{};
  pc::KeyboardFunctions keyboardFunctions = pc::KeyboardFunctions::Enhanced;
  StartupRecord startup{};
  bool displayUsed = false;    // a display operation has run
  bool nothingToFeed = false;  // host::NothingToFeed, settled when the host starts
  std::uint64_t polls = 0;
  std::uint32_t randomState = kRandomStart;  // RandomState
  std::string consoleEcho;                   // what the error report showed on the virtual console
  // The string space of the data segment. Strings hold it weakly, so the strings of an
  // earlier session read as empty and give nothing back to a later one.
  std::shared_ptr<StringSpace> strings = std::make_shared<StringSpace>();
  std::uint16_t segment = pc::kProgramDataSegment;  // the current segment of byte reads
  // A probe of the run's timing (--maze): the first read of the BIOS tick byte ends it.
  bool probingTickReads = false;
};

// Thrown by ReadBiosByte's first read of the tick byte while the session probes the timing.
struct TickRead {
  std::int64_t at_ns = 0;
};

// Thrown when redirected standard input ends: the run ends at once, as a normal end.
struct EndOfInput {};
// Thrown by RaiseError: the run ends through the error report.
struct Failure {
  std::int16_t code = 0;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

extern Session gSession;

// Starts the session afresh: boots the machine the options describe under a new host.
bool StartSession(const host::Options& options, std::string& error);
inline Session& TheSession() {
  return gSession;
}

// The current segment of byte reads, and a byte through it. Cheap: ReadBiosByte uses them
// on every call.
inline void SelectSegment(Session& session, std::uint16_t segment) {
  session.segment = segment;
}
inline std::uint8_t ReadThroughSegment(const Session& session, std::uint16_t offset) {
  return pc::ReadByte(session.machine.memory, session.segment, offset);
}

// Before every display operation: the first one hides the cursor and, with the cursor on
// the last row at start, scrolls the print area first.
void BeginDisplayOperation(Session& session);
inline void DisplayOperation(Session& session) {
  if (!session.displayUsed) BeginDisplayOperation(session);
}

// The console: characters at the cursor and line ends with the print area's scrolling.
void ConsoleWrite(Session& session, std::string_view text);
void ConsoleLineEnd(Session& session);
// Standard output, console or redirected: text, and line ends as CR LF when redirected.
void StandardOutput(Session& session, std::string_view text);
void StandardLineEnd(Session& session);
void StartNewLine(Session& session);

// The end of run: the start-up mode again if the display differs from it, the last text
// row blanked, the cursor's start-up shape back. Nothing when no display operation ran.
void EndOfRun(Session& session);

// Sets a BIOS mode, capturing the screen first when the mode changes.
void ChangeVideoMode(Session& session, std::uint8_t biosMode, int rows);

void TraceEvent(Session& session, std::string_view event, std::string_view fields = {});

}  // namespace platform
