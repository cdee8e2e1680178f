// The run's session: the machine and its host started, the fast paths bound to them, and
// what every service shares (the first display operation, mode changes, trace events).
#include "platform/session.h"

#include "platform/fast_path.h"
#include "platform/keyboard.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/display.h"

namespace platform {

Session* gSession = nullptr;
FastPath gFastPath{};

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

// The fast paths read the keyboard buffer's tail word right after its head word.
static_assert(pc::bda::kKeyboardBufferTail == pc::bda::kKeyboardBufferHead + 2);

void BindFastPath(Session& session) {
  pc::Machine& machine = session.machine;
  host::Host& host = session.host;
  gFastPath = FastPath{
      .now_ns = &machine.timer.now_ns,
      .deadline_ns = &host.deadline_ns,
      .callCost_ns = host.pacing.callCost_ns,
      .pixels = &machine.display.pixels,
      .width_px = &machine.display.mode.width,
      .height_px = &machine.display.mode.height,
      .changes = &machine.display.changes,
      .displayUsed = &session.displayUsed,
      .stdinIsConsole = &machine.dos.stdinIsConsole,
      .keyBufferHead =
          &machine.memory.bytes[pc::LinearAddress(pc::bda::kSegment, pc::bda::kKeyboardBufferHead)],
      .syncs = &host.syncs,
      .polls = &session.polls,
      .unlimited = host.pacing.unlimited,
      .nothingToFeed = host::NothingToFeed(host),
  };
}

}  // namespace

bool StartSession(Session& session, const host::Options& options, std::string& error) {
  session = Session{};
  gSession = &session;
  RandomState = kRandomStart;
  const bool started = host::StartHost(session.host, options, session.machine, error);
  BindFastPath(session);
  if (!started) return false;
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
  if (session.startup.cursor.row == lastRow) {
    pc::ScrollUp(machine.memory, machine.display, 0, lastRow - 1, pc::kTextFillAttribute);
    pc::SetCursor(machine.memory, machine.display, {lastRow - 1, session.startup.cursor.column});
  }
}

void ChangeVideoMode(Session& session, std::uint8_t biosMode, int rows) {
  pc::Machine& machine = session.machine;
  const auto& current = machine.display.mode;
  if (current.bios != biosMode || current.rows != rows) {
    host::CaptureScreen(session.host.capture, machine);
  }
  pc::SetVideoMode(machine.memory, machine.display, biosMode, rows);
}

void TraceEvent(Session& session, std::string_view event, std::string_view fields) {
  host::Trace(session.host, session.machine, RandomState, session.polls, event, fields);
}

}  // namespace platform
