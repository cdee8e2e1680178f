#include "platform/host/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/pseudo_terminal.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace host::terminal {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The end of a frame, with or without the status request after it.
bool EndsWithAFrame(std::string_view text) {
  if (text.ends_with(StatusRequest())) text.remove_suffix(StatusRequest().size());
  return text.ends_with("\x1b[?2026l");
}

// The frontend on a pseudo-terminal: the test plays the user's terminal on the master side.
class TerminalFrontendTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.open()) GTEST_SKIP() << "no pseudo-terminals here";
    pc::Boot(machine_, {});
  }
  void TearDown() override { StopTerminalFrontend(frontend_, {}); }

  void Start(int columns, int rows, bool handlers = false) {
    SetSize(columns, rows);
    std::string error;
    TerminalStartOptions picture;
    picture.queryWait_ms = 0;  // this terminal answers nothing
    ASSERT_TRUE(StartTerminalFrontend(frontend_, {pty_.slavePath, handlers}, error, picture))
        << error;
    Drain();  // the alternate screen
  }
  void SetSize(int columns, int rows) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(pty_.master, TIOCSWINSZ, &size), 0);
  }
  void Graphics() { pc::SetVideoMode(machine_.memory, machine_.display, pc::kMode320x200x16); }

  // What the frontend wrote, read until the line is quiet for a moment.
  std::string Drain() const { return pty_.Drain(30); }
  // Reads what is there now, without waiting.
  void DrainNow() const {
    char buffer[65536];
    while (read(pty_.master, buffer, sizeof buffer) > 0) {
    }
  }
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(pty_.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int BytesTypedAhead() const {
    int waiting = -1;
    ioctl(pty_.slave, FIONREAD, &waiting);
    return waiting;
  }
  // Checks the keyboard until a keystroke comes, for up to `patience`.
  std::optional<std::uint16_t> NextKey(std::chrono::milliseconds patience = 2000ms) {
    const auto deadline = Clock::now() + patience;
    do {
      if (const auto key = ReadKeystroke(frontend_)) return key;
      std::this_thread::sleep_for(1ms);
    } while (Clock::now() < deadline);
    return std::nullopt;
  }
  // Presents a frame's spacing after the last, once the frame budget allows it.
  void PresentWhenAllowed() {
    std::this_thread::sleep_for(std::chrono::nanoseconds(FrameSpacing_ns(frontend_.flow.budget)));
    PresentScreen(frontend_, machine_);
  }

  // Half blocks, every pixel different from its neighbours: a full frame is far more than
  // the pseudo-terminal holds, so the first one goes out only in part.
  void StartWithAFrameTooBigForTheTerminal(bool handlers = false) {
    Start(330, 110, handlers);
    Graphics();
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        pc::SetPixel(machine_.display, x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 16));
      }
    }
    PresentScreen(frontend_, machine_);
    ASSERT_TRUE(frontend_.flow.inFlight.has_value());
  }
  // Changes a pixel and presents every 20 ms with nobody reading; the longest present.
  Clock::duration KeepChangingAndPresenting(Clock::duration howLong) {
    auto longest = Clock::duration::zero();
    for (int i = 0; i * 20ms < howLong; ++i) {
      pc::SetPixel(machine_.display, i % 320, 0, static_cast<std::uint8_t>(i % 16));
      std::this_thread::sleep_for(20ms);
      const auto start = Clock::now();
      PresentScreen(frontend_, machine_);
      longest = std::max(longest, Clock::now() - start);
    }
    return longest;
  }
  // Runs `act` while a reader plays a terminal that keeps up; what it read.
  std::string ReadWhile(const std::function<void()>& act) const {
    std::string readBytes;
    std::atomic<bool> reading{true};
    std::thread reader([&] {
      char buffer[65536];
      while (reading) {
        pollfd p{pty_.master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(pty_.master, buffer, sizeof buffer);
        if (n > 0) readBytes.append(buffer, static_cast<std::size_t>(n));
      }
    });
    act();
    std::this_thread::sleep_for(100ms);
    reading = false;
    reader.join();
    readBytes += Drain();
    return readBytes;
  }

  testing_support::PseudoTerminal pty_;
  pc::Machine machine_{};
  TerminalFrontend frontend_{};
};

