// The program driver: the run from start to exit, with the maze loop in the middle.
#pragma once

#include "snapshot/screen_snapshot.h"

struct DriverState {
  float savedRow = 0;  // cursor at start, as reported
  float savedCol = 0;
  float top = 0;  // the saved rectangle of the text screen
  float left = 0;
  float bottom = 0;
  float right = 0;
  float tickMark = 0;          // the tick byte sampled before a wait
  float calibrationCount = 0;  // loop passes until the tick byte changed
  float restoreRow = 0;        // where the saved screen is written back
  float restoreCol = 0;
  ScreenSnapshot snapshot;     // the text screen as it was before graphics
  ScreenSnapshot restoreCopy;  // the copy that is written back
};

extern DriverState driver;

void RunDriver();
