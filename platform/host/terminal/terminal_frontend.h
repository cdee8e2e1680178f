// The virtual PC on the user's own terminal: its screen drawn in cells or, in graphics modes
// on a terminal that can, in real pixels (kitty graphics, sixel, iTerm2 images); at most 60
// frames a second of wall time and only what changed; its keyboard read one keystroke at a
// time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/options.h"
#include "platform/host/terminal/cell_grid.h"
#include "platform/host/terminal/frame_budget.h"
#include "platform/host/terminal/kitty_encoder.h"
#include "platform/host/terminal/layout.h"
#include "platform/host/terminal/pixel_layout.h"
#include "platform/host/terminal/renderer.h"
#include "platform/host/terminal/screen_picture.h"
#include "platform/host/terminal/terminal_queries.h"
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
// A picture in real pixels changes at most this often: each of its frames carries image
// headers and whole cells around the pixels that changed, so fewer frames cost fewer bytes for
// the same changes. The spacing is half a frame slot short, so that on the 60-a-second grid
// every other slot is taken.
inline constexpr int kPixelFramesPerSecond = 30;
inline constexpr std::int64_t kPixelFrameSpacing_ns =
    1'000'000'000 / kPixelFramesPerSecond - kFrameSpacing_ns / 2;
// The last frame, before the terminal is given back, may wait longer.
inline constexpr int kLastFrameWait_ms = 500;
// The bytes of a keystroke come together; a keystroke begun and not finished within this
// time is dropped.
inline constexpr std::int64_t kKeystrokeGap_ns = 50'000'000;
// Flow control by the terminal's own word. A frame ends with a status request
// (terminal_queries.h: StatusRequest), and once the terminal has answered one, the next
// frame waits for the reply: what it has not read yet is at most a frame, rather than all
// that the kernel holds. A reply that takes longer than kStatusReplyWait_ns is waited for no
// more; a terminal that leaves kMostUnansweredRequests in a row unanswered, and has never
// answered, is asked no more.
inline constexpr std::int64_t kStatusReplyWait_ns = 1'000'000'000;
inline constexpr int kMostUnansweredRequests = 3;
// A terminal that took longer than this over its last frame is not given the last screen at
// the end: the key gives it back at once.
inline constexpr std::int64_t kSlowFrame_ns = 25'000'000;
// A terminal slow over its last frame of kPaceSampleBytes or more (a smaller one shows its
// round trip, not its pace) gets the next frames at a pace: at most kPaceMargin times what
// it read a second then, from kPaceAhead_ns before the frame began. What it has not read is
// then never much more than that, rather than all the kernel holds (several KiB a
// pseudo-terminal keeps beyond the reach of a flush). A paced frame that the terminal
// answers within kPaceAhead_ns of its end went slower than the terminal reads: the pace
// grows by kPaceGrowth, so a terminal that has sped up is followed within a few frames.
inline constexpr std::size_t kPaceSampleBytes = 4096;
inline constexpr double kPaceMargin = 1.1;
inline constexpr double kPaceGrowth = 1.1;
inline constexpr std::int64_t kPaceAhead_ns = 5'000'000;

// What the frontend did, for measurements.
struct TerminalCounts {
  std::uint64_t frames = 0;         // frames written whole (the notice counts as one)
  std::uint64_t fullFrames = 0;     // of them, drawn from a cleared screen
  std::uint64_t bytes = 0;          // everything written to the terminal
  std::uint64_t rateSkips = 0;      // changes held back: 60 frames a second already
  std::uint64_t backlogSkips = 0;   // changes held back: the terminal had not taken output
  std::uint64_t lateFrames = 0;     // frames that went out over more than one chance
  std::uint64_t cutFrames = 0;      // frames given up halfway
  std::uint64_t droppedFrames = 0;  // frames the terminal took nothing of
  std::uint64_t keystrokes = 0;
};

// A frame the terminal has taken only part of so far.
struct FrameInFlight {
  std::string rest;              // what has not gone out yet
  std::int64_t progress_ns = 0;  // when the terminal last took some of it
  bool incremental = false;      // drawn over the frame before, not from a cleared screen
  bool notice = false;
  bool pixels = false;        // a picture of real pixels (TerminalFrontend::pixelsMade)
  std::uint64_t changes = 0;  // the display's change count it shows
  bool asks = false;          // `rest` ends with a status request
};

// The status requests that follow frames, and what became of them.
struct StatusFlow {
  bool outstanding = false;           // a request went out and its reply is not in
  std::int64_t asked_ns = 0;          // when it went out
  std::uint64_t replies = 0;          // TerminalAnswers::statusReplies then
  bool answering = false;             // the terminal has answered one: frames wait for the replies
  int unanswered = 0;                 // requests waited for in vain, in a row
  std::int64_t frameStart_ns = 0;     // when the frame before the request began to go out
  std::size_t frameBytes = 0;         // that frame's bytes, the request's included
  bool paced = false;                 // that frame goes out at the terminal's pace
  std::int64_t lastFrameRead_ns = 0;  // from its start to the reply, for the last one answered
  // The last frame of kPaceSampleBytes or more: its bytes over that time, and whether the
  // terminal took longer than kSlowFrame_ns over it.
  double readRate_Bps = 0;
  bool slowReader = false;
};

// A graphics mode's picture in real pixels: where it is and the frame's pixels it shows.
struct PixelPicture {
  PixelPlacement placement{};
  std::vector<std::uint8_t> pixels;
};

