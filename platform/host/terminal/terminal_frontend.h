// The virtual PC on the user's own terminal: its screen drawn in cells or, in graphics modes
// on a terminal that can, in real pixels (kitty graphics, sixel, iTerm2 images); at most 60
// frames a second of wall time and only what changed; its keyboard read one keystroke at a
// time. The frontend holds three rooms and does the terminal's reads and writes for them:
// terminal_input.h (replies and keystrokes), frame_flow.h (frames in flight, status
// requests, the pace) and frame_maker.h (what is shown, the frames' bytes).
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/options.h"
#include "platform/host/terminal/frame_flow.h"
#include "platform/host/terminal/frame_maker.h"
#include "platform/host/terminal/talk/terminal_input.h"
#include "platform/host/terminal/talk/terminal_queries.h"
#include "platform/host/terminal/talk/tty.h"
#include "platform/pc/machine.h"

namespace host::terminal {

// What the frontend did, for measurements.
struct TerminalCounts {
  std::uint64_t frames = 0;         // frames written whole (the notice counts as one)
  std::uint64_t fullFrames = 0;     // of them, drawn from a cleared screen
  std::uint64_t bytes = 0;          // everything written to the terminal
  std::uint64_t rateSkips = 0;      // changes held back: the frame rate's frames went out
  std::uint64_t backlogSkips = 0;   // changes held back: the terminal had not taken output
  std::uint64_t lateFrames = 0;     // frames that went out over more than one chance
  std::uint64_t cutFrames = 0;      // frames given up halfway
  std::uint64_t droppedFrames = 0;  // frames the terminal took nothing of
  std::uint64_t keystrokes = 0;
  // The incremental frames in real pixels: the frame pixels that changed, and their bytes.
  std::uint64_t changedPixels = 0;
  std::uint64_t pixelBytes = 0;
};

// How the frontend meets the terminal at the start.
struct TerminalStartOptions {
  PixelProtocol protocol = PixelProtocol::Auto;   // --pixels
  CellStyle cells = CellStyle::Auto;              // --cells
  int framesPerSecond = kDefaultFramesPerSecond;  // --fps
  // How long the start-up queries wait for their replies; 0 asks nothing (a cell picture,
  // colours from COLORTERM alone).
  int queryWait_ms = kQueryWait_ms;
  // TERM, TERM_PROGRAM and TMUX; unset: the process's own.
  std::optional<TerminalEnvironment> environment;
  // When given, the wait for the replies ends once this is non-zero (the run's signals are
  // pending: the run takes them at once).
  const volatile std::sig_atomic_t* interrupt = nullptr;
};

// Before the terminal is given back, the replies still on their way are waited for, in raw
// mode, twice the longest round trip the terminal's replies have shown: at least
// kLeastReplyWait_ns (a loaded machine is slow to answer now and then), at most
// kMostReplyWait_ns: a link with a round trip of a second and a half is waited for, one
// that never answers does not keep the user more than a few seconds. A terminal that has
// answered nothing yet has shown no round trip: its start-up replies are waited for until
// kMostReplyWait_ns after they were asked (a run that ends later waits for nothing), unless
// the run was asked to end from outside, which a terminal that never answers keeps no longer.
inline constexpr std::int64_t kLeastReplyWait_ns = 100'000'000;
inline constexpr std::int64_t kMostReplyWait_ns = 4'000'000'000;

struct TerminalFrontend {
  std::unique_ptr<TtySession> tty;
  std::int64_t asked_ns = 0;              // when the start-up queries went out (0: not asked)
  TerminalAnswers answers{};              // what the terminal answered
  std::uint64_t startupStatusAsked = 0;   // the start-up rounds' status requests sent
  const TerminalRow* terminal = nullptr;  // which it is, where known (terminal_facts.h)
  TerminalQuirks quirks{};                // what it needs beyond its answers
  std::optional<WindowPixels> windowPx;   // from the kernel, read at the start and on resizes
  bool askCellSize = false;               // the next frame asks the terminal for its cell size
  TerminalSize size{80, 24};
  FrameMaker maker{};
  FrameFlow flow{};
  FrameShows goingOut{};  // what the frame in flight (flow.inFlight) shows
  TerminalInput input{};
  // The cells the last picture of a graphics mode in cells was drawn in (kTooSmall: none yet).
  LayoutStyle cellsDrawn = LayoutStyle::kTooSmall;
  std::size_t waitingToldOf = 0;  // bytes waiting when WaitForTyping last told of input
  // The run was asked to end from outside (a signal): replies from a terminal that has
  // answered nothing yet are not waited for (AwaitOutstandingReplies).
  bool endAskedFor = false;
  bool waitForSilence = false;  // while AwaitOutstandingReplies waits for a silent terminal
  bool failed = false;          // the terminal is gone: nothing more is written
  TerminalCounts counts{};
};

// Opens the terminal, takes it over and asks what it can do (see terminal_queries.h; not
// without TtyOptions::screen): keys typed meanwhile are read first. False with a one-line reason
// when it cannot be had.
bool StartTerminalFrontend(TerminalFrontend& frontend, const TtyOptions& options,
                           std::string& error, const TerminalStartOptions& start = {});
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
// Draws what changed on the machine's screen, unless the frame rate's frames went out in the
// last second of wall time or the terminal has not taken (or, once it answers status requests,
// read) the last frame yet.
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
// Waits at most wait_ns for the terminal to send something, rather than sleeping blind:
// whether it did (then the next ReadKeystroke looks at once). Nothing is read. False at once
// when the keyboard is closed, the terminal given back, or the bytes waiting are those told
// of last time.
bool WaitForTyping(TerminalFrontend& frontend, std::int64_t wait_ns);
// Drops everything typed and not read yet.
void DiscardTypedKeys(TerminalFrontend& frontend);
// The choice made, as trace fields (",\"picture\":\"sixel\",..."): the picture (kitty, sixel,
// iterm, or cells and the cells drawn), the colours (16 or 24-bit), the terminal where its
// row in kTerminals is known, and the replies that came to the start-up queries, each with
// the milliseconds it took.
std::string ChoiceFields(const TerminalFrontend& frontend);
// How long the replies still on their way are waited for before the terminal is given back.
std::int64_t ReplyWait_ns(const TerminalFrontend& frontend);

// The terminal's replies over the run (terminal_replies.cpp), for the frontend's own use.
// Sends the start-up queries, round by round (terminal_queries.h: FirstQueries and, where the
// first round's answers and `environment` show no multiplexer, SecondQueries), and reads what
// comes back until each round's status reply (sent last) is in, wait_ms pass, or *interrupt
// is set. Key bytes that come meanwhile are kept; a reply still on its way is taken when it
// comes.
void AskTerminal(TerminalFrontend& frontend, int wait_ms, const TerminalEnvironment& environment,
                 const volatile std::sig_atomic_t* interrupt);
// Tells the terminal session which replies are on their way.
void NoteRepliesAwaited(TerminalFrontend& frontend);
// Reads the replies still on their way, in raw mode, for at most ReplyWait_ns; key bytes
// that come meanwhile are kept, in order. A terminal that has answered nothing yet is waited
// for (until kMostReplyWait_ns after the start-up queries) only at the run's end, and not
// when the run was asked to end from outside: a stop for job control does not wait for it.
enum class ReplyWaitFor { End, Stop };
void AwaitOutstandingReplies(TerminalFrontend& frontend, ReplyWaitFor waitFor);
// Gives the terminal back (modes, cursor, main screen; the picture erased), then writes
// `text` on it: first the replies still on their way are read (ReplyWait_ns at most), and
// key bytes read and not used go back to the terminal's input (TIOCSTI, where the system
// allows it; elsewhere they are lost).
void StopTerminalFrontend(TerminalFrontend& frontend, std::string_view text);
// Gives the terminal back for a stop (job control) as StopTerminalFrontend does, but keeps
// the session: nothing is drawn or read until ResumeTerminalFrontend.
void SuspendTerminalFrontend(TerminalFrontend& frontend);
// Takes the terminal again after a stop (or after the process went on from a stop it did
// not see): its size asked again and the whole screen drawn at the next frame. False while
// the process is not in the terminal's foreground; the terminal is then given back.
bool ResumeTerminalFrontend(TerminalFrontend& frontend);

}  // namespace host::terminal