TEST_F(TerminalFrontendTest, KeystrokesAreReadOneAtATimeAndNoFurther) {
  Start(80, 24);
  Type("ab\x1b[A");
  EXPECT_EQ(NextKey(), 0x1E61);
  // What comes after the keystroke stays where it was, for whoever reads next.
  EXPECT_EQ(BytesTypedAhead(), 4);
  EXPECT_EQ(NextKey(), 0x3062);
  EXPECT_EQ(NextKey(), 0x48E0);  // up
  Type("\x1b");
  EXPECT_EQ(NextKey(), 0x011B);  // nothing behind it for the escape timeout: the Esc key
  Type("\x03");
  EXPECT_EQ(NextKey(), 0x2E03);  // Ctrl-C is a key like any other
  EXPECT_EQ(frontend_.counts.keystrokes, 5u);
}

TEST_F(TerminalFrontendTest, AKeystrokeLeftUnfinishedIsDroppedAndTheNextOneRead) {
  Start(80, 24);
  Type("\xC3");  // a UTF-8 character's first byte
  EXPECT_EQ(NextKey(2 * std::chrono::milliseconds(kKeystrokeGap_ns / 1'000'000)), std::nullopt);
  Type("x");
  EXPECT_EQ(NextKey(), 0x2D78);
}

// Bytes that are no key are dropped, and the key behind them read in the same check.
TEST_F(TerminalFrontendTest, AKeyBehindBytesThatAreNoKeyIsReadAtOnce) {
  Start(100, 30);
  Type(std::string(2000, '\xA5') + "q");
  while (BytesTypedAhead() < 2001) {
    std::this_thread::sleep_for(1ms);
  }
  int checks = 0;
  std::optional<std::uint16_t> key;
  while (!key && checks < 5000) {
    ++checks;
    key = ReadKeystroke(frontend_);
    std::this_thread::sleep_for(100us);
  }
  EXPECT_EQ(key, 0x1071);
  EXPECT_LE(checks, 100) << "a check for each byte dropped";
}

// Once the terminal answers the status request after a frame, the next frame waits for the
// reply (how long at most: frame_flow_test.cpp); replies are no keys, and the keys around
// them come in order.
TEST_F(TerminalFrontendTest, FramesWaitForTheTerminalToReadTheLastOnceItAnswers) {
  Start(100, 30);
  int row = 0;
  const auto change = [&] {
    pc::WriteCharacter(machine_.memory, machine_.display, row++, 0, 'Z', 0x07);
    PresentWhenAllowed();
  };
  change();
  // After the synchronized update: a terminal holds back what comes inside one.
  EXPECT_TRUE(Drain().ends_with(std::string(kEndSynchronized) + std::string(StatusRequest())));
  change();
  EXPECT_TRUE(Contains(Drain(), "Z")) << "no reply has ever come: the frame goes out";
  Type("a\x1b[0nb");  // the reply between two keys
  change();
  EXPECT_TRUE(Drain().ends_with(StatusRequest()));
  const std::uint64_t skipped = frontend_.counts.backlogSkips;
  change();
  EXPECT_EQ(Drain(), "") << "the reply to the last frame is not in";
  EXPECT_GT(frontend_.counts.backlogSkips, skipped);
  EXPECT_EQ(NextKey(), 0x1E61);
  EXPECT_EQ(NextKey(), 0x3062);
  EXPECT_EQ(NextKey(50ms), std::nullopt);
  Type("\x1b[0n");
  change();
  EXPECT_TRUE(Contains(Drain(), "Z"));
  EXPECT_EQ(frontend_.answers.statusReplies, 2u);
  // Esc with a reply right behind it: the reply is no rest of the keystroke.
  Type("\x1b\x1b[0n");
  EXPECT_EQ(NextKey(), 0x011B);
}

