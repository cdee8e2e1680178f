#include "platform/host/terminal/talk/tty.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "platform/host/default_action.h"
#include "platform/host/terminal/talk/escapes.h"

namespace host::terminal {
namespace {

// Room for the restore sequence with the bytes that erase a picture before it.
constexpr std::size_t kRestoreRoom = 128;
constexpr int kRestoreWait_ms = 500;

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What a signal handler needs to give the terminal back, set while a session is open.
volatile std::sig_atomic_t gRestoreArmed = 0;
volatile std::sig_atomic_t gRestoreScreen = 1;  // the restore sequence, not only the modes
int gRestoreFd = -1;
termios gSavedTermios{};
std::atomic<bool> gResized{false};
static_assert(std::atomic<bool>::is_always_lock_free);
bool gSessionOpen = false;
// The replies the terminal still owes (SetRepliesAwaited), read by the handlers' restore.
volatile std::sig_atomic_t gStatusAwaited = 0;      // status replies (CSI 0 n, or CSI r ; c R)
volatile std::sig_atomic_t gAttributesAwaited = 0;  // the device attributes (CSI ? ... c)
volatile std::sig_atomic_t gReplyWait_ms = 0;
// The restore sequence in force: kRestoreScreen, with SetPictureErase's bytes after the CAN.
char gRestoreBytes[kRestoreRoom] = {};
std::size_t gRestoreLength = 0;

void SetRestoreBytes(std::string_view erase) {
  std::size_t length = 0;
  const auto add = [&length](std::string_view part) {
    for (const char c : part) {
      if (length < kRestoreRoom) gRestoreBytes[length++] = c;
    }
  };
  add(kRestoreScreen.substr(0, 1));
  add(erase.substr(0, kRestoreRoom - kRestoreScreen.size()));
  add(kRestoreScreen.substr(1));
  gRestoreLength = length;
}

std::array<struct sigaction, kFatalSignals.size()> gPreviousFatal{};
struct sigaction gPreviousWinch {};

extern "C" void OnFatalSignal(int signalNumber) {
  RestoreTerminal();
  // Installed with SA_RESETHAND and SA_NODEFER: the action is the default again and the
  // signal is not blocked, so this ends the process with the signal's own status.
  std::raise(signalNumber);
}

extern "C" void OnWindowChange(int) {
  gResized.store(true);
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kFatalSignals)
    sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
  return set;
}

// While the terminal is given back or taken: no handler runs halfway through (one that comes
// is handled after), and from the background the kernel lets the modes be set (SIGTTOU
// blocked) rather than stopping the process.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

void InstallHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    // Other fatal signals wait until the restore is done.
    action.sa_mask = HandledSignals();
    sigdelset(&action.sa_mask, kFatalSignals[i]);
    sigaction(kFatalSignals[i], &action, &gPreviousFatal[i]);
  }
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &gPreviousWinch);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &gPreviousFatal[i], nullptr);
  }
  sigaction(SIGWINCH, &gPreviousWinch, nullptr);
}

void MakeRaw(termios& t, bool signalKeys) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (!signalKeys) t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// The terminal's own device number; /dev/tty, opened, is still its own node, so the
// kernel is asked which terminal is behind it.
std::optional<dev_t> TerminalDevice(int fd) {
  if (isatty(fd) == 0) return std::nullopt;
  unsigned int device = 0;
  if (ioctl(fd, TIOCGDEV, &device) == 0) return static_cast<dev_t>(device);
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return status.st_rdev;
}

// Whether the process's standard input is the terminal open on fd.
bool StdinIs(int fd) {
  const auto in = TerminalDevice(STDIN_FILENO);
  return in && in == TerminalDevice(fd);
}

// From the background, setting the terminal's modes stops the process until the shell puts
// it in the foreground (SIGTTOU's default action). A handler for SIGTTOU would only make the
// call fail, so the default is put in place for one harmless call that waits so.
void WaitForForeground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground < 0 || foreground == getpgrp()) return;
  const DefaultActionFor byDefault(SIGTTOU);
  termios now{};
  if (!byDefault.IgnoredBefore() && !byDefault.BlockedBefore() && tcgetattr(fd, &now) == 0) {
    while (tcsetattr(fd, TCSANOW, &now) != 0 && errno == EINTR) {
    }
  }
}

