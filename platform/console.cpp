// The console as the program's runtime drives it: characters at the cursor, line ends
// that scroll the print area (every row but the last), and standard output that is either
// that console or the host's redirected stream.
#include "platform/session.h"

#include "platform/pc/display.h"

namespace platform {
namespace {

int LastPrintRow(const pc::Display& display) {
  return display.mode.rows - 2;
}

}  // namespace

void ConsoleLineEnd(Session& session) {
  pc::Machine& machine = session.machine;
  const auto cursor = pc::GetCursor(machine.memory);
  const int last = LastPrintRow(machine.display);
  if (cursor.row >= last) {
    pc::ScrollUp(machine.memory, machine.display, 0, last, pc::kTextFillAttribute);
    pc::SetCursor(machine.memory, machine.display, {last, 0});
  } else {
    pc::SetCursor(machine.memory, machine.display, {cursor.row + 1, 0});
  }
}

void ConsoleWrite(Session& session, std::string_view text) {
  pc::Machine& machine = session.machine;
  for (const char c : text) {
    const auto cursor = pc::GetCursor(machine.memory);
    pc::WriteCharacter(machine.memory, machine.display, cursor.row, cursor.column,
                       static_cast<std::uint8_t>(c), pc::kTextFillAttribute);
    if (cursor.column + 1 >= machine.display.mode.columns) {
      ConsoleLineEnd(session);
    } else {
      pc::SetCursor(machine.memory, machine.display, {cursor.row, cursor.column + 1});
    }
  }
}

void StandardOutput(Session& session, std::string_view text) {
  if (session.machine.dos.stdoutIsConsole) {
    DisplayOperation(session);
    ConsoleWrite(session, text);
  } else if (!text.empty()) {
    host::WriteStdout(session.host, text);
    session.machine.dos.stdoutAtLineStart = text.back() == '\n';
  }
}

void StandardLineEnd(Session& session) {
  if (session.machine.dos.stdoutIsConsole) {
    DisplayOperation(session);
    ConsoleLineEnd(session);
  } else {
    StandardOutput(session, "\r\n");
  }
}

void StartNewLine(Session& session) {
  const bool atLineStart = session.machine.dos.stdoutIsConsole
                               ? pc::GetCursor(session.machine.memory).column == 0
                               : session.machine.dos.stdoutAtLineStart;
  if (!atLineStart) StandardLineEnd(session);
}

}  // namespace platform