// How the frontend meets the terminal at the start.
struct PictureOptions {
  PixelProtocol pixels = PixelProtocol::Auto;
  // How long the start-up queries wait for their replies; 0 asks nothing (a cell picture,
  // colours from COLORTERM alone).
  int queryWait_ms = kQueryWait_ms;
  // TERM, TERM_PROGRAM and TMUX; unset: the process's own.
  std::optional<TerminalEnvironment> environment;
};

struct TerminalFrontend {
  std::unique_ptr<TtySession> tty;
  // What the terminal answered, and how graphics modes are drawn (never Auto).
  TerminalAnswers answers{};
  PixelProtocol pixels = PixelProtocol::Cells;
  std::optional<WindowPixels> windowPx;  // from the kernel, read at the start and on resizes
  bool askCellSize = false;              // the next frame asks the terminal for its cell size
  RenderStyle style{};
  // How graphics modes are drawn in cells (the colours follow `style`).
  PictureSettings cellPicture{};
  TerminalSize size{80, 24};
  FrameBudget budget{};
  // What the terminal shows. Unknown at the start, after a resize and after a cut frame:
  // the next frame then draws everything.
  bool screenKnown = false;
  bool noticeShown = false;
  Layout layout{};
  CellGrid shown{};
  std::uint64_t shownChanges = 0;         // the display's change count when it was drawn
  PictureCache picture{};                 // the picture last made, drawn or not
  std::optional<FrameInFlight> inFlight;  // the picture's frame, until it is all out
  StatusFlow status{};
  // Real pixels: whether the terminal shows them (when screenKnown), what it shows, the
  // picture of the frame last made, and the kitty images behind it.
  bool pixelsShown = false;
  PixelPicture pixelsDrawn{};
  PixelPicture pixelsMade{};
  KittyImage kitty{};
  std::int64_t lastPixelFrame_ns = INT64_MIN / 2;  // when the last one went out
  // What came from the terminal: replies taken out, key bytes kept in order until read.
  InputSplitter splitter{};
  std::int64_t heldDeadline_ns = 0;  // what the splitter holds is dropped after this
  std::uint64_t repliesTaken = 0;    // sequences the splitter took as replies
  std::deque<std::uint8_t> typed;
  // A keystroke read in part, and when its next byte is due at the latest.
  std::vector<std::uint8_t> keyBytes;
  std::int64_t keyDeadline_ns = 0;
  std::int64_t lastInputLook_ns = -1;
  bool failed = false;  // the terminal is gone: nothing more is written
  TerminalCounts counts{};
};

// Opens the terminal, takes it over and asks what it can do (see terminal_queries.h; not
// without TtyOptions::screen): keys typed meanwhile are read first. False with a one-line reason
// when it cannot be had.
bool StartTerminalFrontend(TerminalFrontend& frontend, const TtyOptions& options,
                           std::string& error, const PictureOptions& picture = {});
// The size of a character cell in pixels, as the terminal last said; {0, 0} unknown.
CellSize CellSizeNow(const TerminalFrontend& frontend);
// Whether a frame should be presented now rather than at the next frame time: the window
// changed size.
bool FrameWanted(const TerminalFrontend& frontend);
// Whether a frame is still going out, the terminal not having taken it all: it is looked
// after between frame times too (ContinueScreen), as soon as the terminal takes more.
bool FrameGoingOut(const TerminalFrontend& frontend);
// Sends more of the frame going out, as far as the terminal takes it now.
void ContinueScreen(TerminalFrontend& frontend);
// Draws what changed on the machine's screen, unless 60 frames went out in the last second
// of wall time or the terminal has not taken (or, once it answers status requests, read)
// the last frame yet.
void PresentScreen(TerminalFrontend& frontend, const pc::Machine& machine);
// Draws the screen as it is now whatever the frame rate, waiting for the terminal if needed:
// the last state must be seen before the terminal is given back. A terminal still behind on
// a frame (not all out, or not read yet as its status reply shows) is not to be kept waiting
// any longer: what it has not read is dropped and nothing drawn.
void PresentLastScreen(TerminalFrontend& frontend, const pc::Machine& machine);
// Whether keys can still come: the terminal has not hung up.
bool KeyboardOpen(const TerminalFrontend& frontend);
// One whole keystroke as a key word, read byte by byte and never past its own bytes, if one
// has been typed; never waits.
std::optional<std::uint16_t> ReadKeystroke(TerminalFrontend& frontend);
// Drops everything typed and not read yet.
void DiscardTypedKeys(TerminalFrontend& frontend);
// Gives the terminal back (modes, cursor, main screen; the picture erased), then writes
// `text` on it. Key bytes read and not used go back to the terminal's input.
void StopTerminalFrontend(TerminalFrontend& frontend, std::string_view text);
// Gives the terminal back for a stop (job control) as StopTerminalFrontend does, but keeps
// the session: nothing is drawn or read until ResumeTerminalFrontend.
void SuspendTerminalFrontend(TerminalFrontend& frontend);
// Takes the terminal again after a stop (or after the process went on from a stop it did
// not see): its size asked again and the whole screen drawn at the next frame. False while
// the process is not in the terminal's foreground; the terminal is then given back.
bool ResumeTerminalFrontend(TerminalFrontend& frontend);

}  // namespace host::terminal