using Clock = std::chrono::steady_clock;

// Waits until `fd` takes output or the deadline passes; false at the deadline.
bool WaitWritable(int fd, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd, POLLOUT, 0};
  const int ready = poll(&p, 1, static_cast<int>(left.count()));
  return ready >= 0 || errno == EINTR;
}

// Writes as much of `bytes` as the terminal takes before the deadline; the count written,
// or -1 on an error.
long WriteUntil(int fd, std::string_view bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitWritable(fd, deadline)) break;
    } else {
      return -1;
    }
  }
  return static_cast<long>(done);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string_view RestoreSequence() {
  if (gRestoreLength == 0) SetRestoreBytes({});
  return {gRestoreBytes, gRestoreLength};
}

namespace {

std::int64_t MonotonicNow_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Reads what the terminal sends, and drops it, until the replies awaited have come or their
// wait has passed. Only poll, read and clock_gettime, so that a signal handler may call it;
// keys typed meanwhile are lost with the rest.
void DrainAwaitedReplies(int fd) {
  int status = gStatusAwaited;
  int attributes = gAttributesAwaited;
  gStatusAwaited = 0;
  gAttributesAwaited = 0;
  if (status + attributes <= 0) return;
  const std::int64_t deadline_ms = MonotonicNow_ms() + gReplyWait_ms;
  enum { kNone, kEscape, kControl, kPrivate } state = kNone;
  for (;;) {
    const std::int64_t left_ms = deadline_ms - MonotonicNow_ms();
    if (left_ms <= 0) return;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left_ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return;
    char bytes[256];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = bytes[i];
      const bool parameter = (c >= '0' && c <= '9') || c == ';';
      if (c == '\x1b') {
        state = kEscape;
      } else if (state == kEscape) {
        state = c == '[' ? kControl : kNone;
      } else if (state == kControl && (parameter || c == '?')) {
        if (c == '?') state = kPrivate;
      } else if (state == kPrivate && parameter) {
      } else {
        if (state == kControl && (c == 'n' || c == 'R')) --status;  // R: a cursor report
        if (state == kPrivate && c == 'c') --attributes;
        state = kNone;
      }
    }
    if (status <= 0 && attributes <= 0) return;
  }
}

}  // namespace

void RestoreTerminal() {
  if (gRestoreArmed == 0) return;
  gRestoreArmed = 0;
  const int savedErrno = errno;
  std::size_t done = gRestoreScreen != 0 ? 0 : gRestoreLength;
  // A few tries only: a terminal that takes nothing must not keep a dying process alive.
  for (int attempt = 0; attempt < 8 && done < gRestoreLength; ++attempt) {
    const ssize_t n = write(gRestoreFd, gRestoreBytes + done, gRestoreLength - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      break;
  }
  // Still raw: the replies on their way are read here rather than by the shell.
  DrainAwaitedReplies(gRestoreFd);
  tcsetattr(gRestoreFd, TCSANOW, &gSavedTermios);
  errno = savedErrno;
}

TtySession::TtySession(const TtyOptions& options) {
  if (gSessionOpen) throw std::logic_error("a terminal session is already open");
  fd_ = open(options.devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open " + options.devicePath);
  }
  WaitForForeground(fd_);
  if (tcgetattr(fd_, &saved_) != 0) {
    const int error = errno;
    close(fd_);
    throw std::system_error(error, std::generic_category(),
                            options.devicePath + " is not a terminal");
  }
  signalKeys_ = options.signalKeysUnlessStdin && !StdinIs(fd_);
  termios raw = saved_;
  MakeRaw(raw, signalKeys_);
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
    const int error = errno;
    close(fd_);
    throw std::system_error(error, std::generic_category(),
                            "cannot set raw mode on " + options.devicePath);
  }
  gSessionOpen = true;
  screen_ = options.screen;
  gRestoreScreen = screen_ ? 1 : 0;
  SetRestoreBytes({});
  gRestoreFd = fd_;
  gSavedTermios = saved_;
  gResized.store(false);
  gRestoreArmed = 1;
  if (options.installSignalHandlers) {
    InstallHandlers();
    handlersInstalled_ = true;
  }
  EnterScreen();
}

