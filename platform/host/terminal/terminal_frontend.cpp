#include "platform/host/terminal/terminal_frontend.h"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include "platform/host/terminal/key_decoder.h"

namespace host::terminal {
namespace {

std::int64_t WallNow_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The keyboard is checked on every poll of the program, millions of times a second at full
// speed: the terminal is looked at once a tick of the coarse clock (a few milliseconds),
// which costs a fraction of a system call.
std::int64_t CoarseNow_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void CutFrame(TerminalFrontend& frontend);

// A frame made for the old size is of no use at the new one.
void TakeResize(TerminalFrontend& frontend) {
  if (!frontend.tty->TakeResize()) return;
  if (const auto size = frontend.tty->WindowSize()) frontend.size = *size;
  CutFrame(frontend);
  frontend.screen_known = false;
}

bool Drawable(const TerminalFrontend& frontend) {
  return frontend.tty != nullptr && !frontend.failed;
}

bool Unchanged(const TerminalFrontend& frontend, const pc::Machine& machine) {
  return frontend.screen_known && machine.display.changes == frontend.shown_changes;
}

// Takes `cells` as what the terminal shows now: only the changed rows when the rest is
// known to be the same already.
void KeepShown(TerminalFrontend& frontend, const CellGrid& cells, bool only_changed_rows) {
  std::vector<std::uint8_t>& changed = frontend.picture.changed_rows;
  if (!only_changed_rows || frontend.shown.cells.size() != cells.cells.size()) {
    frontend.shown = cells;
  } else {
    for (int row = 0; row < cells.rows; ++row) {
      if (static_cast<std::size_t>(row) < changed.size() &&
          changed[static_cast<std::size_t>(row)] == 0) {
        continue;
      }
      const auto begin = static_cast<std::ptrdiff_t>(CellIndex(cells, 0, row));
      std::copy(cells.cells.begin() + begin, cells.cells.begin() + begin + cells.columns,
                frontend.shown.cells.begin() + begin);
    }
  }
  std::fill(changed.begin(), changed.end(), std::uint8_t{0});
}

// The frame is all out: the terminal shows the cached picture.
void Shown(TerminalFrontend& frontend, const FrameInFlight& frame) {
  const ScreenPicture& picture = frontend.picture.picture;
  frontend.screen_known = true;
  frontend.notice_shown = frame.notice;
  frontend.layout = picture.layout;
  KeepShown(frontend, picture.cells, frame.incremental);
  frontend.shown_changes = frame.changes;
}

void CountWhole(TerminalFrontend& frontend, const FrameInFlight& frame) {
  ++frontend.counts.frames;
  if (!frame.incremental) ++frontend.counts.full_frames;
}

// Gives up the frame in flight: part of it is on the screen, so nothing there can be
// trusted, and the next frame starts by cancelling it.
void CutFrame(TerminalFrontend& frontend) {
  if (!frontend.in_flight) return;
  frontend.in_flight.reset();
  frontend.screen_known = false;
  ++frontend.counts.cut_frames;
}

// Writes more of the frame in flight, waiting at most wait_ms. True when none is left.
bool SendRest(TerminalFrontend& frontend, int wait_ms) {
  if (!frontend.in_flight) return true;
  FrameInFlight& frame = *frontend.in_flight;
  std::size_t written = 0;
  const std::uint64_t before = frontend.tty->BytesWritten();
  const WriteOutcome outcome = frontend.tty->ContinueFrame(frame.rest, wait_ms, &written);
  frontend.counts.bytes += frontend.tty->BytesWritten() - before;
  const std::int64_t now = WallNow_ns();
  switch (outcome) {
    case WriteOutcome::kWritten:
      CountWhole(frontend, frame);
      ++frontend.counts.late_frames;
      Shown(frontend, frame);
      frontend.in_flight.reset();
      return true;
    case WriteOutcome::kCut:
    case WriteOutcome::kDropped:
      frame.rest.erase(0, written);
      if (written > 0) frame.progress_ns = now;
      if (now - frame.progress_ns < kFrameStall_ns) return false;
      CutFrame(frontend);
      return true;
    case WriteOutcome::kFailed:
      frontend.failed = true;
      frontend.in_flight.reset();
      return true;
  }
  return true;
}

// Renders the screen against what the terminal shows and writes it; what the terminal
// does not take within wait_ms stays in flight.
void DrawScreen(TerminalFrontend& frontend, const pc::Machine& machine, int wait_ms) {
  PictureSettings settings = frontend.cellPicture;
  settings.colours = {frontend.style.colour_mode, frontend.style.palette};
  const ScreenPicture& picture = UpdatePicture(frontend.picture, machine, frontend.size, settings);
  FrameInFlight frame;
  frame.notice = picture.layout.encoding == CellEncoding::kTooSmall;
  frame.incremental =
      frontend.screen_known && !frontend.notice_shown && frontend.layout == picture.layout;
  frame.changes = machine.display.changes;
  std::string bytes;
  if (frame.notice) {
    if (!frontend.screen_known || !frontend.notice_shown) bytes = RenderNotice(frontend.size);
  } else {
    bytes = frame.incremental
                ? RenderChangedRows(frontend.shown, picture.cells, frontend.picture.changed_rows,
                                    picture.layout.origin_column, picture.layout.origin_row,
                                    frontend.style)
                : RenderFrame(nullptr, picture.cells, picture.layout.origin_column,
                              picture.layout.origin_row, frontend.style);
  }
  if (bytes.empty()) {  // the changes did not change the look
    Shown(frontend, frame);
    return;
  }
  std::size_t written = 0;
  const std::uint64_t before = frontend.tty->BytesWritten();
  const WriteOutcome outcome = frontend.tty->WriteFrame(bytes, wait_ms, &written);
  frontend.counts.bytes += frontend.tty->BytesWritten() - before;
  switch (outcome) {
    case WriteOutcome::kWritten:
      CountFrame(frontend.budget, WallNow_ns());
      CountWhole(frontend, frame);
      Shown(frontend, frame);
      break;
    case WriteOutcome::kCut:
      CountFrame(frontend.budget, WallNow_ns());
      frame.rest = bytes.substr(written);
      frame.progress_ns = WallNow_ns();
      frontend.in_flight = std::move(frame);
      break;
    case WriteOutcome::kDropped:
      ++frontend.counts.dropped_frames;
      break;
    case WriteOutcome::kFailed:
      frontend.failed = true;
      break;
  }
}

}  // namespace

bool StartTerminalFrontend(TerminalFrontend& frontend, const TtyOptions& options,
                           std::string& error) {
  frontend = TerminalFrontend{};
  try {
    frontend.tty = std::make_unique<TtySession>(options);
  } catch (const std::exception& failure) {
    error = std::string("--display terminal: ") + failure.what();
    return false;
  }
  frontend.style.colour_mode = ColourModeFromColorterm(std::getenv("COLORTERM"));
  frontend.cellPicture.consoleFont = ConsoleFont(std::getenv("TERM"), ttyname(frontend.tty->fd()));
  if (const auto size = frontend.tty->WindowSize()) frontend.size = *size;
  frontend.counts.bytes = frontend.tty->BytesWritten();
  return true;
}

bool FrameWanted(const TerminalFrontend& frontend) {
  return Drawable(frontend) && frontend.tty->ResizePending();
}

void PresentScreen(TerminalFrontend& frontend, const pc::Machine& machine) {
  if (!Drawable(frontend)) return;
  TakeResize(frontend);
  // A frame still going out comes first; the terminal may take more of it now.
  if (!SendRest(frontend, 0)) {
    ++frontend.counts.backlog_skips;
    return;
  }
  if (Unchanged(frontend, machine)) return;
  if (!FrameAllowed(frontend.budget, WallNow_ns())) {
    ++frontend.counts.rate_skips;
    return;
  }
  // A terminal that has not taken the last frame gets no new one: frames become fewer and
  // the next one that goes out brings the screen up to date.
  if (frontend.tty->QueuedOutputBytes() > 0 || !frontend.tty->OutputRoom()) {
    ++frontend.counts.backlog_skips;
    return;
  }
  DrawScreen(frontend, machine, kFrameWait_ms);
}

void PresentLastScreen(TerminalFrontend& frontend, const pc::Machine& machine) {
  if (!Drawable(frontend)) return;
  TakeResize(frontend);
  if (!SendRest(frontend, kLastFrameWait_ms)) CutFrame(frontend);
  if (Unchanged(frontend, machine)) return;
  const std::int64_t wait_ns = NextFrameAllowed_ns(frontend.budget) - WallNow_ns();
  if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
  DrawScreen(frontend, machine, kLastFrameWait_ms);
  if (!SendRest(frontend, kLastFrameWait_ms)) CutFrame(frontend);
}

bool KeyboardOpen(const TerminalFrontend& frontend) {
  return frontend.tty != nullptr && !frontend.tty->InputClosed();
}

std::optional<std::uint16_t> ReadKeystroke(TerminalFrontend& frontend) {
  if (!KeyboardOpen(frontend)) return std::nullopt;
  TtySession& tty = *frontend.tty;
  if (frontend.key_bytes.empty()) {
    const std::int64_t now = CoarseNow_ns();
    if (now == frontend.last_input_look_ns) return std::nullopt;
    frontend.last_input_look_ns = now;
  }
  // A keystroke whose rest did not come in time is dropped: what comes now is another.
  if (!frontend.key_bytes.empty() && WallNow_ns() > frontend.key_deadline_ns) {
    frontend.key_bytes.clear();
  }
  for (;;) {
    // With a keystroke begun, its rest may still be on its way: it is looked for next time.
    const std::optional<std::uint8_t> byte = tty.ReadByte();
    if (!byte) return std::nullopt;
    frontend.key_bytes.push_back(*byte);
    frontend.key_deadline_ns = WallNow_ns() + kKeystrokeGap_ns;
    const KeyDecode decoded = DecodeKey(frontend.key_bytes, tty.ByteWaiting());
    switch (decoded.status) {
      case KeyDecodeStatus::kNeedMore:
        continue;
      case KeyDecodeStatus::kKey:
        frontend.key_bytes.clear();
        ++frontend.counts.keystrokes;
        return decoded.key_word;
      case KeyDecodeStatus::kDiscard:
        // A keystroke the PC has no key for: gone, and nothing for this check.
        frontend.key_bytes.clear();
        return std::nullopt;
    }
  }
}

void DiscardTypedKeys(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr) return;
  frontend.tty->DiscardInput();
  frontend.key_bytes.clear();
}

void StopTerminalFrontend(TerminalFrontend& frontend, std::string_view text) {
  if (frontend.tty == nullptr) return;
  const std::uint64_t before = frontend.tty->BytesWritten();
  frontend.tty->Restore();
  if (!text.empty()) {
    // The terminal's own modes are back: unless they turn a line feed into a new line,
    // write whole line ends.
    termios modes{};
    const bool newlines = tcgetattr(frontend.tty->fd(), &modes) == 0 &&
                          (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
    std::string lines;
    for (const char c : text) {
      if (c == '\n' && !newlines) lines.push_back('\r');
      lines.push_back(c);
    }
    frontend.tty->WriteAll(lines);
  }
  frontend.counts.bytes += frontend.tty->BytesWritten() - before;
  frontend.tty.reset();
}

}  // namespace host::terminal
