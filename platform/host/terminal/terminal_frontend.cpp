#include "platform/host/terminal/terminal_frontend.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include "platform/host/terminal/iterm_encoder.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/sixel_encoder.h"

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

// Keystrokes with no key that one check drops before it leaves the rest for the next.
constexpr int kMostDiscardedAtOnce = 4096;
constexpr int kMostReadWhenDiscarding = 65536;

constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";
// What takes a picture of real pixels off the screen however the run ends: the kitty images
// (all on this screen, which is the alternate one, and their data), and the cells that hold
// sixel and iTerm2 images.
constexpr std::string_view kKittyErase = "\x1b_Ga=d,d=A,q=2\x1b\\\x1b[2J";
constexpr std::string_view kCellsErase = "\x1b[2J";

void CutFrame(TerminalFrontend& frontend);

// A frame made for the old size is of no use at the new one.
void TakeResize(TerminalFrontend& frontend) {
  if (!frontend.tty->TakeResize()) return;
  if (const auto size = frontend.tty->WindowSize()) frontend.size = *size;
  frontend.windowPx = frontend.tty->WindowSizePx();
  CutFrame(frontend);
  frontend.screenKnown = false;
  // Without the kernel's pixel size the cell size is asked for again: a font change moves it.
  if (frontend.pixels != PixelProtocol::Cells && !frontend.windowPx &&
      frontend.answers.cellWidth_px > 0) {
    frontend.askCellSize = true;
  }
}

