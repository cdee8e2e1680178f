#include "flow/driver.h"

#include "flow/walk.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/strings.h"

DriverState driver;

namespace {

constexpr std::uint16_t TickCountOffset = 0x046C;

// The low byte of the BIOS tick counter, read afresh.
float TickCount() {
  return ReadBiosByte(TickCountOffset);
}

}  // namespace

void RunDriver() {
  // Where the cursor was when the program started.
  driver.savedRow = GetCursorRow();
  driver.savedCol = GetCursorColumn();
  driver.top = 1;
  driver.left = 1;
  driver.bottom = 25;
  driver.right = 80;
  // The whole text screen, kept for when text mode is back.
  driver.snapshot = SaveRegion(driver.top, driver.left, driver.bottom, driver.right);
  driver.restoreCopy = CopyString(driver.snapshot);

  SetDisplayMode(Graphics320x200);

  // Count passes until the tick byte changes: a measure of the machine's speed that
  // varies from run to run, and the seed.
  driver.tickMark = TickCount();
  driver.calibrationCount = 0;
  while (TickCount() == driver.tickMark) {
    driver.calibrationCount = driver.calibrationCount + 1;
  }
  SeedRandom(static_cast<double>(driver.calibrationCount));

  // Wait for a fresh tick, drawing and discarding random numbers meanwhile.
  driver.tickMark = TickCount();
  while (TickCount() == driver.tickMark) {
    NextRandom();
  }

  ResetWalk();
  do {
    WalkStep();
  } while (PollKey().empty());

  // Back to text through the 80-column graphics mode, so text mode has 80 columns.
  SetDisplayMode(Graphics640x350);
  SetDisplayMode(TextMode);
  driver.restoreRow = 1;
  driver.restoreCol = 1;
  RestoreRegion(driver.restoreCopy, driver.restoreRow, driver.restoreCol);

  SetCursorPosition(RoundToInt16(driver.savedRow), RoundToInt16(driver.savedCol));
  PrintLine("");
}
