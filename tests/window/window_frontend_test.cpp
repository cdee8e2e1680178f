// The window frontend on SDL's offscreen video driver: no X server, the window's surface
// read back. What it draws for each mode, when it draws, and the keys it hands on.
#include "platform/host/window/window_frontend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/host/frame_budget.h"
#include "platform/host/screen/character_generator.h"
#include "platform/host/screen/screen_image.h"
#include "platform/host/wall_clock.h"
#include "platform/host/window/key_map.h"
#include "platform/pc/key_table.h"

namespace host::window {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh machine and frontend, changes the machine's video state or pushes SDL
// events, and then checks the pixels, the keys or the frontend's counters. A picture is right when
// each window pixel has the colour of the machine dot under its centre, which the tests work out
// for themselves. SDL's event queue belongs to the process, so pushed events reach the frontend
// without being handed to it. Frames are limited by real time, so the sleeps before a present are
// part of what is tested. The key table's test at the end needs no window.
class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the frontend starts, since SDL chooses its driver when video is
    // initialised. The 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    pc::Boot(machine, {});
    std::string error;
    // Sixty frames a second: a frame 20 ms after the last may go out.
    WindowOptions options;
    options.framesPerSecond = 60;
    // A skip here leaves out the test's body, but gtest still calls TearDown, so
    // StopWindowFrontend also runs on a frontend that did not start.
    if (!StartWindowFrontend(frontend, options, error)) GTEST_SKIP() << error;
  }
  void TearDown() override { StopWindowFrontend(frontend, {}); }

  // Presents the machine's screen, past the frame rate's limit.
  void Present() {
    // At 60 frames a second the gap is about 16.7 ms, so 20 ms is enough.
    std::this_thread::sleep_for(20ms);
    PresentScreen(frontend, machine);
  }

  pc::Machine machine;
  WindowFrontend frontend;
};

TEST_F(OffscreenWindow, TheMazeModeStretchedToTheWholeWindow) {
  pc::SetVideoMode(machine.memory, machine.display, pc::kMode320x200x16);
  // One dot in each column. As 7 and 200 share no factor, a row comes again only after 200
  // columns, and the colours run through all 16: x 100 is on row 100 in colour 4.
  for (int x = 0; x < 320; ++x)
    pc::SetPixel(machine.display, x, (x * 7) % 200, static_cast<std::uint8_t>(x % 16));
  Present();
  const WindowPicture picture = ReadWindowPicture(frontend);
  ASSERT_EQ(picture.width_px, 960);
  ASSERT_EQ(picture.height_px, 720);
  int wrong = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) {
      const int sx = x / 3;
      // A machine row is 3.6 window rows high, so rows come out 3 or 4 high: y 3 gives 3.5 * 200 /
      // 720 = 0.97, row 0, and y 4 gives 1.25, row 1.
      const int sy = static_cast<int>((y + 0.5) * 200 / 720);
      const pc::Rgb expected = pc::kDefaultPalette[pc::Pixel(machine.display, sx, sy)];
      // Mismatches are counted and checked once, as an expectation for each of the 691200 pixels
      // could flood the log.
      wrong += picture.pixels[static_cast<std::size_t>(y * 960 + x)] == expected ? 0 : 1;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(frontend.counts.frames, 1u);
}

