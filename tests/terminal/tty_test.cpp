/*
 * Opens terminal sessions on the slave side of a pseudo-terminal and checks, from the master side,
 * the bytes they write, and on the slave side the modes they set and give back. The fixture's
 * pty_.cooked holds the modes from before a session, which SameTermios compares with the present
 * ones. Drain consumes what it returns, so a test drains the entering sequence before it judges
 * later output. The crash tests run their session in a child process, because the signal has to
 * kill it.
 */
#include "platform/host/terminal/talk/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/spawn.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace host::terminal {
namespace {

using namespace std::chrono_literals;

// Switches to the alternate screen, then hides the cursor; RestoreSequence undoes the two in the
// opposite order.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";

// Compares field by field, since a memcmp of the whole struct would also compare any padding. The
// speeds go through their accessors because where they are stored differs between systems.
bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A pseudo-terminal standing in for the user's: the session opens the slave side, the test
// plays the terminal on the master side.
class Pty : public testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.open()) GTEST_SKIP() << "no pseudo-terminals here";
  }
  TtyOptions Options(bool handlers = false) const { return {pty_.slavePath, handlers}; }

  termios Current() const {
    termios t{};
    EXPECT_EQ(tcgetattr(pty_.slave, &t), 0);
    return t;
  }

  // What the session wrote, read until the line is quiet for a moment.
  std::string Drain() const { return pty_.Drain(50); }

  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(pty_.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Typed bytes may take a moment to become readable on the slave, so this polls about once a
  // millisecond and gives up after two seconds instead of hanging the test.
  static bool WaitForInput(const TtySession& tty) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!tty.ByteWaiting()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      usleep(1000);
    }
    return true;
  }

  testing_support::PseudoTerminal pty_;
};

TEST_F(Pty, RawModeWhileOpenAndTheOldModeExactlyAfter) {
  ASSERT_TRUE((pty_.cooked.c_lflag & ICANON) != 0) << "a new pty starts in cooked mode";
  {
    TtySession tty(Options());
    const termios raw = Current();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(Drain(), kEnter);
  }
  EXPECT_TRUE(SameTermios(Current(), pty_.cooked));
  // No CAN at a normal end: nothing was cut.
  EXPECT_EQ(Drain(), std::string(RestoreSequence().substr(1)));
  // In order: CAN to cancel a half-sent sequence, the end of a synchronized update, plain
  // attributes, the cursor shown, and the main screen back. CAN is the first byte, so substr(1) is
  // the sequence without it.
  EXPECT_EQ(RestoreSequence(), "\x18\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l");
}

TEST_F(Pty, ReadsOneByteAtATimeWithoutTranslationOrEcho) {
  TtySession tty(Options());
  Drain();
  EXPECT_FALSE(tty.ByteWaiting());
  EXPECT_FALSE(tty.ReadByte().has_value());
  // These bytes are ones a cooked terminal would act on: with ISIG, 0x03 and 0x1C raise signals,
  // and with ICRNL the carriage return would arrive as a newline.
  Type("a\x03\r\x1b[A\x1c");
  ASSERT_TRUE(WaitForInput(tty));
  for (const char expected : std::string_view("a\x03\r\x1b[A\x1c")) {
    EXPECT_TRUE(tty.ByteWaiting());
    EXPECT_EQ(tty.ReadByte(), static_cast<std::uint8_t>(expected));
  }
  EXPECT_FALSE(tty.ByteWaiting());
  EXPECT_FALSE(tty.ReadByte().has_value());
  // An empty read alone does not mean the end: here nothing is typed and the input is still open,
  // whereas after a hangup InputClosed is true.
  EXPECT_FALSE(tty.InputClosed());
  EXPECT_EQ(Drain(), "") << "nothing echoed";
}

TEST_F(Pty, DiscardInputDropsTypeAhead) {
  TtySession tty(Options());
  Type("xyz");
  ASSERT_TRUE(WaitForInput(tty));
  tty.DiscardInput();
  EXPECT_FALSE(tty.ByteWaiting());
  Type("q");
  ASSERT_TRUE(WaitForInput(tty));
  EXPECT_EQ(tty.ReadByte(), 'q');
}

