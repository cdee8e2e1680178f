// Captures: the virtual screen written into a directory, numbered in order. A graphics
// mode gives NNN-MMh.png; a text mode NNN-MMh.cells (the visible page's raw character and
// attribute bytes) and NNN-MMh.txt (its characters as UTF-8, one line a row). Each file is
// written under a temporary name in the same directory and renamed when whole, so a
// capture is there complete or not at all.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace host {

struct Capture {
  std::string dir;  // empty: no captures
  int count = 0;
  std::vector<std::string> madeDirs;  // the directories StartCapture made, outermost first
  std::string failure;                // the first capture that could not be written
};

// Whether captures can go to dir, found without creating anything: empty, or the one-line
// reason. dir is fine when it is a directory or can be made one.
std::string CheckCaptureDir(const std::string& dir);
// Whether a file at path is apart from the captures into dir (possibly empty: none): empty,
// or the one-line reason for option (e.g. "--trace") when it is one that a capture would
// replace, a capture's name in dir however either is spelt.
std::string CheckApartFromCaptures(const std::string& path, const std::string& dir,
                                   const std::string& option);
// Makes the directory and those above it that do not exist. False with the one-line
// reason in error, and nothing made.
bool StartCapture(Capture& capture, const std::string& dir, std::string& error);
// Removes the directories StartCapture made, for a run that does not start after all.
void AbandonCapture(Capture& capture);
// label: empty for the mode's own name (MMh), else for example "end".
void CaptureScreen(Capture& capture, const pc::Machine& machine, const std::string& label = {});
// For a signal handler that ends the process at once: removes the temporary file of the
// capture being written, if one is. Only unlink(2): safe in a handler.
void RemovePartialCapture();

}  // namespace host
