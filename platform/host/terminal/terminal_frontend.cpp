#include "platform/host/terminal/terminal_frontend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "platform/host/terminal/talk/escapes.h"
#include "platform/host/wall_clock.h"

namespace host::terminal {
namespace {

// What one discard of the typed keys reads at most.
constexpr int kMostReadWhenDiscarding = 65536;

// Which write of a frame: its first (which cancels a frame cut before it) or one of the rest.
enum class FramePart { First, Rest };

bool Drawable(const TerminalFrontend& frontend) {
  return frontend.tty != nullptr && !frontend.failed && !frontend.tty->GivenBack();
}

// Gives up the frame in flight: part of it is on the screen, so nothing there can be
// trusted, and the next frame starts by cancelling it.
void CutFrame(TerminalFrontend& frontend) {
  if (!frontend.flow.inFlight) return;
  frontend.flow.inFlight.reset();
  frontend.tty->CancelNextFrame();
  frontend.maker.screenKnown = false;
  ++frontend.counts.cutFrames;
}

// A frame made for the old size is of no use at the new one.
void TakeResize(TerminalFrontend& frontend) {
  if (!frontend.tty->TakeResize()) return;
  if (const auto size = frontend.tty->WindowSize()) frontend.size = *size;
  frontend.windowPx = frontend.tty->WindowSizePx();
  CutFrame(frontend);
  frontend.maker.screenKnown = false;
  // Without the kernel's pixel size the cell size is asked for again: a font change moves it.
  if (frontend.maker.protocol != PixelProtocol::Cells && !frontend.windowPx &&
      frontend.answers.cellWidth_px > 0) {
    frontend.askCellSize = true;
  }
}

// The frame is all out: the terminal shows it.
void AllOut(TerminalFrontend& frontend, const FrameShows& shows) {
  ++frontend.counts.frames;
  if (!shows.incremental) ++frontend.counts.fullFrames;
  frontend.counts.changedPixels += shows.changedPixels;
  frontend.counts.pixelBytes += shows.pixelBytes;
  FrameShown(frontend.maker, shows);
}

// Writes more of the frame, as much as its pace allows, waiting at most wait_ms.
WriteOutcome WriteFrameBytes(TerminalFrontend& frontend, FrameInFlight& frame, int wait_ms,
                             FramePart part) {
  StatusFlow& status = frontend.flow.status;
  const std::size_t most = BytesAllowed(status, frame, WallNow_ns());
  if (most == 0) return WriteOutcome::Cut;
  const std::string_view bytes = std::string_view(frame.rest).substr(0, most);
  std::size_t written = 0;
  TtySession& tty = *frontend.tty;
  WriteOutcome outcome = part == FramePart::First ? tty.WriteFrame(bytes, wait_ms, &written)
                                                  : tty.ContinueFrame(bytes, wait_ms, &written);
  frontend.counts.bytes = tty.BytesWritten();
  BytesWent(status, frame, written, frontend.answers.statusReplies, WallNow_ns());
  NoteRepliesAwaited(frontend);
  if (outcome == WriteOutcome::Written && !frame.rest.empty()) outcome = WriteOutcome::Cut;
  return outcome;
}

// Reads the terminal's input while the reply to the last status request is not in, the
// replies taken out and the key bytes kept, in order, for ReadKeystroke. Whether the
// reply is in (or none is awaited).
bool ReadStatusReply(TerminalFrontend& frontend) {
  StatusFlow& status = frontend.flow.status;
  if (!status.outstanding) return true;
  if (KeyboardOpen(frontend)) {
    ReadUntilStatusReply(frontend.input, *frontend.tty, frontend.answers, status.replies,
                         WallNow_ns());
  }
  const bool in = TakeStatusReply(status, frontend.answers.statusReplies, WallNow_ns());
  NoteRepliesAwaited(frontend);
  return in;
}

// Writes more of the frame in flight, waiting at most wait_ms. True when none is left.
bool SendRest(TerminalFrontend& frontend, int wait_ms) {
  if (!frontend.flow.inFlight) return true;
  FrameInFlight& frame = *frontend.flow.inFlight;
  const WriteOutcome outcome = WriteFrameBytes(frontend, frame, wait_ms, FramePart::Rest);
  switch (outcome) {
    case WriteOutcome::Written:
      AllOut(frontend, frontend.goingOut);
      ++frontend.counts.lateFrames;
      frontend.flow.inFlight.reset();
      return true;
    case WriteOutcome::Cut:
    case WriteOutcome::Dropped:
      if (!Stalled(frame, WallNow_ns())) return false;
      CutFrame(frontend);
      return true;
    case WriteOutcome::Failed:
      frontend.failed = true;
      frontend.flow.inFlight.reset();
      return true;
  }
  return true;
}

// Makes the frame against what the terminal shows and writes it; what the terminal does not
// take within wait_ms stays in flight.
void DrawScreen(TerminalFrontend& frontend, const pc::Machine& machine, int wait_ms,
                StatusAsk ask) {
  const TerminalAnswers& answers = frontend.answers;
  frontend.maker.sixel = {answers.sixelColours, answers.sixelWidth_px, answers.sixelHeight_px};
  MadeFrame made = MakeFrame(frontend.maker, machine, frontend.size, CellSizeNow(frontend));
  if (frontend.askCellSize) {
    made.bytes.insert(0, CellSizeQuery());
    frontend.askCellSize = false;
  }
  const LayoutStyle cells = frontend.maker.cellCache.frame.layout.style;
  if (!made.shows.realPixels && cells != LayoutStyle::kTooSmall && cells != LayoutStyle::kText) {
    frontend.cellsDrawn = cells;
  }
  if (made.bytes.empty()) {  // the changes did not change the look
    FrameShown(frontend.maker, made.shows);
    return;
  }
  FrameInFlight frame = BeginFrame(frontend.flow.status, std::move(made.bytes), ask, WallNow_ns());
  switch (WriteFrameBytes(frontend, frame, wait_ms, FramePart::First)) {
    case WriteOutcome::Written:
    case WriteOutcome::Cut:
      FrameWentOut(frontend.flow, WallNow_ns());
      if (frame.rest.empty()) {
        AllOut(frontend, made.shows);
      } else {
        frontend.flow.inFlight = std::move(frame);
        frontend.goingOut = made.shows;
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

// Key bytes read and not used go back into the terminal's input, ahead of what is still
// there (which is read first so that the order stays), for the shell.
void GiveBackTypedKeys(TerminalFrontend& frontend) {
  AwaitOutstandingReplies(frontend, ReplyWaitFor::End);
  if (!HoldsInput(frontend.input)) return;
  ReadWaiting(frontend.input, *frontend.tty, frontend.answers, WallNow_ns());
  frontend.tty->GiveBackInput(TakeUnusedKeyBytes(frontend.input));
}

}  // namespace

bool StartTerminalFrontend(TerminalFrontend& frontend, const TtyOptions& options,
                           std::string& error, const TerminalStartOptions& start) {
  frontend = TerminalFrontend{};
  frontend.flow.budget = MakeFrameBudget(start.framesPerSecond);
  try {
    frontend.tty = std::make_unique<TtySession>(options);
  } catch (const std::exception& failure) {
    error = std::string("--display terminal: ") + failure.what();
    return false;
  }
  const TerminalEnvironment environment = start.environment.value_or(EnvironmentOfProcess());
  // A terminal that shows no display is asked nothing either.
  if (start.queryWait_ms > 0 && options.screen) {
    AskTerminal(frontend, start.queryWait_ms, environment, start.interrupt);
  }
  frontend.terminal = RecogniseTerminal(frontend.answers, environment);
  frontend.quirks = QuirksOf(frontend.answers, environment);
  frontend.flow.status.homeFirst = frontend.quirks.statusByCursorReport;
  const PixelProtocol pixels = ChoosePixelProtocol(start.protocol, frontend.answers, environment);
  const bool console =
      frontend.quirks.consoleFont || ConsoleFont(std::getenv("TERM"), ttyname(frontend.tty->Fd()));
  StartFrameMaker(frontend.maker, pixels, start.cells, frontend.answers, frontend.quirks,
                  ConsoleGlyphs(console, console ? frontend.tty->ConsoleCharacters()
                                                 : std::optional<std::vector<char32_t>>()));
  // A terminal with no alternate screen (GNU screen without altscreen, as some systems ship
  // it; mosh; emacs' term) draws on the main screen: the picture is cleared off it before
  // the terminal is given back, or the last frame would stay in the scrollback.
  std::string erase(PictureErase(frontend.maker));
  if (frontend.quirks.noAlternateScreen && options.screen) erase += kClearHome;
  if (!erase.empty()) frontend.tty->SetPictureErase(erase);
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
  return Drawable(frontend) && frontend.flow.inFlight.has_value();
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
  if (Unchanged(frontend.maker, machine, CellSizeNow(frontend))) return;
  if (KeyboardOpen(frontend)) {
    const std::int64_t now_ns = WallNow_ns();
    if (WaitingForReply(frontend.flow.status, ReadStatusReply(frontend), now_ns)) {
      ++frontend.counts.backlogSkips;
      return;
    }
  }
  if (!FrameTimeAllows(frontend.flow, WallNow_ns())) {
    ++frontend.counts.rateSkips;
    return;
  }
  // A terminal that has not taken the last frame gets no new one: frames become fewer and
  // the next one that goes out brings the screen up to date.
  if (frontend.tty->QueuedOutputBytes() > 0 || !frontend.tty->OutputRoom()) {
    ++frontend.counts.backlogSkips;
    return;
  }
  DrawScreen(frontend, machine, kFrameWait_ms, StatusAsk::IfDue);
}

void PresentLastScreen(TerminalFrontend& frontend, const pc::Machine& machine) {
  if (!Drawable(frontend)) return;
  TakeResize(frontend);
  // A terminal behind on its frames is given back at once: what it has not read yet is
  // dropped, and the last screen, shown for a moment only before the alternate screen goes,
  // is not drawn either.
  // So is one that took long over its last frame: the last screen would keep it as long.
  const bool read = !KeyboardOpen(frontend) || ReadStatusReply(frontend);
  if (BehindAtTheEnd(frontend.flow, read)) {
    frontend.tty->DropUnread();
    CutFrame(frontend);
    frontend.maker.screenKnown = false;
    return;
  }
  if (Unchanged(frontend.maker, machine, CellSizeNow(frontend))) return;
  // At once, whatever the frame rate: the key that ended the run gives the terminal back
  // without waiting for a frame time.
  DrawScreen(frontend, machine, kLastFrameWait_ms, StatusAsk::No);
  if (!SendRest(frontend, kLastFrameWait_ms)) CutFrame(frontend);
}

bool KeyboardOpen(const TerminalFrontend& frontend) {
  return frontend.tty != nullptr && !frontend.tty->InputClosed();
}

std::optional<std::uint16_t> ReadKeystroke(TerminalFrontend& frontend) {
  if (!KeyboardOpen(frontend) || frontend.tty->GivenBack()) return std::nullopt;
  if (!LookForKeys(frontend.input, CoarseNow_ns())) return std::nullopt;
  const std::uint64_t replies = frontend.input.repliesTaken;
  const std::optional<std::uint16_t> key =
      ReadKeystrokeFrom(frontend.input, *frontend.tty, frontend.answers, WallNow_ns());
  if (frontend.input.repliesTaken != replies) NoteRepliesAwaited(frontend);
  if (key) ++frontend.counts.keystrokes;
  return key;
}

bool WaitForTyping(TerminalFrontend& frontend, std::int64_t wait_ns) {
  if (!KeyboardOpen(frontend) || frontend.tty->GivenBack()) return false;
  TtySession& tty = *frontend.tty;
  // Bytes already waiting and told of, which the program has not read yet, are no news: the
  // wait is the wall clock's (else a program that reads no keys now would never wait).
  const std::size_t waiting = tty.BytesWaiting();
  if (waiting == 0) {
    if (!tty.WaitForInput_ns(wait_ns)) return false;
  } else if (waiting == frontend.waitingToldOf) {
    return false;
  }
  frontend.waitingToldOf = tty.BytesWaiting();
  frontend.input.lastLook_ns = -1;  // the next ReadKeystroke looks at once
  return true;
}

void DiscardTypedKeys(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr || frontend.tty->GivenBack()) return;
  // What is waiting is read rather than flushed, as far as it goes: the terminal's replies
  // among the keys still count, or a frame would wait for a reply thrown away.
  ReadWaiting(frontend.input, *frontend.tty, frontend.answers, WallNow_ns(),
              kMostReadWhenDiscarding);
  frontend.tty->DiscardInput();
  TakeUnusedKeyBytes(frontend.input);
}

void StopTerminalFrontend(TerminalFrontend& frontend, std::string_view text) {
  if (frontend.tty == nullptr) return;
  // The screen first, so that the user has it back at once; the modes only once the replies
  // on their way are in.
  frontend.tty->GiveScreenBack();
  GiveBackTypedKeys(frontend);
  frontend.tty->Restore();
  // From the background the text would only stop the process (TOSTOP) or mix with another's.
  if (!text.empty() && frontend.tty->Foreground()) frontend.tty->WriteText(text);
  frontend.counts.bytes = frontend.tty->BytesWritten();
  frontend.tty.reset();
}

void SuspendTerminalFrontend(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr) return;
  // The replies on their way are read now, not by the shell; keys typed meanwhile are kept
  // for when the run goes on.
  frontend.tty->GiveScreenBack();
  AwaitOutstandingReplies(frontend, ReplyWaitFor::Stop);
  frontend.tty->Restore();
  frontend.counts.bytes = frontend.tty->BytesWritten();
}

bool ResumeTerminalFrontend(TerminalFrontend& frontend) {
  if (frontend.tty == nullptr) return true;
  TtySession& tty = *frontend.tty;
  const bool taken = tty.TakeBack();
  if (!taken) tty.Restore();  // someone else has the terminal now
  frontend.counts.bytes = tty.BytesWritten();
  if (!taken) return false;
  // What the terminal showed is gone: the frame in flight with it.
  CutFrame(frontend);
  frontend.maker.screenKnown = false;
  if (const auto size = tty.WindowSize()) frontend.size = *size;
  return true;
}

}  // namespace host::terminal