TEST_F(Pty, NoticesWhenTheTerminalHangsUp) {
  TtySession tty(Options());
  // Closing the master hangs up the slave, after which reads give no byte and writes fail.
  close(pty_.master);
  pty_.master = -1;
  EXPECT_FALSE(tty.ReadByte().has_value());
  EXPECT_TRUE(tty.InputClosed());
  EXPECT_EQ(tty.WriteFrame("x", 10), WriteOutcome::Failed);
}

TEST_F(Pty, WindowSizeAndResize) {
  TtySession tty(Options(true));
  EXPECT_FALSE(tty.WindowSize().has_value()) << "a new pty has no size";
  // winsize takes rows before columns and TerminalSize columns before rows, hence 40, 132 here and
  // 132, 40 below.
  const winsize size{40, 132, 0, 0};
  ASSERT_EQ(ioctl(pty_.master, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(tty.WindowSize(), (TerminalSize{132, 40}));
  EXPECT_FALSE(tty.TakeResize());
  // raise returns only after the handler has run, so the resize can be asked for at once.
  // TakeResize clears it, and the second call finds none.
  std::raise(SIGWINCH);
  EXPECT_TRUE(tty.TakeResize());
  EXPECT_FALSE(tty.TakeResize());
}

TEST_F(Pty, AFrameTheTerminalDoesNotTakeIsDroppedNotWaitedFor) {
  TtySession tty(Options());
  Drain();
  EXPECT_EQ(tty.WriteFrame("hello", 100), WriteOutcome::Written);
  EXPECT_EQ(Drain(), "hello");

  // Nobody reads the master side: the pty's buffers fill, the first frame is cut, and once
  // they stay full a frame is dropped whole (a write that waited for the reader would never
  // come back here).
  const std::string huge(4 << 20, 'x');
  EXPECT_EQ(tty.WriteFrame(huge, 50), WriteOutcome::Cut);
  WriteOutcome outcome = WriteOutcome::Cut;
  // A cut frame may still have put some bytes in the buffers, so several tries may be needed
  // before one finds no room at all. The limit of 20 keeps the loop finite.
  for (int i = 0; i < 20 && outcome == WriteOutcome::Cut; ++i) {
    outcome = tty.WriteFrame(huge, 20);
  }
  EXPECT_EQ(outcome, WriteOutcome::Dropped);

  // Once it drains, the next frame starts by cancelling the sequence that was cut.
  const std::string backlog = Drain();
  EXPECT_GT(backlog.size(), 0u);
  EXPECT_LT(backlog.size(), huge.size());
  EXPECT_EQ(tty.WriteFrame("again", 100), WriteOutcome::Written);
  // The literal is split because a hex escape takes every hex digit that follows: the 'a' of
  // "again" would become part of it.
  EXPECT_EQ(Drain(),
            "\x18"
            "again");
  EXPECT_EQ(tty.QueuedOutputBytes(), 0u);
}

TEST_F(Pty, RestoreTerminalWorksAloneAndOnlyOnce) {
  {
    TtySession tty(Options());
    Drain();
    // Called with the session still open and without being handed it, as a crash handler would
    // have to. Unlike a normal end, it sends the full sequence, CAN included.
    RestoreTerminal();
    EXPECT_TRUE(SameTermios(Current(), pty_.cooked));
    EXPECT_EQ(Drain(), RestoreSequence());
    RestoreTerminal();
    EXPECT_EQ(Drain(), "");
  }
  EXPECT_EQ(Drain(), "") << "the session's end finds the terminal restored already";
  EXPECT_TRUE(SameTermios(Current(), pty_.cooked));
}

TEST_F(Pty, OneSessionAtATimeAndFailuresLeaveNoneOpen) {
  // /dev/null opens but is no terminal, and the second path does not exist. That `first` can then
  // open shows that neither failure still counts as the one open session.
  EXPECT_THROW(TtySession({"/dev/null", false}), std::system_error);
  EXPECT_THROW(TtySession({"/nonexistent/tty", false}), std::system_error);
  TtySession first(Options());
  EXPECT_THROW(TtySession second(Options()), std::logic_error);
  EXPECT_EQ(Current().c_lflag & ICANON, 0u) << "the refused session changed nothing";
}

// Does nothing when called; the test only compares its address to see whose handler is installed.
extern "C" void MarkerHandler(int) {}

TEST_F(Pty, TheEarlierSignalHandlersComeBack) {
  struct sigaction mine {};
  mine.sa_handler = MarkerHandler;
  sigemptyset(&mine.sa_mask);
  struct sigaction saved {};
  ASSERT_EQ(sigaction(SIGSEGV, &mine, &saved), 0);
  {
    TtySession tty(Options(true));
    struct sigaction during {};
    // With a null new action, sigaction only reads the present one.
    sigaction(SIGSEGV, nullptr, &during);
    EXPECT_NE(during.sa_handler, MarkerHandler);
  }
  struct sigaction after {};
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(after.sa_handler, MarkerHandler);
  // Puts back the handler from before the test, so that MarkerHandler does not stay in place for
  // later tests in this process.
  sigaction(SIGSEGV, &saved, nullptr);
}

TEST_F(Pty, WithoutTheScreenOnlyTheModesChangeAndComeBack) {
  {
    TtyOptions options = Options(true);
    options.screen = false;
    TtySession tty(options);
    EXPECT_EQ(Current().c_lflag & (ECHO | ICANON), 0u);
    Type("k");
    ASSERT_TRUE(WaitForInput(tty));
    EXPECT_EQ(tty.ReadByte(), 'k');
    // The modes go back and are taken again inside one session; its end must then restore them a
    // second time.
    tty.Restore();
    EXPECT_TRUE(SameTermios(Current(), pty_.cooked));
    ASSERT_TRUE(tty.TakeBack());
    EXPECT_EQ(Current().c_lflag & ICANON, 0u);
  }
  EXPECT_TRUE(SameTermios(Current(), pty_.cooked));
  EXPECT_EQ(Drain(), "") << "nothing written to a terminal that shows no display";
}

// A stop for job control: the terminal given back as at the end, then taken again as at
// the start, with the modes it has by then as those to give back.
TEST_F(Pty, TakenBackAfterAStopWithTheModesItHasThen) {
  TtySession tty(Options());
  EXPECT_EQ(Drain(), kEnter);
  tty.Restore();
  EXPECT_TRUE(tty.GivenBack());
  EXPECT_TRUE(SameTermios(Current(), pty_.cooked));
  EXPECT_EQ(Drain(), std::string(RestoreSequence()).substr(1));
  // The changed modes differ from pty_.cooked only in ECHOE. They are set between Restore and
  // TakeBack, so the last check fails if the session still gives back the modes it first saw.
  termios changed = pty_.cooked;
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHOE);  // the user's own change meanwhile
  ASSERT_EQ(tcsetattr(pty_.slave, TCSANOW, &changed), 0);
  ASSERT_TRUE(tty.Foreground()) << "a terminal without job control";
  ASSERT_TRUE(tty.TakeBack());
  EXPECT_FALSE(tty.GivenBack());
  EXPECT_EQ(Current().c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(Drain(), kEnter);
  RestoreTerminal();  // as a crash would
  EXPECT_TRUE(SameTermios(Current(), changed));
}

// A process with a session that crashes restores the terminal and dies of the signal.
class PtySignal : public Pty, public testing::WithParamInterface<int> {};

TEST_P(PtySignal, RestoresThenDiesOfTheSignal) {
  const int signalNumber = GetParam();
  const pid_t child = testing_support::StartChild([&] {
    // Keeps the deliberate crashes from leaving core files.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // An exception must not leave the child's function. If the session cannot open, the signal is
    // never raised and the exit status below does not match.
    try {
      TtySession tty(Options(true));
      std::raise(signalNumber);
    } catch (...) {
    }
  });
  ASSERT_GE(child, 0);
  // WaitForExit reports death by a signal as 128 plus its number, so SIGABRT, 6, gives 134. A
  // handler that restored the terminal and then exited normally would not pass.
  EXPECT_EQ(testing_support::WaitForExit(child), 128 + signalNumber)
      << "the child did not die of the signal";
  // The parent holds its own slave descriptor, so the modes can be read after the child is gone.
  EXPECT_TRUE(SameTermios(Current(), pty_.cooked));
  EXPECT_EQ(Drain(), kEnter + std::string(RestoreSequence()));
}

INSTANTIATE_TEST_SUITE_P(CrashSignals, PtySignal,
                         testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const testing::TestParamInfo<int>& param) {
                           // Gives the short name, such as SEGV, which fits a test name because it
                           // has only letters.
                           return std::string(sigabbrev_np(param.param));
                         });

}  // namespace
}  // namespace host::terminal