void TtySession::EnterScreen() {
  if (!screen_) return;
  const long entered =
      WriteUntil(fd_, kEnterScreen, Clock::now() + std::chrono::milliseconds(kRestoreWait_ms));
  if (entered > 0) bytesWritten_ += static_cast<std::uint64_t>(entered);
}

void TtySession::ScreenBackWithSignalsBlocked() {
  if (gRestoreArmed == 0 || screenBack_) return;
  if (screen_) {
    const std::string_view restore = RestoreSequence();
    const std::string_view tail =
        restore.substr(static_cast<std::size_t>(frameCut_ ? 0 : 1));  // CAN only if needed
    const long n = WriteUntil(fd_, tail, Clock::now() + std::chrono::milliseconds(kRestoreWait_ms));
    if (n > 0) bytesWritten_ += static_cast<std::uint64_t>(n);
  }
  frameCut_ = false;
  screenBack_ = true;
  gRestoreScreen = 0;  // a handler's restore now gives back the modes only
}

void TtySession::RestoreWithSignalsBlocked() {
  if (gRestoreArmed == 0) return;
  ScreenBackWithSignalsBlocked();
  gRestoreArmed = 0;
  givenBack_ = true;
  tcsetattr(fd_, TCSANOW, &saved_);
}

void TtySession::GiveScreenBack() {
  const AllSignalsBlocked blocked;
  ScreenBackWithSignalsBlocked();
}

void TtySession::Restore() {
  const AllSignalsBlocked blocked;
  RestoreWithSignalsBlocked();
}

bool TtySession::Foreground() const {
  const pid_t foreground = tcgetpgrp(fd_);
  return foreground < 0 || foreground == getpgrp();
}

bool TtySession::TakeBack() {
  const AllSignalsBlocked blocked;
  if (!Foreground()) return false;
  if (givenBack_) {
    termios now{};
    if (tcgetattr(fd_, &now) == 0) saved_ = now;
  }
  termios raw = saved_;
  MakeRaw(raw, signalKeys_);
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
  gSavedTermios = saved_;
  screenBack_ = false;
  gRestoreScreen = screen_ ? 1 : 0;
  gRestoreArmed = 1;
  givenBack_ = false;
  EnterScreen();
  return true;
}

TtySession::~TtySession() {
  // Signals that come now are handled after, by the handlers that were there before the
  // session.
  const AllSignalsBlocked blocked;
  RestoreWithSignalsBlocked();
  if (handlersInstalled_) RemoveHandlers();
  gRestoreFd = -1;
  gSessionOpen = false;
  close(fd_);
}

void TtySession::SetRepliesAwaited(int statusReplies, bool attributes, int wait_ms) {
  gReplyWait_ms = wait_ms;
  gStatusAwaited = statusReplies;
  gAttributesAwaited = attributes ? 1 : 0;
}

void TtySession::SetPictureErase(std::string_view erase) {
  const sigset_t handled = HandledSignals();
  sigset_t oldMask;
  pthread_sigmask(SIG_BLOCK, &handled, &oldMask);
  SetRestoreBytes(erase);
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
}

std::optional<WindowPixels> TtySession::WindowSizePx() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_xpixel == 0 || size.ws_ypixel == 0) {
    return std::nullopt;
  }
  return WindowPixels{size.ws_xpixel, size.ws_ypixel};
}

void TtySession::GiveBackInput(std::string_view bytes) {
  for (const char c : bytes) {
    if (ioctl(fd_, TIOCSTI, &c) != 0) return;  // not allowed here: the bytes are lost
  }
}