TEST_F(OffscreenWindow, TextInTheConsoleFontsGlyphs) {
  pc::WriteCharacter(machine.memory, machine.display, 24, 79, 0x01, 0x1F);  // ☺, white on blue
  Present();
  const WindowPicture picture = ReadWindowPicture(frontend);
  const screen::CharacterGenerator glyphs = screen::LoadCharacterGenerator(16);
  const std::uint8_t* smiley = screen::GlyphRows(glyphs, 0x01);
  // 640x400 dots into 960x720: the last cell's dots from x 948, y 691.2 on.
  int wrong = 0;
  for (int y = 691; y < 720; ++y) {
    for (int x = 948; x < 960; ++x) {
      // x 948 gives 632.3, less 632 is dot 0; x 959 gives 639.7, dot 7.
      const int dotX = static_cast<int>((x + 0.5) * 640 / 960) - 79 * 8;
      const int line = static_cast<int>((y + 0.5) * 400 / 720) - 24 * 16;
      if (line < 0) continue;
      // The leftmost dot is a glyph row's highest bit.
      const bool on = (smiley[line] & (0x80 >> dotX)) != 0;
      // The attribute 0x1F split in two: the low half is the glyph's colour, the high half the
      // background.
      const pc::Rgb expected = pc::kDefaultPalette[on ? 0x0F : 0x01];
      wrong += picture.pixels[static_cast<std::size_t>(y * 960 + x)] == expected ? 0 : 1;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(OffscreenWindow, DrawsOnlyWhenTheScreenChanged) {
  pc::SetVideoMode(machine.memory, machine.display, pc::kMode320x200x16);
  std::this_thread::sleep_for(20ms);
  const std::int64_t drawn_ns = host::WallNow_ns();  // the frame counts from then or later
  PresentScreen(frontend, machine);
  EXPECT_EQ(frontend.counts.frames, 1u);
  pc::SetPixel(machine.display, 5, 5, 14);
  // Held back when it comes too soon after the last; drawing that one may have taken longer
  // (a sanitizer build), and then it may go out.
  const bool tooSoon =
      host::WallNow_ns() - drawn_ns < host::FrameMinimumGap_ns(host::MakeFrameBudget(60));
  PresentScreen(frontend, machine);
  if (tooSoon) {
    EXPECT_EQ(frontend.counts.rateSkips, 1u);
  }
  Present();
  Present();  // nothing new
  // Two in either case: the changed dot went out with the early present or, if that was held back,
  // with the first one after it. The last present adds none.
  EXPECT_EQ(frontend.counts.frames, 2u);
  EXPECT_EQ(frontend.counts.fullFrames, 1u) << "the second frame only the rows that changed";
  // Dot (5, 5) covers window columns 15 to 17, and y 19 falls on its row: 19.5 / 3.6 = 5.4.
  EXPECT_EQ(ReadWindowPicture(frontend).pixels[static_cast<std::size_t>(19 * 960 + 15)],
            pc::kDefaultPalette[14]);
}

TEST_F(OffscreenWindow, TheTextCursorBlinksOnItsOwn) {
  pc::SetCursor(machine.memory, machine.display, {0, 0});
  Present();
  const WindowPicture on = ReadWindowPicture(frontend);
  EXPECT_FALSE(FrameWanted(frontend));
  // 16 frames of 60 Hz later the cursor is off, with nothing changed on the machine.
  std::this_thread::sleep_for(std::chrono::nanoseconds(screen::kCursorBlink_ns) + 20ms);
  EXPECT_TRUE(FrameWanted(frontend));
  // No further wait is needed, the blink's sleep being longer than the frame gap.
  PresentScreen(frontend, machine);
  const WindowPicture off = ReadWindowPicture(frontend);
  // The underline of the top left cell, lines 13-14 of 16: rows 24 to 26 of the window.
  const auto dot = [](const WindowPicture& picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y * picture.width_px + x)];
  };
  EXPECT_EQ(dot(on, 5, 25), pc::kDefaultPalette[7]);
  EXPECT_EQ(dot(off, 5, 25), pc::kDefaultPalette[0]);
  EXPECT_EQ(frontend.counts.frames, 2u);
}

TEST(OffscreenFullScreen, FullScreenFromTheStart) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  pc::Machine machine;
  pc::Boot(machine, {});
  // Not the fixture's frontend, because full screen is asked for in the options at the start.
  WindowFrontend frontend;
  std::string error;
  ASSERT_TRUE(StartWindowFrontend(frontend, {pc::Adapter::Vga, true, std::nullopt}, error))
      << error;
  PresentScreen(frontend, machine);
  EXPECT_EQ(ReadWindowPicture(frontend).width_px, 1024) << "the offscreen driver's screen";
  StopWindowFrontend(frontend, {});
}

// Queues a key press with no release. Only the scancode and modifiers are filled in, the keycode
// staying 0, so the tests hold for a mapping by scancode. SDL copies the event, so the local one
// may go.
void Press(SDL_Scancode scancode, std::uint16_t modifiers) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

