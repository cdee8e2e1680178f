// The virtual PC on the user's own terminal: its screen drawn in cells, at most 60 frames a
// second of wall time and only what changed, and its keyboard read one keystroke at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/terminal/cell_grid.h"
#include "platform/host/terminal/frame_budget.h"
#include "platform/host/terminal/layout.h"
#include "platform/host/terminal/renderer.h"
#include "platform/host/terminal/screen_picture.h"
#include "platform/host/terminal/tty.h"
#include "platform/pc/machine.h"

namespace host::terminal {

// A frame waits this long at most for the terminal to take it: the virtual PC never
// stalls for more than a frame. What the terminal has not taken by then goes out later,
// a little at each chance, and no new frame is made until it has.
inline constexpr int kFrameWait_ms = 16;
// A frame whose rest the terminal takes nothing of for this long is given up (cut): the
// next frame cancels it and draws everything.
inline constexpr std::int64_t kFrameStall_ns = 1'000'000'000;
// The last frame, before the terminal is given back, may wait longer.
inline constexpr int kLastFrameWait_ms = 500;
// The bytes of a keystroke come together; a keystroke begun and not finished within this
// time is dropped.
inline constexpr std::int64_t kKeystrokeGap_ns = 50'000'000;

// What the frontend did, for measurements.
struct TerminalCounts {
  std::uint64_t frames = 0;          // frames written whole (the notice counts as one)
  std::uint64_t full_frames = 0;     // of them, drawn from a cleared screen
  std::uint64_t bytes = 0;           // everything written to the terminal
  std::uint64_t rate_skips = 0;      // changes held back: 60 frames a second already
  std::uint64_t backlog_skips = 0;   // changes held back: the terminal had not taken output
  std::uint64_t late_frames = 0;     // frames that went out over more than one chance
  std::uint64_t cut_frames = 0;      // frames given up halfway
  std::uint64_t dropped_frames = 0;  // frames the terminal took nothing of
  std::uint64_t keystrokes = 0;
};

// A frame the terminal has taken only part of so far.
struct FrameInFlight {
  std::string rest;              // what has not gone out yet
  std::int64_t progress_ns = 0;  // when the terminal last took some of it
  bool incremental = false;      // drawn over the frame before, not from a cleared screen
  bool notice = false;
  std::uint64_t changes = 0;  // the display's change count it shows
};

struct TerminalFrontend {
  std::unique_ptr<TtySession> tty;
  RenderStyle style{};
  // How graphics modes are drawn in cells (the colours follow `style`).
  PictureSettings cellPicture{};
  TerminalSize size{80, 24};
  FrameBudget budget{};
  // What the terminal shows. Unknown at the start, after a resize and after a cut frame:
  // the next frame then draws everything.
  bool screen_known = false;
  bool notice_shown = false;
  Layout layout{};
  CellGrid shown{};
  std::uint64_t shown_changes = 0;         // the display's change count when it was drawn
  PictureCache picture{};                  // the picture last made, drawn or not
  std::optional<FrameInFlight> in_flight;  // the picture's frame, until it is all out
  // A keystroke read in part, and when its next byte is due at the latest.
  std::vector<std::uint8_t> key_bytes;
  std::int64_t key_deadline_ns = 0;
  std::int64_t last_input_look_ns = -1;
  bool failed = false;  // the terminal is gone: nothing more is written
  TerminalCounts counts{};
};

// Opens the terminal and takes it over. False with a one-line reason when it cannot be had.
bool StartTerminalFrontend(TerminalFrontend& frontend, const TtyOptions& options,
                           std::string& error);
// Whether a frame should be presented now rather than at the next frame time: the window
// changed size.
bool FrameWanted(const TerminalFrontend& frontend);
// Draws what changed on the machine's screen, unless 60 frames went out in the last second
// of wall time or the terminal has not taken the last frame yet.
void PresentScreen(TerminalFrontend& frontend, const pc::Machine& machine);
// Draws the screen as it is now whatever the frame rate, waiting for the terminal if needed:
// the last state must be seen before the terminal is given back.
void PresentLastScreen(TerminalFrontend& frontend, const pc::Machine& machine);
// Whether keys can still come: the terminal has not hung up.
bool KeyboardOpen(const TerminalFrontend& frontend);
// One whole keystroke as a key word, read byte by byte and never past its own bytes, if one
// has been typed; never waits.
std::optional<std::uint16_t> ReadKeystroke(TerminalFrontend& frontend);
// Drops everything typed and not read yet.
void DiscardTypedKeys(TerminalFrontend& frontend);
// Gives the terminal back (modes, cursor, main screen), then writes `text` on it.
void StopTerminalFrontend(TerminalFrontend& frontend, std::string_view text);

}  // namespace host::terminal
