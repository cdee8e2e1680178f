// The session on the user's terminal: raw input, the alternate screen, and getting both
// back to how they were whatever way the program ends.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/terminal/cells/terminal_size.h"

namespace host::terminal {

struct TtyOptions {
  // The controlling terminal, so that standard output may be redirected. Tests pass the
  // slave side of a pseudo-terminal.
  std::string devicePath = "/dev/tty";
  // Restore the terminal on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), then die of
  // the signal; note SIGWINCH as a resize. The run's other signals are the host's
  // (platform/host/signals.h).
  bool installSignalHandlers = true;
  // The alternate screen and a hidden cursor while the session is open; without them the
  // session only reads keys (a run with no display), and writes nothing to the terminal.
  bool screen = true;
  // When the program's standard input is another file than this terminal, Ctrl-C, Ctrl-Z
  // and the quit key on it still raise their signals (ISIG stays on): its keys are then not the
  // program's keyboard, and they are the user's only way to end or stop the run.
  bool signalKeysUnlessStdin = false;
};

enum class WriteOutcome {
  Written,  // all of it
  Dropped,  // none of it: the terminal did not drain in time
  Cut,      // part of it: the screen holds a partial frame, so redraw it in full
  Failed,   // the terminal is gone
};

// Writes all of `bytes` to `fd`, retrying after EINTR and waiting out EAGAIN. False on an
// error (the terminal hung up).
bool WriteAll(int fd, std::string_view bytes);

// What the session writes when it ends: cancels any half-written sequence, erases the
// picture (see SetPictureErase), ends synchronized output, resets the colours, shows the
// cursor, leaves the alternate screen.
std::string_view RestoreSequence();

// The window's size in pixels, as the kernel has it from the terminal.
struct WindowPixels {
  int width_px = 0;
  int height_px = 0;
};

// Gives the terminal of the open session (if any) its state back: the restore sequence, then
// (still in raw mode) the replies awaited read and dropped (SetRepliesAwaited, for their wait
// at most), then the saved termios. Uses only write(), poll(), read(), clock_gettime() and
// tcsetattr(), so a signal handler may call it; calling it again does nothing.
void RestoreTerminal();

// Opens the terminal, saves its termios and puts it in raw mode (no echo, no line editing,
// no signals from Ctrl-C or Ctrl-\ unless TtyOptions::signalKeysUnlessStdin says, no flow
// control, no CR/NL translation either way), enters the alternate screen and hides the
// cursor (unless TtyOptions::screen is false). From the background it first waits, stopped,
// until the process is in the terminal's foreground, as the system's default for SIGTTOU
// would, whatever handler the process has for it. One session at a time. The destructor gives
// everything back as it was, and the earlier signal handlers too.
class TtySession {
 public:
  // Throws std::system_error when the terminal cannot be opened or set up, std::logic_error
  // when a session is already open.
  explicit TtySession(const TtyOptions& options = {});
  ~TtySession();
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  int Fd() const { return fd_; }

  // The window size (TIOCGWINSZ); nullopt when the terminal does not say.
  std::optional<TerminalSize> WindowSize() const;
  // The window size in pixels (TIOCGWINSZ); nullopt when the terminal does not say.
  std::optional<WindowPixels> WindowSizePx() const;
  // The characters the console's loaded font shows (GIO_UNIMAP); nullopt where the terminal
  // is no virtual terminal of this machine's console.
  std::optional<std::vector<char32_t>> ConsoleCharacters() const;
  // Whether a SIGWINCH came since the last call.
  bool TakeResize();
  // Whether a SIGWINCH came that TakeResize has not taken yet.
  bool ResizePending() const;

