// Display and cursor services over the virtual PC's display adapter.
#include "platform/display.h"

#include <cmath>
#include <string>

#include "platform/session.h"

using platform::Session;
using platform::TheSession;

namespace {

// The BIOS mode that TextMode sets: 80 columns unless the mode being left has 40, and
// the monochrome mode when the run started in one.
std::uint8_t TextModeFor(const Session& session) {
  // The monochrome test comes first, so the column count of the mode being left matters only when
  // the run did not start in monochrome.
  if (session.startup.monochrome) return pc::kModeMono80x25;
  return session.machine.display.mode.columns == 40 ? pc::kMode40x25 : pc::kMode80x25;
}

// Pixel coordinates to the nearest whole number, a half going to the even neighbour
// (the processor's rounding mode). Off-screen, beyond range or not a number: -1.
inline long PixelIndex(const pc::Display& display, const float& x, const float& y) {
  // Ties go to even, so 0.5 gives 0 while 1.5 and 2.5 both give 2. At a width of 320, 319.5
  // becomes 320 and falls off the screen, while -0.5 becomes 0 and stays on it.
  const long ix = std::lrint(x);
  const long iy = std::lrint(y);
  if (ix < 0 || iy < 0 || ix >= display.mode.width || iy >= display.mode.height) return -1;
  // Pixels lie row by row, one element each: at a width of 320, x 5 and y 2 give 2 * 320 + 5 =
  // 645.
  return iy * display.mode.width + ix;
}

void RequireGraphics(const Session& session, const CallSite& site) {
  if (!session.machine.display.mode.graphics) RaiseError(IllegalFunctionCall, site);
}

}  // namespace

// Turns the program's mode number into a BIOS mode, then changes to it only if it differs from the
// current one and the adapter can show it.
void SetDisplayMode(const std::int16_t& mode, const CallSite& site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  platform::DisplayOperation(session);
  const pc::VideoMode& current = session.machine.display.mode;
  std::uint8_t bios = 0;
  switch (mode) {
    case TextMode:
      // Any text mode already satisfies TextMode, so its rows, columns and contents are left
      // alone.
      if (!current.graphics) return;
      bios = TextModeFor(session);
      break;
    case Graphics320x200:
      bios = pc::kMode320x200x16;
      break;
    case Graphics640x350:
      bios = pc::kMode640x350x16;
      break;
    default:
      RaiseError(IllegalFunctionCall, site);
  }
  // Asking for the mode already set does nothing: the picture stays and no event is traced.
  if (current.bios == bios) return;
  // Tested before the change, so a mode the adapter cannot show leaves the current one in place.
  if (!pc::CanShow(session.machine.display.adapter, bios)) RaiseError(IllegalFunctionCall, site);
  platform::ChangeVideoMode(session, bios, 25);
  // Adding the bit to the shape read back after the mode change hides the cursor and keeps the
  // shape's other bits.
  pc::SetCursorShape(session.machine.memory, session.machine.display,
                     pc::CursorShape(session.machine.memory) | pc::kHiddenCursorBit);
  platform::TraceEvent(session, "mode",
                       ",\"mode\":" + std::to_string(mode) + ",\"bios\":" + std::to_string(bios));
}

void ClearScreen(const CallSite& site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  platform::DisplayOperation(session);
  pc::Machine& machine = session.machine;
  if (machine.display.mode.graphics) {
    pc::ClearPixels(machine.display);
  } else {
    // The last row lies outside the print area and keeps its text: with 25 rows, the range given
    // is 0 to 23.
    pc::BlankRows(machine.memory, machine.display, 0, machine.display.mode.rows - 2,
                  pc::kTextFillAttribute);
  }
  pc::SetCursor(machine.memory, machine.display, {0, 0});
  platform::TraceEvent(session, "clear");
  (void)site;
}

void platform::PlotPixelFullPath(float x, float y, std::int16_t colour, CallSite site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  platform::DisplayOperation(session);
  RequireGraphics(session, site);
  // The colour is checked before the position, so a bad colour is an error even for a point off
  // the screen.
  if (colour < 0 || colour > 255) RaiseError(IllegalFunctionCall, site);
  pc::Display& display = session.machine.display;
  const long index = PixelIndex(display, x, y);
  if (index < 0) return;
  // Colours 16 to 255 are accepted but stored as 15.
  display.pixels[static_cast<std::size_t>(index)] =
      static_cast<std::uint8_t>(colour > 15 ? 15 : colour);
  // Counts each pixel stored, even one that already had that colour; a point off the screen
  // returns earlier and is not counted.
  ++display.changes;
}

std::int16_t platform::ReadPixelFullPath(float x, float y, CallSite site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  platform::DisplayOperation(session);
  RequireGraphics(session, site);
  const pc::Display& display = session.machine.display;
  const long index = PixelIndex(display, x, y);
  // No stored colour is negative, so -1 can only mean a point off the screen.
  if (index < 0) return -1;
  return display.pixels[static_cast<std::size_t>(index)];
}

// Does not call DisplayOperation, unlike the drawing services; until the display has been used,
// the answer comes from the cursor and row count saved at startup.
std::int16_t GetCursorRow(const CallSite& site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  (void)site;
  const auto& machine = session.machine;
  const int row =
      session.displayUsed ? pc::GetCursor(machine.memory).row : session.startup.cursor.row;
  // A cursor on the last row is reported one row higher: the runtime scrolls it into the
  // print area before its first output.
  const int lastRow =
      session.displayUsed ? machine.display.mode.rows - 1 : session.startup.rows - 1;
  // With 25 rows, zero-based row 23 is reported as 24, and so is row 24.
  return static_cast<std::int16_t>(row == lastRow ? row : row + 1);
}

std::int16_t GetCursorColumn(const CallSite& site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  (void)site;
  const auto& machine = session.machine;
  const int column =
      session.displayUsed ? pc::GetCursor(machine.memory).column : session.startup.cursor.column;
  return static_cast<std::int16_t>(column + 1);
}

void SetCursorPosition(const std::int16_t& row, const std::int16_t& column, const CallSite& site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  platform::DisplayOperation(session);
  pc::Machine& machine = session.machine;
  // Positions count from 1, and the last row is allowed here although printed lines scroll above
  // it.
  if (row < 1 || row > machine.display.mode.rows || column < 1 ||
      column > machine.display.mode.columns) {
    RaiseError(IllegalFunctionCall, site);
  }
  pc::SetCursor(machine.memory, machine.display, {row - 1, column - 1});
  platform::TraceEvent(session, "cursor",
                       ",\"row\":" + std::to_string(row) + ",\"column\":" + std::to_string(column));
}

void PrintLine(std::string_view text, const CallSite& site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  (void)site;
  platform::StandardOutput(session, text);
  // Text that exactly fills the row has already wrapped in ConsoleWrite, so this second line end
  // leaves an empty row on the console.
  platform::StandardLineEnd(session);
  // Read after the line end, so the event gives the place where the next console output will
  // start.
  const auto cursor = pc::GetCursor(session.machine.memory);
  platform::TraceEvent(session, "line",
                       ",\"row\":" + std::to_string(cursor.row + 1) +
                           ",\"column\":" + std::to_string(cursor.column + 1));
}