// Sends the queries and reads what comes back until the last reply is in or the time is up.
// Key bytes that come meanwhile are kept.
void AskTerminal(TerminalFrontend& frontend, int wait_ms) {
  TtySession& tty = *frontend.tty;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  if (!tty.WriteAll(QueryBytes())) return;
  while (!frontend.answers.answered && !tty.InputClosed()) {
    if (const auto byte = tty.ReadByte()) {
      SplitInput(frontend.splitter, *byte, frontend.answers, frontend.typed);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{tty.fd(), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
  if (!frontend.answers.answered) InputTimedOut(frontend.splitter, frontend.typed);
}

// The placement of the graphics mode's picture in real pixels, or nothing when it is drawn
// in cells: a text mode, a cell terminal, or a cell size not known.
std::optional<PixelPlacement> PixelPlacementFor(const TerminalFrontend& frontend,
                                                const pc::Machine& machine) {
  const pc::VideoMode& mode = machine.display.mode;
  if (frontend.pixels == PixelProtocol::Cells || frontend.pixels == PixelProtocol::Auto ||
      !mode.graphics) {
    return std::nullopt;
  }
  // xterm scrolls for a sixel band that begins on the bottom row.
  const TerminalSize room =
      frontend.pixels == PixelProtocol::Sixel ? SixelRoom(frontend.size) : frontend.size;
  const PixelPlacement placement =
      PlacePixels(room, CellSizeNow(frontend), mode.width, mode.height);
  if (!placement.Usable()) return std::nullopt;
  return placement;
}

// The smallest rectangle holding every pixel that differs; empty when none does.
PixelRect ChangedRect(std::span<const std::uint8_t> before, std::span<const std::uint8_t> now,
                      int width_px, int height_px) {
  const auto width = static_cast<std::size_t>(width_px);
  int top = -1;
  int bottom = -1;
  int left = width_px;
  int right = -1;
  for (int y = 0; y < height_px; ++y) {
    const std::size_t begin = static_cast<std::size_t>(y) * width;
    const std::uint8_t* const a = before.data() + begin;
    const std::uint8_t* const b = now.data() + begin;
    if (std::equal(a, a + width, b)) continue;
    if (top < 0) top = y;
    bottom = y;
    int x = 0;
    while (x < left && a[x] == b[x])
      ++x;
    left = std::min(left, x);
    x = width_px - 1;
    while (x > right && a[x] == b[x])
      --x;
    right = std::max(right, x);
  }
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The bytes that bring the picture in real pixels up to date: only what changed when the
// terminal shows the frame before under the same placement, else everything on a cleared
// screen. Sets frontend.pixelsMade; empty when nothing changed.
std::string PixelFrameBytes(TerminalFrontend& frontend, const pc::Machine& machine,
                            const PixelPlacement& placement, bool& incremental) {
  const pc::Display& display = machine.display;
  const pc::VideoMode& mode = display.mode;
  const PixelFrame frame{mode.width, mode.height, display.pixels};
  const PixelPicture& drawn = frontend.pixelsDrawn;
  incremental = frontend.screenKnown && frontend.pixelsShown && drawn.placement == placement &&
                drawn.pixels.size() == display.pixels.size();
  const PixelRect changed = incremental
                                ? ChangedRect(drawn.pixels, display.pixels, mode.width, mode.height)
                                : WholeFrame(placement);
  frontend.pixelsMade.placement = placement;
  frontend.pixelsMade.pixels = display.pixels;
  if (changed.Empty()) return {};
  std::string body;
  if (!incremental) {
    body += DeleteKitty(frontend.kitty);
    body += kResetAndClear;
  }
  const pc::Palette& palette = frontend.style.palette;
  switch (frontend.pixels) {
    case PixelProtocol::Kitty:
      body += EncodeKitty(frame, palette, placement, changed, frontend.kitty);
      break;
    case PixelProtocol::Sixel:
      body += EncodeSixel(frame, palette, placement, changed,
                          {frontend.answers.sixelColours, frontend.answers.sixelWidth_px,
                           frontend.answers.sixelHeight_px});
      break;
    case PixelProtocol::Iterm:
      body += EncodeIterm(frame, palette, placement, changed);
      break;
    case PixelProtocol::Auto:
    case PixelProtocol::Cells:
      break;
  }
  if (body.empty()) return {};
  return std::string(kBeginSynchronized) + body + std::string(kEndSynchronized);
}

bool Drawable(const TerminalFrontend& frontend) {
  return frontend.tty != nullptr && !frontend.failed && !frontend.tty->GivenBack();
}

bool Unchanged(const TerminalFrontend& frontend, const pc::Machine& machine) {
  // A picture in real pixels is drawn again when the cell size it was made for has changed.
  return frontend.screenKnown && machine.display.changes == frontend.shownChanges &&
         (!frontend.pixelsShown || frontend.pixelsDrawn.placement.cell == CellSizeNow(frontend));
}

// Takes `cells` as what the terminal shows now: only the changed rows when the rest is
// known to be the same already.
void KeepShown(TerminalFrontend& frontend, const CellGrid& cells, bool onlyChangedRows) {
  std::vector<std::uint8_t>& changed = frontend.picture.changedRows;
  if (!onlyChangedRows || frontend.shown.cells.size() != cells.cells.size()) {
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
  frontend.screenKnown = true;
  frontend.shownChanges = frame.changes;
  frontend.pixelsShown = frame.pixels;
  if (frame.pixels) {
    frontend.noticeShown = false;
    std::swap(frontend.pixelsDrawn, frontend.pixelsMade);
    return;
  }
  const ScreenPicture& picture = frontend.picture.picture;
  frontend.noticeShown = frame.notice;
  frontend.layout = picture.layout;
  KeepShown(frontend, picture.cells, frame.incremental);
}

void CountWhole(TerminalFrontend& frontend, const FrameInFlight& frame) {
  ++frontend.counts.frames;
  if (!frame.incremental) ++frontend.counts.fullFrames;
}

// Gives up the frame in flight: part of it is on the screen, so nothing there can be
// trusted, and the next frame starts by cancelling it.
void CutFrame(TerminalFrontend& frontend) {
  if (!frontend.inFlight) return;
  frontend.inFlight.reset();
  frontend.tty->CancelNextFrame();
  frontend.screenKnown = false;
  ++frontend.counts.cutFrames;
}

// Whether the terminal took long over its last frame, as its reply showed.
bool Slow(const StatusFlow& status) {
  return status.answering && status.lastFrameRead_ns > kSlowFrame_ns;
}

// Whether a frame ends with a status request: one at a time, and none to a terminal that
// has never answered the last few.
bool AskStatus(const TerminalFrontend& frontend) {
  const StatusFlow& status = frontend.status;
  return !status.outstanding && (status.answering || status.unanswered < kMostUnansweredRequests);
}

// Writes more of the frame, waiting at most wait_ms. The first write of a frame puts the
// status request after it (when one is to be asked) and cancels a frame cut before it; once
// the request is out, its reply is awaited.
WriteOutcome WriteFrameBytes(TerminalFrontend& frontend, FrameInFlight& frame, int wait_ms,
                             bool first, bool ask) {
  StatusFlow& status = frontend.status;
  if (first && ask && AskStatus(frontend)) {
    frame.rest += StatusRequest();
    frame.asks = true;
    status.frameStart_ns = WallNow_ns();
    status.frameBytes = frame.rest.size();
    status.paced = status.slowReader;  // set only by a reply, with the rate it showed
  }
  // A slow terminal is given its frame no faster than it reads.
  std::string_view bytes = frame.rest;
  if (frame.asks && status.paced) {
    const std::size_t sent = status.frameBytes - frame.rest.size();
    const double elapsed_s =
        static_cast<double>(WallNow_ns() - status.frameStart_ns + kPaceAhead_ns) * 1e-9;
    const double allowed = kPaceMargin * status.readRate_Bps * elapsed_s;
    const std::size_t most =
        allowed > static_cast<double>(sent) ? static_cast<std::size_t>(allowed) - sent : 0;
    if (most == 0) {
      frame.progress_ns = WallNow_ns();  // waiting on the pace is no stall
      return WriteOutcome::Cut;
    }
    bytes = bytes.substr(0, most);
  }
  std::size_t written = 0;
  TtySession& tty = *frontend.tty;
  const std::uint64_t before = tty.BytesWritten();
  WriteOutcome outcome = first ? tty.WriteFrame(bytes, wait_ms, &written)
                               : tty.ContinueFrame(bytes, wait_ms, &written);
  frontend.counts.bytes += tty.BytesWritten() - before;
  frame.rest.erase(0, written);
  if (outcome == WriteOutcome::Written && !frame.rest.empty()) outcome = WriteOutcome::Cut;
  const std::int64_t now = WallNow_ns();
  if (written > 0) frame.progress_ns = now;
  if (frame.asks && frame.rest.empty()) {
    status.outstanding = true;
    status.asked_ns = now;
    status.replies = frontend.answers.statusReplies;
    frame.asks = false;
  }
  return outcome;
}

// Reads one byte from the terminal into the splitter: a reply's bytes are held and taken,
// key bytes go to `typed`. False when none is waiting.
bool SplitNextByte(TerminalFrontend& frontend) {
  const std::optional<std::uint8_t> byte = frontend.tty->ReadByte();
  if (!byte) return false;
  const bool begun = !frontend.splitter.held.empty();
  const std::size_t typed = frontend.typed.size();
  SplitInput(frontend.splitter, *byte, frontend.answers, frontend.typed);
  if (!begun && !frontend.splitter.held.empty()) {
    frontend.heldDeadline_ns = WallNow_ns() + kKeystrokeGap_ns;
  }
  // A sequence that ended without handing bytes on as typed was a reply, taken.
  if (begun && frontend.splitter.held.empty() && frontend.typed.size() == typed) {
    ++frontend.repliesTaken;
  }
  return true;
}

// Reads the terminal's input while the reply to the last status request is not in, the
// replies taken out and the key bytes kept, in order, for ReadKeystroke. Whether the
// reply is in (or none is awaited).
bool TakeStatusReply(TerminalFrontend& frontend) {
  StatusFlow& status = frontend.status;
  if (!status.outstanding) return true;
  while (frontend.answers.statusReplies == status.replies && KeyboardOpen(frontend) &&
         SplitNextByte(frontend)) {
  }
  if (frontend.answers.statusReplies == status.replies) return false;
  status.outstanding = false;
  status.answering = true;
  status.unanswered = 0;
  const std::int64_t now = WallNow_ns();
  status.lastFrameRead_ns = std::max<std::int64_t>(1, now - status.frameStart_ns);
  // Only a frame of some size shows the terminal's pace; a small one, its round trip.
  if (status.frameBytes >= kPaceSampleBytes) {
    const double rate =
        static_cast<double>(status.frameBytes) * 1e9 / static_cast<double>(status.lastFrameRead_ns);
    // A paced frame read as soon as it was all out went slower than the terminal could
    // read: the pace grows.
    const bool keptUp = status.paced && now - status.asked_ns < kPaceAhead_ns;
    status.readRate_Bps = keptUp ? std::max(rate, kPaceGrowth * status.readRate_Bps) : rate;
    status.slowReader = status.lastFrameRead_ns > kSlowFrame_ns;
  }
  return true;
}

// Whether more of the frames waits for the terminal to read what went before: the reply to
// the last status request is not in yet, the terminal answers them, and it is not late. A
// request waited for too long is given up.
bool WaitingForTerminal(TerminalFrontend& frontend, std::int64_t now_ns) {
  if (TakeStatusReply(frontend)) return false;
  StatusFlow& status = frontend.status;
  if (now_ns - status.asked_ns < kStatusReplyWait_ns) return status.answering;
  status.outstanding = false;
  ++status.unanswered;
  return false;
}

// Writes more of the frame in flight, waiting at most wait_ms. True when none is left.
bool SendRest(TerminalFrontend& frontend, int wait_ms) {
  if (!frontend.inFlight) return true;
  FrameInFlight& frame = *frontend.inFlight;
  const WriteOutcome outcome = WriteFrameBytes(frontend, frame, wait_ms, false, false);
  const std::int64_t now = WallNow_ns();
  switch (outcome) {
    case WriteOutcome::Written:
      CountWhole(frontend, frame);
      ++frontend.counts.lateFrames;
      Shown(frontend, frame);
      frontend.inFlight.reset();
      return true;
    case WriteOutcome::Cut:
    case WriteOutcome::Dropped:
      if (now - frame.progress_ns < kFrameStall_ns) return false;
      CutFrame(frontend);
      return true;
    case WriteOutcome::Failed:
      frontend.failed = true;
      frontend.inFlight.reset();
      return true;
  }
  return true;
}

// Renders the screen against what the terminal shows and writes it; what the terminal
// does not take within wait_ms stays in flight.
// The bytes of a frame in cells; sets frame.incremental and frame.notice.
std::string CellFrameBytes(TerminalFrontend& frontend, const pc::Machine& machine,
                           FrameInFlight& frame) {
  PictureSettings settings = frontend.cellPicture;
  settings.colours = {frontend.style.colourMode, frontend.style.palette};
  settings.cell = CellSizeNow(frontend);
  const ScreenPicture& picture = UpdatePicture(frontend.picture, machine, frontend.size, settings);
  frame.notice = picture.layout.encoding == CellEncoding::kTooSmall;
  frame.incremental = frontend.screenKnown && !frontend.noticeShown && !frontend.pixelsShown &&
                      frontend.layout == picture.layout;
  std::string bytes;
  if (frame.notice) {
    if (!frontend.screenKnown || !frontend.noticeShown || frontend.pixelsShown) {
      bytes = RenderNotice(frontend.size);
    }
  } else {
    bytes = frame.incremental
                ? RenderChangedRows(frontend.shown, picture.cells, frontend.picture.changedRows,
                                    picture.layout.originColumn, picture.layout.originRow,
                                    frontend.style)
                : RenderFrame(nullptr, picture.cells, picture.layout.originColumn,
                              picture.layout.originRow, frontend.style);
  }
  // Kitty images stay over the cells until deleted.
  if (!frame.incremental && !bytes.empty()) bytes.insert(0, DeleteKitty(frontend.kitty));
  return bytes;
}

void DrawScreen(TerminalFrontend& frontend, const pc::Machine& machine, int wait_ms,
                bool askStatus = false) {
  FrameInFlight frame;
  frame.changes = machine.display.changes;
  std::string bytes;
  if (const auto placement = PixelPlacementFor(frontend, machine)) {
    frame.pixels = true;
    bytes = PixelFrameBytes(frontend, machine, *placement, frame.incremental);
  } else {
    bytes = CellFrameBytes(frontend, machine, frame);
  }
  if (frontend.askCellSize) {
    bytes.insert(0, CellSizeQuery());
    frontend.askCellSize = false;
  }
  if (bytes.empty()) {  // the changes did not change the look
    Shown(frontend, frame);
    return;
  }
  frame.rest = std::move(bytes);
  const WriteOutcome outcome = WriteFrameBytes(frontend, frame, wait_ms, true, askStatus);
  switch (outcome) {
    case WriteOutcome::Written:
    case WriteOutcome::Cut:
      CountFrame(frontend.budget, WallNow_ns());
      if (frame.pixels) frontend.lastPixelFrame_ns = WallNow_ns();
      if (frame.rest.empty()) {
        CountWhole(frontend, frame);
        Shown(frontend, frame);
      } else {
        frontend.inFlight = std::move(frame);
      }
      break;
    case WriteOutcome::Dropped:
      ++frontend.counts.droppedFrames;
      break;
    case WriteOutcome::Failed:
      frontend.failed = true;
      break;
  }
}

// The next byte of typed keys: those kept from before first, then the terminal's, with any
// replies among them taken out.
std::optional<std::uint8_t> NextKeyByte(TerminalFrontend& frontend) {
  for (;;) {
    if (!frontend.typed.empty()) {
      const std::uint8_t byte = frontend.typed.front();
      frontend.typed.pop_front();
      return byte;
    }
    if (!SplitNextByte(frontend)) {
      InputPaused(frontend.splitter, frontend.typed);
      if (frontend.typed.empty()) return std::nullopt;
    }
  }
}

// Key bytes read and not used go back into the terminal's input, ahead of what is still
// there (which is read first so that the order stays), for the shell.
void GiveBackTypedKeys(TerminalFrontend& frontend) {
  if (frontend.keyBytes.empty() && frontend.typed.empty() && frontend.splitter.held.empty()) {
    return;
  }
  while (const auto byte = frontend.tty->ReadByte()) {
    SplitInput(frontend.splitter, *byte, frontend.answers, frontend.typed);
  }
  InputTimedOut(frontend.splitter, frontend.typed);
  std::string bytes(frontend.keyBytes.begin(), frontend.keyBytes.end());
  bytes.append(frontend.typed.begin(), frontend.typed.end());
  frontend.keyBytes.clear();
  frontend.typed.clear();
  frontend.tty->GiveBackInput(bytes);
}

}  // namespace

bool StartTerminalFrontend(TerminalFrontend& frontend, const TtyOptions& options,
                           std::string& error, const PictureOptions& picture) {
  frontend = TerminalFrontend{};
  try {
    frontend.tty = std::make_unique<TtySession>(options);
  } catch (const std::exception& failure) {
    error = std::string("--display terminal: ") + failure.what();
    return false;
  }
  // A terminal that shows no display is asked nothing either.
  if (picture.queryWait_ms > 0 && options.screen) AskTerminal(frontend, picture.queryWait_ms);
  frontend.pixels = ChoosePixelProtocol(picture.pixels, frontend.answers,
                                        picture.environment.value_or(EnvironmentOfProcess()));
  if (frontend.pixels == PixelProtocol::Kitty) {
    // kitty itself edits its images in place; others with its protocol get tiles.
    frontend.kitty.update = frontend.answers.version.starts_with("kitty(") ? KittyUpdate::FrameEdit
                                                                           : KittyUpdate::Tiles;
    frontend.tty->SetPictureErase(kKittyErase);
  } else if (frontend.pixels != PixelProtocol::Cells) {
    frontend.tty->SetPictureErase(kCellsErase);
  }
  const bool trueColour =
      ColourModeFromColorterm(std::getenv("COLORTERM")) == ColourMode::TrueColour ||
      frontend.answers.trueColour;
  frontend.style.colourMode = trueColour ? ColourMode::TrueColour : ColourMode::Ansi16;
  frontend.cellPicture.consoleFont = ConsoleFont(std::getenv("TERM"), ttyname(frontend.tty->fd()));
  if (const auto size = frontend.tty->WindowSize()) frontend.size = *size;
  frontend.windowPx = frontend.tty->WindowSizePx();
  frontend.counts.bytes = frontend.tty->BytesWritten();
  return true;
}

CellSize CellSizeNow(const TerminalFrontend& frontend) {
  const WindowPixels window = frontend.windowPx.value_or(WindowPixels{});
  return CellSizeOf(frontend.size.columns, frontend.size.rows, window.width_px, window.height_px,
                    frontend.answers);
}

bool FrameWanted(const TerminalFrontend& frontend) {
  return Drawable(frontend) && frontend.tty->ResizePending();
}

bool FrameGoingOut(const TerminalFrontend& frontend) {
  return Drawable(frontend) && frontend.inFlight.has_value();
}

void ContinueScreen(TerminalFrontend& frontend) {
  if (FrameGoingOut(frontend) && !SendRest(frontend, 0)) ++frontend.counts.backlogSkips;
}

void PresentScreen(TerminalFrontend& frontend, const pc::Machine& machine) {
  if (!Drawable(frontend)) return;
  TakeResize(frontend);
  // A frame still going out comes first; the terminal may take more of it now.
  if (!SendRest(frontend, 0)) {
    ++frontend.counts.backlogSkips;
    return;
  }
  if (Unchanged(frontend, machine)) return;
  if (KeyboardOpen(frontend) && WaitingForTerminal(frontend, WallNow_ns())) {
    ++frontend.counts.backlogSkips;
    return;
  }
  if (!FrameAllowed(frontend.budget, WallNow_ns()) ||
      (frontend.pixelsShown && WallNow_ns() < frontend.lastPixelFrame_ns + kPixelFrameSpacing_ns)) {
    ++frontend.counts.rateSkips;
    return;
  }
  // A terminal that has not taken the last frame gets no new one: frames become fewer and
  // the next one that goes out brings the screen up to date.
  if (frontend.tty->QueuedOutputBytes() > 0 || !frontend.tty->OutputRoom()) {
    ++frontend.counts.backlogSkips;
    return;
  }
  DrawScreen(frontend, machine, kFrameWait_ms, true);
}

void PresentLastScreen(TerminalFrontend& frontend, const pc::Machine& machine) {
  if (!Drawable(frontend)) return;
  TakeResize(frontend);
  // A terminal behind on its frames is given back at once: what it has not read yet is
  // dropped, and the last screen, shown for a moment only before the alternate screen goes,
  // is not drawn either.
  // So is one that took long over its last frame: the last screen would keep it as long.
  const StatusFlow& status = frontend.status;
  const bool read = !KeyboardOpen(frontend) || TakeStatusReply(frontend);
  const bool behind =
      frontend.inFlight.has_value() || (status.answering && (!read || Slow(status)));
  if (behind) {
    frontend.tty->DropUnread();
    CutFrame(frontend);
    frontend.status.outstanding = false;
    frontend.screenKnown = false;
    return;
  }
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
  if (!KeyboardOpen(frontend) || frontend.tty->GivenBack()) return std::nullopt;
  TtySession& tty = *frontend.tty;
  if (frontend.keyBytes.empty() && frontend.typed.empty()) {
    const std::int64_t now = CoarseNow_ns();
    if (now == frontend.lastInputLook_ns) return std::nullopt;
    frontend.lastInputLook_ns = now;
  }
  // A keystroke whose rest did not come in time is dropped: what comes now is another. So is
  // a sequence begun that has not ended.
  if (!frontend.keyBytes.empty() && WallNow_ns() > frontend.keyDeadline_ns) {
    frontend.keyBytes.clear();
  }
  if (!frontend.splitter.held.empty() && WallNow_ns() > frontend.heldDeadline_ns) {
    frontend.splitter = InputSplitter{};
  }
  int discarded = 0;
  for (;;) {
    // With a keystroke begun, its rest may still be on its way: it is looked for next time.
    // Unless what seemed to follow it was the terminal's reply: a terminal sends a
    // keystroke whole, so with a reply behind it the keystroke is all there.
    const std::uint64_t replies = frontend.repliesTaken;
    const std::optional<std::uint8_t> byte = NextKeyByte(frontend);
    if (!byte) {
      if (frontend.keyBytes.empty() || frontend.repliesTaken == replies) return std::nullopt;
      const KeyDecode decoded = DecodeKey(frontend.keyBytes, false);
      if (decoded.status == KeyDecodeStatus::NeedMore) return std::nullopt;
      frontend.keyBytes.clear();
      if (decoded.status != KeyDecodeStatus::Key) return std::nullopt;
      ++frontend.counts.keystrokes;
      return decoded.keyWord;
    }
    frontend.keyBytes.push_back(*byte);
    frontend.keyDeadline_ns = WallNow_ns() + kKeystrokeGap_ns;
    const bool more =
        !frontend.typed.empty() || !frontend.splitter.held.empty() || tty.ByteWaiting();
    const KeyDecode decoded = DecodeKey(frontend.keyBytes, more);
    switch (decoded.status) {
      case KeyDecodeStatus::NeedMore:
        continue;
      case KeyDecodeStatus::Key:
        frontend.keyBytes.clear();
        ++frontend.counts.keystrokes;
        return decoded.keyWord;
      case KeyDecodeStatus::Discard:
        // A keystroke the PC has no key for: gone. What is waiting behind it is looked at
        // now, not at the next check, unless a flood of such bytes keeps coming.
        frontend.keyBytes.clear();
        if (++discarded == kMostDiscardedAtOnce) return std::nullopt;
        continue;
    }
  }
}

void DiscardTypedKeys(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr || frontend.tty->GivenBack()) return;
  // What is waiting is read rather than flushed, as far as it goes: the terminal's replies
  // among the keys still count, or a frame would wait for a reply thrown away.
  for (int read = 0; read < kMostReadWhenDiscarding && SplitNextByte(frontend); ++read) {
  }
  frontend.tty->DiscardInput();
  InputTimedOut(frontend.splitter, frontend.typed);
  frontend.typed.clear();
  frontend.keyBytes.clear();
}

void StopTerminalFrontend(TerminalFrontend& frontend, std::string_view text) {
  if (frontend.tty == nullptr) return;
  const std::uint64_t before = frontend.tty->BytesWritten();
  GiveBackTypedKeys(frontend);
  frontend.tty->Restore();
  // From the background the text would only stop the process (TOSTOP) or mix with another's.
  if (!text.empty() && frontend.tty->Foreground()) {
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

void SuspendTerminalFrontend(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr) return;
  const std::uint64_t before = frontend.tty->BytesWritten();
  frontend.tty->Restore();
  frontend.counts.bytes += frontend.tty->BytesWritten() - before;
}

bool ResumeTerminalFrontend(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr) return true;
  TtySession& tty = *frontend.tty;
  const std::uint64_t before = tty.BytesWritten();
  const bool taken = tty.TakeBack();
  if (!taken) tty.Restore();  // someone else has the terminal now
  frontend.counts.bytes += tty.BytesWritten() - before;
  if (!taken) return false;
  // What the terminal showed is gone: the frame in flight with it.
  CutFrame(frontend);
  frontend.screenKnown = false;
  if (const auto size = tty.WindowSize()) frontend.size = *size;
  return true;
}

}  // namespace host::terminal
