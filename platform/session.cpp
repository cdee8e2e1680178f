// The run's session: the machine and its host started, the fast paths' pointers into them,
// and what every service shares (the first display operation, mode changes, trace events).
#include "platform/session.h"

#include "platform/fast_path.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/display.h"

namespace platform {

// Holds the run's single session in static storage and starts it, with the steps several services
// share. StartSession overwrites the object in place, so the addresses gFastPath took from it hold
// for each later run. What it records about the start-up screen then steers BeginDisplayOperation
// here and EndOfRun in the runtime.
Session gSession{};

// The fast paths read the keyboard buffer's words where the data area keeps them.
static_assert(kKeyBufferHeadAddress ==
              pc::LinearAddress(pc::bda::kSegment, pc::bda::kKeyboardBufferHead));
static_assert(kKeyBufferTailAddress ==
              pc::LinearAddress(pc::bda::kSegment, pc::bda::kKeyboardBufferTail));

// Points at the session's fields, not at copies: the memory entry is the address of the owning
// pointer, so it follows the new allocation each time the session is reset.
constinit const FastPath gFastPath{
    .now_ns = &gSession.machine.timer.now_ns,
    .deadline_ns = &gSession.host.deadline_ns,
    .callCost_ns = &gSession.host.pacing.callCost_ns,
    .pixels = &gSession.machine.display.pixels,
    .width_px = &gSession.machine.display.mode.width,
    .height_px = &gSession.machine.display.mode.height,
    .changes = &gSession.machine.display.changes,
    .displayUsed = &gSession.displayUsed,
    .stdinIsConsole = &gSession.machine.dos.stdinIsConsole,
    .memory = &gSession.machine.memory.bytes,
    .syncs = &gSession.host.syncs,
    .unlimited = &gSession.host.pacing.unlimited,
    .nothingToFeed = &gSession.nothingToFeed,
    .polls = &gSession.polls,
    .randomState = &gSession.randomState,
};

namespace {

StartupRecord TakeStartupRecord(const pc::Machine& machine) {
  const pc::VideoMode& mode = machine.display.mode;
  return {mode.bios,
          mode.monochrome,
          mode.columns,
          mode.rows,
          pc::GetCursor(machine.memory),
          pc::CursorShape(machine.memory)};
}

}  // namespace

bool StartSession(const host::Options& options, std::string& error) {
  Session& session = gSession;
  // A --maze run comes here twice, for the probe and then the real run; the reset keeps the
  // probe's state, such as probingTickReads, out of the second.
  session = Session{};
  if (!host::StartHost(session.host, options, session.machine, error)) return false;
  session.nothingToFeed = host::NothingToFeed(session.host);
  // Reads the data area, so the host must have started the machine first.
  session.keyboardFunctions = pc::DetectKeyboardFunctions(session.machine.memory);
  session.startup = TakeStartupRecord(session.machine);
  return true;
}

void ServiceNow() {
  Session& session = TheSession();
  host::Service(session.host, session.machine);
}

void BeginDisplayOperation(Session& session) {
  session.displayUsed = true;
  pc::Machine& machine = session.machine;
  pc::SetCursorShape(machine.memory, machine.display,
                     pc::CursorShape(machine.memory) | pc::kHiddenCursorBit);
  const int lastRow = machine.display.mode.rows - 1;
  // With 25 rows, a start-up cursor on row 24 scrolls rows 0-23 up one and puts the cursor on row
  // 23.
  if (session.startup.cursor.row == lastRow) {
    pc::ScrollUp(machine.memory, machine.display, 0, lastRow - 1, pc::kTextFillAttribute);
    pc::SetCursor(machine.memory, machine.display, {lastRow - 1, session.startup.cursor.column});
  }
}

void ChangeVideoMode(Session& session, std::uint8_t biosMode, int rows) {
  pc::Machine& machine = session.machine;
  const auto& current = machine.display.mode;
  // Compared and reported before SetVideoMode, while the machine still holds the old picture; the
  // same mode with other rows counts as a change.
  if (current.bios != biosMode || current.rows != rows) {
    host::OutputModeChange(session.host.outputs, machine);
  }
  pc::SetVideoMode(machine.memory, machine.display, biosMode, rows);
}

void TraceEvent(Session& session, std::string_view event, std::string_view fields) {
  host::Trace(session.host, session.machine, session.randomState, session.polls, event, fields);
}

}  // namespace platform