  // Whether a byte can be read now.
  bool ByteWaiting() const;
  // How many bytes can be read now (FIONREAD).
  std::size_t BytesWaiting() const;
  // Waits at most wait_ns for a byte to read (or the terminal to hang up); whether one came.
  // A signal ends the wait early.
  bool WaitForInput_ns(std::int64_t wait_ns) const;
  // One byte if one is there, without waiting.
  std::optional<std::uint8_t> ReadByte();
  // Whether the terminal has hung up (reads end of file or fail).
  bool InputClosed() const { return inputClosed_; }
  // Drops what was typed and not read yet.
  void DiscardInput();
  // Puts bytes read and not used back into the terminal's input (TIOCSTI), after what is
  // still there, for whoever reads it next; where the system does not allow it they are lost.
  void GiveBackInput(std::string_view bytes);
  // The replies the terminal still owes, for RestoreTerminal from a signal handler: status
  // replies, and the device attributes that end the start-up replies; waited for wait_ms at
  // most.
  void SetRepliesAwaited(int statusReplies, bool attributes, int wait_ms);
  // Bytes the restore sequence sends right after its CAN, also from the signal handlers:
  // what erases a picture of real pixels from the screen. At most 96 bytes.
  void SetPictureErase(std::string_view erase);

  // Output bytes the terminal has not taken yet (TIOCOUTQ); a caller skips frames while
  // this is large. A pseudo-terminal always says 0: see OutputRoom.
  std::size_t QueuedOutputBytes() const;
  // Whether the terminal would take some output now (poll's POLLOUT): false while its
  // buffer is full.
  bool OutputRoom() const;
  // Every byte written to the terminal so far, the session's own sequences included.
  std::uint64_t BytesWritten() const { return bytesWritten_; }
  // Writes a frame, waiting at most wait_ms for the terminal to drain; `written` (if given)
  // gets how many bytes went out. After a Cut the next WriteFrame starts by cancelling the
  // sequence that was cut.
  WriteOutcome WriteFrame(std::string_view bytes, int wait_ms, std::size_t* written = nullptr);
  // Writes `rest`, what a Cut left of a frame, where the frame stopped: Written once the
  // frame is whole, Cut while some is still left, Dropped when none of it went out now.
  WriteOutcome ContinueFrame(std::string_view rest, int wait_ms, std::size_t* written);
  // Writes all of `bytes`, however long it takes; false when the terminal is gone.
  bool WriteAll(std::string_view bytes);
  // Writes `text` in the terminal's own modes (after Restore): with whole line ends unless
  // those modes turn a line feed into a new line.
  bool WriteText(std::string_view text);
  // Drops what was written and the terminal has not read yet (TCOFLUSH), which may end in
  // the middle of a sequence: the next write starts by cancelling it.
  void DropUnread();
  // The frame being written is given up: the next WriteFrame starts by cancelling whatever
  // sequence it may have ended in.
  void CancelNextFrame() { frameCut_ = true; }

  // Gives the terminal its state back now, as the destructor would, and keeps it open so
  // that text can still be written on the user's own screen. Calling it again does nothing.
  // Works from the background too (a stop for job control).
  void Restore();
  // Gives the screen back as Restore does (the restore sequence) but keeps raw mode, so that
  // what the terminal still sends is read rather than echoed or left for the shell; Restore
  // then gives the modes back.
  void GiveScreenBack();
  // Whether Restore has given the terminal back (and TakeBack has not taken it again).
  bool GivenBack() const { return givenBack_; }
  // Whether the process is in the terminal's foreground, or the terminal has no job control:
  // only then does it take the terminal.
  bool Foreground() const;
  // Takes the terminal again after Restore or a stop: the modes it has now are those to give
  // back, then raw mode, the alternate screen and the hidden cursor as at the start. False,
  // changing nothing, while the process is not in the terminal's foreground.
  bool TakeBack();

 private:
  int fd_ = -1;
  termios saved_{};
  bool screen_ = true;
  bool signalKeys_ = false;  // ISIG stays on in raw mode
  bool givenBack_ = false;
  bool screenBack_ = false;  // the restore sequence written, the modes still raw
  bool inputClosed_ = false;
  bool frameCut_ = false;
  bool handlersInstalled_ = false;
  std::uint64_t bytesWritten_ = 0;

  void ScreenBackWithSignalsBlocked();
  void RestoreWithSignalsBlocked();
  // The alternate screen and the hidden cursor, for a session with a screen.
  void EnterScreen();
  WriteOutcome WriteRest(std::string_view bytes, std::chrono::steady_clock::time_point deadline,
                         std::size_t* written);
};

}  // namespace host::terminal
