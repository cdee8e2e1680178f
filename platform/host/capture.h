// Captures: the virtual screen written into a directory, numbered in order. A graphics
// mode gives NNN-MMh.png; a text mode NNN-MMh.cells (the visible page's raw character and
// attribute bytes) and NNN-MMh.txt (its characters as UTF-8, one line a row).
#pragma once

#include <string>

#include "platform/pc/machine.h"

namespace host {

struct Capture {
  std::string dir;  // empty: no captures
  int count = 0;
  bool failed = false;
};

// Creates the directory when it does not exist. False when it cannot be made.
bool StartCapture(Capture& capture, const std::string& dir);
// label: empty for the mode's own name (MMh), else for example "end".
void CaptureScreen(Capture& capture, const pc::Machine& machine, const std::string& label = {});

}  // namespace host