// At the end, a terminal behind on its frames gets its state back at once: what it has not
// read is dropped, as far as the kernel still holds it, and the last screen is not drawn.
TEST_F(TerminalFrontendTest, TheEndDropsWhatTheTerminalHasNotRead) {
  StartWithAFrameTooBigForTheTerminal();
  const std::uint64_t written = frontend_.counts.bytes;
  pc::WriteCharacter(machine_.memory, machine_.display, 0, 0, 'Z', 0x07);
  PresentLastScreen(frontend_, machine_);
  StopTerminalFrontend(frontend_, {});
  const std::string end = Drain();
  EXPECT_TRUE(end.ends_with("\x18\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l"));
  EXPECT_LT(end.size() * 2, written) << "the frame's bytes the kernel held are read all the same";

  // A frame out whole and its status request unanswered, once the terminal answers them.
  pc::Boot(machine_, {});
  Start(100, 30);
  PresentScreen(frontend_, machine_);
  Type("\x1b[0n");
  pc::WriteCharacter(machine_.memory, machine_.display, 0, 0, 'Y', 0x07);
  PresentWhenAllowed();
  ASSERT_TRUE(frontend_.flow.status.answering);
  pc::WriteCharacter(machine_.memory, machine_.display, 1, 0, 'Z', 0x07);
  PresentLastScreen(frontend_, machine_);
  StopTerminalFrontend(frontend_, {});
  const std::string unread = Drain();
  EXPECT_FALSE(Contains(unread, "Z")) << "the last screen drawn";
  EXPECT_TRUE(unread.ends_with("\x18\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l"));
}

TEST_F(TerminalFrontendTest, DiscardTypedKeysDropsWhatWasTyped) {
  Start(80, 24);
  Type("abc");
  DiscardTypedKeys(frontend_);
  EXPECT_EQ(NextKey(50ms), std::nullopt);
  Type("d");
  EXPECT_EQ(NextKey(), 0x2064);
}