std::optional<std::vector<char32_t>> TtySession::ConsoleCharacters() const {
  // The kernel says how many pairs it has when the room given is too small.
  std::vector<unipair> pairs(512);
  for (int attempt = 0; attempt < 3; ++attempt) {
    unimapdesc map{static_cast<unsigned short>(pairs.size()), pairs.data()};
    if (ioctl(fd_, GIO_UNIMAP, &map) == 0) {
      std::vector<char32_t> characters;
      characters.reserve(map.entry_ct);
      for (std::size_t i = 0; i < map.entry_ct && i < pairs.size(); ++i)
        characters.push_back(pairs[i].unicode);
      return characters;
    }
    if (errno != ENOMEM || map.entry_ct <= pairs.size()) return std::nullopt;
    pairs.resize(map.entry_ct);
  }
  return std::nullopt;
}

std::optional<TerminalSize> TtySession::WindowSize() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

bool TtySession::TakeResize() {
  return gResized.exchange(false);
}

bool TtySession::ResizePending() const {
  return gResized.load(std::memory_order_relaxed);
}

bool TtySession::ByteWaiting() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

std::size_t TtySession::BytesWaiting() const {
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<std::size_t>(waiting);
}

bool TtySession::WaitForInput_ns(std::int64_t wait_ns) const {
  pollfd p{fd_, POLLIN, 0};
  const timespec timeout{static_cast<time_t>(wait_ns / 1'000'000'000),
                         static_cast<long>(wait_ns % 1'000'000'000)};
  return ppoll(&p, 1, &timeout, nullptr) > 0 && p.revents != 0;
}

std::optional<std::uint8_t> TtySession::ReadByte() {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return std::nullopt;
  if ((p.revents & POLLIN) == 0) {
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) inputClosed_ = true;
    return std::nullopt;
  }
  std::uint8_t byte = 0;
  const ssize_t n = read(fd_, &byte, 1);
  if (n == 1) return byte;
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    inputClosed_ = true;
  }
  return std::nullopt;
}

void TtySession::DiscardInput() {
  tcflush(fd_, TCIFLUSH);
}

std::size_t TtySession::QueuedOutputBytes() const {
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

bool TtySession::OutputRoom() const {
  pollfd p{fd_, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0;
}

WriteOutcome TtySession::WriteFrame(std::string_view bytes, int wait_ms, std::size_t* written) {
  if (written != nullptr) *written = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  if (frameCut_) {
    const long cancelled = WriteUntil(fd_, kCancel, deadline);
    if (cancelled < 0) return WriteOutcome::Failed;
    if (cancelled == 0) return WriteOutcome::Dropped;
    ++bytesWritten_;
    frameCut_ = false;
  }
  return WriteRest(bytes, deadline, written);
}

WriteOutcome TtySession::ContinueFrame(std::string_view rest, int wait_ms, std::size_t* written) {
  if (written != nullptr) *written = 0;
  return WriteRest(rest, Clock::now() + std::chrono::milliseconds(wait_ms), written);
}

WriteOutcome TtySession::WriteRest(std::string_view bytes, Clock::time_point deadline,
                                   std::size_t* written) {
  const long n = WriteUntil(fd_, bytes, deadline);
  if (n < 0) return WriteOutcome::Failed;
  bytesWritten_ += static_cast<std::uint64_t>(n);
  if (written != nullptr) *written = static_cast<std::size_t>(n);
  if (static_cast<std::size_t>(n) == bytes.size()) {
    frameCut_ = false;
    return WriteOutcome::Written;
  }
  if (n == 0 && !frameCut_) return WriteOutcome::Dropped;
  frameCut_ = true;
  return n == 0 ? WriteOutcome::Dropped : WriteOutcome::Cut;
}

void TtySession::DropUnread() {
  tcflush(fd_, TCOFLUSH);
  frameCut_ = true;
}

bool TtySession::WriteAll(std::string_view bytes) {
  if (!terminal::WriteAll(fd_, bytes)) return false;
  bytesWritten_ += bytes.size();
  return true;
}

bool TtySession::WriteText(std::string_view text) {
  termios modes{};
  const bool newlines =
      tcgetattr(fd_, &modes) == 0 && (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
  std::string lines;
  for (const char c : text) {
    if (c == '\n' && !newlines) lines.push_back('\r');
    lines.push_back(c);
  }
  return WriteAll(lines);
}

}  // namespace host::terminal