TEST_F(OffscreenWindow, KeysReachThePcAndAltEnterSwitchesFullScreen) {
  Press(SDL_SCANCODE_A, KMOD_NONE);
  Press(SDL_SCANCODE_RETURN, KMOD_LALT);
  Press(SDL_SCANCODE_PAUSE, KMOD_LCTRL);
  std::this_thread::sleep_for(10ms);
  // The high byte is the scan code 0x1E, the low byte the character 0x61, an "a".
  EXPECT_EQ(ReadKeystroke(frontend), 0x1E61);
  EXPECT_EQ(ReadKeystroke(frontend), pc::kCtrlBreakWord) << "Alt+Enter is not the PC's";
  EXPECT_EQ(ReadKeystroke(frontend), std::nullopt);
  // Three keys were pressed, but Alt+Enter is not counted as a keystroke.
  EXPECT_EQ(frontend.counts.keystrokes, 2u);
  Present();
  // The offscreen driver's screen is 1024x768.
  EXPECT_EQ(ReadWindowPicture(frontend).width_px, 1024) << "full screen";
  // The switch came before anything was presented, so the first frame is already at the full
  // screen's size.
  EXPECT_EQ(frontend.counts.fullFrames, 1u);

  Press(SDL_SCANCODE_B, KMOD_NONE);
  std::this_thread::sleep_for(10ms);
  DiscardTypedKeys(frontend);
  EXPECT_EQ(ReadKeystroke(frontend), std::nullopt);
}

TEST_F(OffscreenWindow, QuittingAsksTheRunToEndOnce) {
  EXPECT_EQ(TakeStopRequest(frontend), std::nullopt);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  PresentScreen(frontend, machine);
  // Taking the request also clears it, so the next call finds none and one quit cannot end the run
  // twice.
  EXPECT_EQ(TakeStopRequest(frontend), SIGTERM);
  EXPECT_EQ(TakeStopRequest(frontend), std::nullopt);
}

TEST(KeyMap, EveryKindOfKeyThroughTheKeyTable) {
  struct Case {
    SDL_Scancode scancode;
    std::uint16_t modifiers;
    // Empty means that the key gives the PC nothing. That differs from 0x0000, which is a word of
    // its own, Ctrl-Break's.
    std::optional<std::uint16_t> word;
  };
  // Modifiers are tried alone and together because they can cancel out: Caps Lock with Shift gives
  // the small "a" again, and Num Lock with Shift the keypad's cursor key. The low byte tells twin
  // keys apart: the grey Up is 0x48E0, the keypad's 0x4800.
  const Case cases[] = {
      {SDL_SCANCODE_A, KMOD_NONE, 0x1E61},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
      {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
      {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
      {SDL_SCANCODE_X, KMOD_RALT, 0x2D00},
      {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},
      {SDL_SCANCODE_1, KMOD_CAPS, 0x0231},  // Caps Lock shifts letters only
      {SDL_SCANCODE_1, KMOD_LALT, 0x7800},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
      {SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
      {SDL_SCANCODE_F11, KMOD_NONE, 0x8500},
      {SDL_SCANCODE_F12, KMOD_LALT, 0x8C00},
      {SDL_SCANCODE_UP, KMOD_NONE, 0x48E0},  // the grey keys
      {SDL_SCANCODE_DELETE, KMOD_LCTRL, 0x93E0},
      {SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800},  // Num Lock off: the keypad's cursor keys
      {SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},
      {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800},
      {SDL_SCANCODE_KP_8, KMOD_LSHIFT, 0x4838},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0xE00D},
      {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, 0xE02F},
      {SDL_SCANCODE_PAUSE, KMOD_RCTRL, 0x0000},  // Ctrl-Break
      {SDL_SCANCODE_PAUSE, KMOD_NONE, std::nullopt},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
      {SDL_SCANCODE_F13, KMOD_NONE, std::nullopt},
      {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyWordOf(c.scancode, c.modifiers), c.word)
        << SDL_GetScancodeName(c.scancode) << " with " << std::hex << c.modifiers;
  }
  EXPECT_TRUE(SwitchesFullScreen(SDL_SCANCODE_RETURN, KMOD_LALT));
  // Only the main Enter key switches; the keypad's does not, even with Alt held.
  EXPECT_FALSE(SwitchesFullScreen(SDL_SCANCODE_KP_ENTER, KMOD_LALT));
  EXPECT_FALSE(SwitchesFullScreen(SDL_SCANCODE_RETURN, KMOD_NONE));
}

}  // namespace
}  // namespace host::window