TEST_F(TerminalFrontendTest, AFrameCarriesOnlyWhatChangedAndNothingWhenNothingDid) {
  Start(170, 55);
  Graphics();
  PresentScreen(frontend_, machine_);
  const std::string first = Drain();
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(Contains(first, "\x1b[2J"));
  EXPECT_EQ(first.substr(first.size() - 12), "\x1b[?2026l\x1b[5n") << "the status asked after";

  PresentWhenAllowed();
  EXPECT_EQ(Drain(), "");

  // A yellow square of 6×6 pixels: a few cells of the 147 × 55 picture.
  for (int y = 60; y < 66; ++y) {
    for (int x = 100; x < 106; ++x)
      pc::SetPixel(machine_.display, x, y, 14);
  }
  PresentWhenAllowed();
  const std::string change = Drain();
  EXPECT_EQ(change.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_FALSE(Contains(change, "\x1b[2J"));
  EXPECT_TRUE(Contains(change, "103m"));  // a cell all yellow: a space on bright yellow
  EXPECT_LT(change.size(), 160u);
  EXPECT_EQ(frontend_.counts.frames, 2u);
}

TEST_F(TerminalFrontendTest, ATerminalThatFallsBehindGetsTheRestOfTheFrameAndFewerFrames) {
  StartWithAFrameTooBigForTheTerminal();
  // Nobody reads: the terminal took part of the first frame and takes nothing more.
  const auto longest = KeepChangingAndPresenting(300ms);
  EXPECT_GT(frontend_.counts.backlogSkips, 5u);
  EXPECT_EQ(frontend_.counts.frames, 0u);
  EXPECT_EQ(frontend_.counts.cutFrames, 0u);
  // The virtual PC waits for the terminal a frame's time at most, never until it drains.
  EXPECT_LT(longest, 250ms);

  // The terminal catches up: the rest of the frame goes out where it stopped, then frames
  // bring the screen up to date by what changed.
  const std::string caughtUp = ReadWhile([&] {
    const auto deadline = Clock::now() + 10s;
    while (frontend_.counts.frames < 2 && Clock::now() < deadline)
      PresentWhenAllowed();
  });
  EXPECT_EQ(frontend_.counts.lateFrames, 1u);
  EXPECT_EQ(frontend_.counts.fullFrames, 1u);
  // The whole of the first frame, from its start (the pty held that part), and nothing
  // cancelled or cleared after it.
  EXPECT_EQ(caughtUp.rfind("\x1b[?2026h\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(caughtUp.find("\x1b[2J", 13), std::string::npos);
  EXPECT_EQ(caughtUp.find('\x18'), std::string::npos);
  EXPECT_TRUE(EndsWithAFrame(caughtUp));
}

// A frame given up halfway (here by a resize; one the terminal stops taking, after
// kFrameStall_ns: frame_flow_test.cpp) is cancelled, and the next draws everything.
TEST_F(TerminalFrontendTest, AFrameGivenUpIsCancelledAndTheNextDrawsEverything) {
  StartWithAFrameTooBigForTheTerminal(/*handlers=*/true);
  std::raise(SIGWINCH);  // at the same size
  KeepChangingAndPresenting(100ms);
  EXPECT_EQ(frontend_.counts.cutFrames, 1u);
  EXPECT_EQ(frontend_.counts.frames, 0u);

  const std::string caughtUp = ReadWhile([&] {
    const auto deadline = Clock::now() + 10s;
    while (frontend_.counts.frames < 1 && Clock::now() < deadline)
      PresentWhenAllowed();
  });
  // What the pty held of the cut frame, then the cancel and a frame from a cleared screen.
  const std::string begin = "\x18\x1b[?2026h\x1b[0m\x1b[2J";
  const auto at = caughtUp.find(begin);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(caughtUp.find(begin, at + 1), std::string::npos);
  EXPECT_EQ(frontend_.counts.fullFrames, 1u);
  EXPECT_TRUE(EndsWithAFrame(caughtUp));
}

TEST_F(TerminalFrontendTest, AResizeIsWantedAtOnceAndDrawnAtTheNewSize) {
  Start(170, 55, /*handlers=*/true);
  Graphics();
  PresentScreen(frontend_, machine_);
  Drain();
  SetSize(100, 30);
  std::raise(SIGWINCH);  // the kernel tells the terminal's foreground process, not the test
  EXPECT_TRUE(FrameWanted(frontend_));
  PresentWhenAllowed();
  EXPECT_FALSE(FrameWanted(frontend_));
  EXPECT_EQ(frontend_.size, (TerminalSize{100, 30}));
  // 4:3 in cells twice as tall as wide: 80 columns for 30 rows.
  EXPECT_EQ(frontend_.maker.layout.originColumn, 10);
  EXPECT_EQ(frontend_.maker.layout.columns, 80);
  EXPECT_EQ(frontend_.maker.layout.rows, 30);
  EXPECT_TRUE(Contains(Drain(), "\x1b[2J"));
}

TEST_F(TerminalFrontendTest, TheLastScreenIsShownThenTheTerminalGivenBackThenTheText) {
  Start(100, 30);
  PresentScreen(frontend_, machine_);
  Drain();
  // A change right after a frame: too soon for PresentScreen, not for the last frame.
  pc::WriteCharacter(machine_.memory, machine_.display, 0, 0, 'Z', 0x07);
  PresentScreen(frontend_, machine_);
  PresentLastScreen(frontend_, machine_);
  EXPECT_TRUE(Contains(Drain(), "Z"));

  StopTerminalFrontend(frontend_, "Overflow in module\nsecond line\n");
  const std::string end = Drain();
  const std::string restore = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
  EXPECT_EQ(end, restore + "Overflow in module\r\nsecond line\r\n");  // the pty adds the CRs
  termios now{};
  ASSERT_EQ(tcgetattr(pty_.slave, &now), 0);
  EXPECT_EQ(now.c_lflag, pty_.cooked.c_lflag);
  EXPECT_EQ(now.c_iflag, pty_.cooked.c_iflag);
  EXPECT_EQ(now.c_oflag, pty_.cooked.c_oflag);
  EXPECT_FALSE(KeyboardOpen(frontend_));
}

// A stop for job control: the terminal given back, nothing drawn or read meanwhile; taken
// again at the size it has then, and drawn whole.
TEST_F(TerminalFrontendTest, SuspendedItDrawsAndReadsNothingAndResumedItDrawsEverything) {
  Start(100, 30);
  PresentScreen(frontend_, machine_);
  Drain();
  SuspendTerminalFrontend(frontend_);
  EXPECT_EQ(Drain(), "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l");
  termios now{};
  ASSERT_EQ(tcgetattr(pty_.slave, &now), 0);
  EXPECT_EQ(now.c_lflag, pty_.cooked.c_lflag);
  Type("k");
  pc::WriteCharacter(machine_.memory, machine_.display, 0, 0, 'Z', 0x07);
  PresentWhenAllowed();
  EXPECT_EQ(NextKey(50ms), std::nullopt);
  EXPECT_EQ(Drain(), "k") << "only the echo of the terminal's own modes";
  SetSize(120, 40);  // no SIGWINCH reaches a stopped process's frontend here
  ASSERT_TRUE(ResumeTerminalFrontend(frontend_));
  EXPECT_EQ(frontend_.size.columns, 120);
  PresentWhenAllowed();
  const std::string redrawn = Drain();
  EXPECT_EQ(redrawn.rfind("\x1b[?1049h\x1b[?25l", 0), 0u) << "the alternate screen first";
  EXPECT_TRUE(Contains(redrawn, "\x1b[2J")) << "drawn whole";
  EXPECT_TRUE(Contains(redrawn, "Z"));
  EXPECT_EQ(NextKey(), 0x256B) << "what was typed meanwhile is read now";
}

// With no display the terminal is only the keyboard: nothing is written to it, not even the
// start-up queries.
TEST_F(TerminalFrontendTest, WithoutTheScreenOnlyKeysAreRead) {
  std::string error;
  TtyOptions keysOnly{pty_.slavePath, false};
  keysOnly.screen = false;
  ASSERT_TRUE(StartTerminalFrontend(frontend_, keysOnly, error)) << error;
  Type("q");
  EXPECT_EQ(NextKey(), 0x1071);
  StopTerminalFrontend(frontend_, {});
  EXPECT_EQ(Drain(), "");
  termios now{};
  ASSERT_EQ(tcgetattr(pty_.slave, &now), 0);
  EXPECT_EQ(now.c_lflag, pty_.cooked.c_lflag);
}

// The frontend on a terminal that answers the start-up queries as kitty does, with keys
// typed before, among and after its replies.
class AnsweringTerminalTest : public TerminalFrontendTest {
 protected:
  // Starts the frontend while a thread plays the terminal: a terminal that answers at all
  // (`reply` holds a reply) answers the first round's status request, and once the second
  // round is in, it sends `reply` and the status reply; a silent one sends `reply` after the
  // first round. What the frontend wrote before its first frame goes to `asked_`.
  void StartAnswered(const std::string& reply, PixelProtocol pixels = PixelProtocol::Auto) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    size.ws_xpixel = 900;
    size.ws_ypixel = 600;
    ASSERT_EQ(ioctl(pty_.master, TIOCSWINSZ, &size), 0);
    std::thread terminal([&] {
      const auto deadline = Clock::now() + 2s;
      char buffer[4096];
      const bool answers = Contains(reply, "\x1b");
      const auto readUntil = [&](std::string_view end) {
        while (Clock::now() < deadline && !asked_.ends_with(end)) {
          pollfd p{pty_.master, POLLIN, 0};
          if (poll(&p, 1, 10) <= 0) continue;
          const ssize_t n = read(pty_.master, buffer, sizeof buffer);
          if (n > 0) asked_.append(buffer, static_cast<std::size_t>(n));
        }
      };
      readUntil(FirstQueries());
      if (!answers) {
        Type(reply);
        return;
      }
      Type("\x1b[0n");
      readUntil(SecondQueries());
      Type(reply + "\x1b[0n");
    });
    TerminalStartOptions picture;
    picture.protocol = pixels;
    picture.environment = TerminalEnvironment{"xterm-kitty", "", false};
    std::string error;
    const bool started = StartTerminalFrontend(frontend_, {pty_.slavePath, false}, error, picture);
    terminal.join();
    ASSERT_TRUE(started) << error;
  }

  std::string asked_;
};

constexpr std::string_view kKittyReplies =
    "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;9t\x1bP1$r48:2:1:2:3m\x1b\\"
    "\x1b[?62;c";

TEST_F(AnsweringTerminalTest, RepliesChooseThePictureAndKeysAmongThemAreReadInOrder) {
  StartAnswered("a" + std::string(kKittyReplies.substr(0, 12)) + "b\x1b[A" +
                std::string(kKittyReplies.substr(12)) + "c");
  EXPECT_EQ(asked_.substr(asked_.size() - SecondQueries().size()), SecondQueries());
  EXPECT_EQ(frontend_.maker.protocol, PixelProtocol::Kitty);
  EXPECT_EQ(frontend_.maker.kitty.update, KittyUpdate::FrameEdit);
  EXPECT_EQ(frontend_.maker.style.colourMode, ColourMode::TrueColour);  // no COLORTERM needed
  EXPECT_EQ(CellSizeNow(frontend_), (CellSize{9, 20}));
  EXPECT_EQ(NextKey(), 0x1E61);
  EXPECT_EQ(NextKey(), 0x3062);
  EXPECT_EQ(NextKey(), 0x48E0);
  EXPECT_EQ(NextKey(), 0x2E63);
  EXPECT_EQ(NextKey(50ms), std::nullopt);
}

TEST_F(AnsweringTerminalTest, GraphicsInKittyImagesAndNothingOfThemLeftAtTheEnd) {
  StartAnswered(std::string(kKittyReplies));
  Graphics();
  pc::SetPixel(machine_.display, 10, 10, 14);
  PresentScreen(frontend_, machine_);
  const std::string first = Drain();
  EXPECT_TRUE(Contains(first, "\x1b_G")) << "no image";
  EXPECT_FALSE(Contains(first, "\u2580")) << "cells drawn";
  // A change sends only a little.
  pc::SetPixel(machine_.display, 11, 10, 9);
  PresentWhenAllowed();
  const std::string change = Drain();
  EXPECT_TRUE(Contains(change, "\x1b_G"));
  EXPECT_LT(change.size(), 512U) << "a pixel's change";
  // A text mode deletes the images and draws cells.
  pc::SetVideoMode(machine_.memory, machine_.display, pc::kMode80x25);
  PresentWhenAllowed();
  EXPECT_TRUE(Contains(Drain(), "\x1b_Ga=d"));
  StopTerminalFrontend(frontend_, {});
  const std::string end = Drain();
  EXPECT_TRUE(Contains(end, "\x1b_Ga=d,d=A"));
  EXPECT_LT(end.find("\x1b_Ga=d,d=A"), end.find("\x1b[?1049l"));
}

TEST_F(AnsweringTerminalTest, KeysTypedDuringTheQueriesAndNotUsedStayForTheShell) {
  StartAnswered("xy" + std::string(kKittyReplies) + "z");
  EXPECT_EQ(NextKey(), 0x2D78);
  StopTerminalFrontend(frontend_, {});
  std::string left(16, '\0');
  const ssize_t n = read(pty_.slave, left.data(), left.size());
  if (n < 0) GTEST_SKIP() << "this system does not let a program give input back (TIOCSTI)";
  EXPECT_EQ(left.substr(0, static_cast<std::size_t>(n)), "yz");
}

TEST_F(AnsweringTerminalTest, ASilentTerminalGetsCellsAndKeysTypedInTheWaitAreKept) {
  StartAnswered("q");
  EXPECT_FALSE(frontend_.answers.answered);
  EXPECT_EQ(frontend_.maker.protocol, PixelProtocol::Cells);
  EXPECT_EQ(NextKey(), 0x1071);
}

}  // namespace
}  // namespace host::terminal
