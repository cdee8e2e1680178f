// mazewalk in real terminals that draw pixels: xterm as a VT340 (sixel), kitty (its
// graphics protocol) and mlterm (sixel, whose transparent pixels show its own background),
// each in its own Xvfb at 100 × 30 cells with its default font. The
// window's screenshot is compared, pixel for pixel, with the frame the virtual PC drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/pc/palette.h"
#include "tests/support/run_mazewalk.h"
#include "tests/support/spawn.h"
#include "tests/terminal/tmux_pane.h"
#include "tests/terminal/x_terminal.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The window's background: not one of the adapter's sixteen colours.
constexpr std::uint32_t kBackground = 0x202020;
constexpr const char* kBackgroundName = "#202020";

std::uint32_t Packed(const pc::Rgb& rgb) {
  return (std::uint32_t{rgb.red} << 16) | (std::uint32_t{rgb.green} << 8) | rgb.blue;
}

int Channel(std::uint32_t colour, int shift) {
  return static_cast<int>((colour >> shift) & 0xFF);
}

// Whether two colours match within `tolerance` on each channel.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (const int shift : {0, 8, 16}) {
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  }
  return true;
}

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The smallest rectangle holding every pixel that is not the background; none when that is
// the whole window, as when a terminal has mapped its window but not yet painted it (kitty's
// is black until its first frame).
std::optional<Box> PictureBox(const RgbImage& shot) {
  int left = shot.width;
  int right = -1;
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.At(x, y) == kBackground) continue;
      if (top < 0) top = y;
      bottom = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (top < 0) return std::nullopt;
  const Box box{left, top, right - left + 1, bottom - top + 1};
  if (box.width == shot.width && box.height == shot.height) return std::nullopt;
  return box;
}

// For each of `screen` screen pixels, the frame pixel it shows when `frame` pixels are spread
// evenly over them: frame pixel c covers [floor(c * screen / frame), floor((c + 1) * screen /
// frame)).
std::vector<int> EvenRepeat(int frame, int screen) {
  std::vector<int> of(static_cast<std::size_t>(screen), -1);
  for (int c = 0; c < frame; ++c) {
    for (int s = c * screen / frame; s < (c + 1) * screen / frame; ++s) {
      of[static_cast<std::size_t>(s)] = c;
    }
  }
  return of;
}

// What the run gave the shell, once it has ended.
std::optional<std::string> ExitStatus(const fs::path& file, std::chrono::seconds patience) {
  std::optional<std::string> status;
  WaitUntil(
      [&] {
        const std::string text = fs::exists(file) ? ReadFile(file) : std::string();
        if (text.find('\n') == std::string::npos) return false;
        status = text.substr(0, text.find('\n'));
        return true;
      },
      patience);
  return status;
}

// The last screen in graphics mode 0Dh that the run captured.
fs::path LastGraphicsCapture(const fs::path& dir) {
  fs::path last;
  for (const fs::path& file : ListDir(dir)) {
    if (file.string().ends_with("-0Dh.png")) last = dir / file;
  }
  return last;
}

// Pixels of the maze's own colours: its trail (yellow) and its dead ends (light blue). Not
// black, which a window not yet painted shows too.
int MazeColouredPixels(const RgbImage& shot, int tolerance) {
  int count = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      for (const int colour : {9, 14}) {
        if (Near(shot.At(x, y), Packed(pc::kDefaultPalette[static_cast<std::size_t>(colour)]),
                 tolerance)) {
          ++count;
        }
      }
    }
  }
  return count;
}

struct TerminalCase {
  TerminalKind kind;
  const char* name;
  // Sixel colours are given in percent: each channel comes back within this of the palette's.
  int tolerance;
};

class PixelTerminal : public testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override { dir_ = TempDir(std::string("pixels-") + GetParam().name); }

  // The terminal running mazewalk with these arguments, then writing its exit status to a
  // file and staying open for the screenshot after.
  void Start(const std::string& arguments) {
    const std::string command = "'" + BinaryPath() + "' " + arguments + "; echo $? > '" +
                                (dir_ / "status").string() + "'; exec sleep 300";
    terminal_ = std::make_unique<XTerminal>(GetParam().kind, 100, 30, kBackgroundName, command);
  }

  // Screenshots until two in a row are the same and show the maze.
  RgbImage SteadyScreenshot(std::chrono::seconds patience) const {
    RgbImage last;
    RgbImage steady;
    WaitUntil(
        [&] {
          RgbImage now = terminal_->Screenshot();
          const bool same = !now.rgb.empty() && now.rgb == last.rgb && PictureBox(now) &&
                            MazeColouredPixels(now, GetParam().tolerance) > 0;
          last = std::move(now);
          if (same) steady = last;
          std::this_thread::sleep_for(300ms);
          return same;
        },
        patience);
    return steady;
  }

  // The picture's box: 4:3 and centred in the window.
  static Box CheckedBox(const RgbImage& shot) {
    const std::optional<Box> found = PictureBox(shot);
    EXPECT_TRUE(found.has_value());
    if (!found) return {};
    const Box box = *found;
    EXPECT_NEAR(box.height * 4, box.width * 3, 4) << box.width << " x " << box.height;
    const int right = shot.width - box.x - box.width;
    const int below = shot.height - box.y - box.height;
    EXPECT_NEAR(box.x, right, 24) << "not centred across";
    EXPECT_NEAR(box.y, below, 40) << "not centred down";
    EXPECT_GT(box.width, shot.width / 2) << "not as large as the window allows";
    return box;
  }

  fs::path dir_;
  std::unique_ptr<XTerminal> terminal_;
};

TEST_P(PixelTerminal, TheFrameOnTheScreenIsTheVirtualScreenPixelForPixel) {
  // The key at 3 s ends the maze; the 200-line adapter has no 640 × 350 mode, so the error
  // report comes over the maze and the run waits for a key: the screen stands still.
  Start("--adapter ega200 --press 3 --capture '" + (dir_ / "capture").string() + "'");
  if (!terminal_->skip.empty()) GTEST_SKIP() << terminal_->skip;
  std::this_thread::sleep_for(4s);
  const RgbImage shot = SteadyScreenshot(60s);
  ASSERT_FALSE(shot.rgb.empty()) << "the window never stood still with a picture in it";
  // Keys typed in the report's first half second are dropped: the key comes after it, and
  // once more should it have come too soon all the same.
  std::this_thread::sleep_for(1s);
  terminal_->PressKey("x");
  std::optional<std::string> status = ExitStatus(dir_ / "status", 5s);
  if (!status) {
    terminal_->PressKey("x");
    status = ExitStatus(dir_ / "status", 25s);
  }
  ASSERT_TRUE(status.has_value()) << "the key did not end the run";
  EXPECT_EQ(*status, "1");
  std::this_thread::sleep_for(500ms);
  const RgbImage after = terminal_->Screenshot();

  const fs::path capture = LastGraphicsCapture(dir_ / "capture");
  ASSERT_FALSE(capture.empty()) << "no capture of the frame";
  const Image frame = ReadPalettePng(capture);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);

  const Box box = CheckedBox(shot);
  const std::vector<int> columnOf = EvenRepeat(frame.width, box.width);
  const std::vector<int> rowOf = EvenRepeat(frame.height, box.height);
  int wrong = 0;
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      const int column = columnOf[static_cast<std::size_t>(x)];
      const int row = rowOf[static_cast<std::size_t>(y)];
      ASSERT_GE(column, 0);
      ASSERT_GE(row, 0);
      const std::uint32_t want = Packed(pc::kDefaultPalette[frame.At(column, row) & 0x0F]);
      const std::uint32_t got = shot.At(box.x + x, box.y + y);
      if (Near(got, want, GetParam().tolerance)) continue;
      if (++wrong <= 5) {
        ADD_FAILURE() << "screen pixel " << x << "," << y << " (frame " << column << "," << row
                      << ") is " << std::hex << got << ", not " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << box.width * box.height << " screen pixels";
  if (wrong > 0) {  // kept for a look, next to the test binary
    std::string fileName = std::string("pixel_terminal_") +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm";
    std::replace(fileName.begin(), fileName.end(), '/', '_');
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file != nullptr) {
      std::fprintf(file, "P6\n%d %d\n255\n", shot.width, shot.height);
      std::fwrite(shot.rgb.data(), 1, shot.rgb.size(), file);
      std::fclose(file);
    }
  }
  // Around the picture the window keeps its own background: the box holds everything else.

  ASSERT_FALSE(after.rgb.empty());
  EXPECT_EQ(MazeColouredPixels(after, GetParam().tolerance), 0)
      << "the picture is still on the screen after the run";
}

TEST_P(PixelTerminal, WithNoOptionsTheMazeIsInPixelsAndAKeyEndsIt) {
  Start("");
  if (!terminal_->skip.empty()) GTEST_SKIP() << terminal_->skip;
  // The maze grows: wait until its trail shows, in a whole picture (a terminal may show an
  // image as it comes in).
  RgbImage shot;
  std::optional<Box> before;
  const bool shown = WaitUntil(
      [&] {
        shot = terminal_->Screenshot();
        std::this_thread::sleep_for(200ms);
        if (shot.rgb.empty() || MazeColouredPixels(shot, GetParam().tolerance) < 1000) {
          return false;
        }
        const std::optional<Box> now = PictureBox(shot);
        const bool same = before && now && before->width == now->width &&
                          before->height == now->height && before->x == now->x;
        before = now;
        return same;
      },
      60s);
  ASSERT_TRUE(shown) << "no maze in pixels";
  const Box box = CheckedBox(shot);
  // Every pixel of the picture is one of the palette's colours.
  int foreign = 0;
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      const bool ours = std::any_of(pc::kDefaultPalette.begin(), pc::kDefaultPalette.end(),
                                    [&](const pc::Rgb& rgb) {
                                      return Near(shot.At(x, y), Packed(rgb), GetParam().tolerance);
                                    });
      foreign += ours ? 0 : 1;
    }
  }
  EXPECT_EQ(foreign, 0);
  terminal_->PressKey("x");
  const std::optional<std::string> status = ExitStatus(dir_ / "status", 30s);
  ASSERT_TRUE(status.has_value()) << "the key did not end the run";
  EXPECT_EQ(*status, "0");
  std::this_thread::sleep_for(500ms);
  const RgbImage after = terminal_->Screenshot();
  ASSERT_FALSE(after.rgb.empty());
  EXPECT_EQ(MazeColouredPixels(after, GetParam().tolerance), 0)
      << "the picture is still on the screen after the run";
}

// Plain xterm draws the maze in cells, in 24-bit colour: every cell in the palette's own
// colours, the trail exactly yellow and the dead ends exactly light blue, not mixes of them
// with black.
TEST(CellTerminal, InPlainXtermTheMazeShowsInThePalettesOwnColours) {
  const fs::path dir = TempDir("cells-xterm");
  const std::string command =
      "'" + BinaryPath() + "'; echo $? > '" + (dir / "status").string() + "'; exec sleep 300";
  const XTerminal terminal(TerminalKind::Xterm, 100, 30, kBackgroundName, command);
  if (!terminal.skip.empty()) GTEST_SKIP() << terminal.skip;
  const std::uint32_t yellow = Packed(pc::kDefaultPalette[14]);
  const std::uint32_t lightBlue = Packed(pc::kDefaultPalette[9]);
  const auto count = [](const RgbImage& shot, std::uint32_t colour) {
    int pixels = 0;
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x)
        pixels += shot.At(x, y) == colour ? 1 : 0;
    }
    return pixels;
  };
  // The maze grows: wait until both its colours show widely.
  RgbImage shot;
  const bool shown = WaitUntil(
      [&] {
        shot = terminal.Screenshot();
        std::this_thread::sleep_for(200ms);
        return !shot.rgb.empty() && count(shot, yellow) >= 5000 && count(shot, lightBlue) >= 2000;
      },
      60s);
  ASSERT_TRUE(shown) << "no maze in the palette's yellow and light blue: " << count(shot, yellow)
                     << " and " << count(shot, lightBlue) << " pixels";
  const std::optional<Box> box = PictureBox(shot);
  ASSERT_TRUE(box.has_value());
  // Every pixel of the picture is one of the palette's colours, exactly.
  int foreign = 0;
  std::uint32_t firstForeign = 0;
  for (int y = box->y; y < box->y + box->height; ++y) {
    for (int x = box->x; x < box->x + box->width; ++x) {
      const std::uint32_t got = shot.At(x, y);
      const bool ours = std::any_of(pc::kDefaultPalette.begin(), pc::kDefaultPalette.end(),
                                    [&](const pc::Rgb& rgb) { return got == Packed(rgb); });
      if (!ours && foreign++ == 0) firstForeign = got;
    }
  }
  EXPECT_EQ(foreign, 0) << "of " << box->width * box->height << " pixels, the first " << std::hex
                        << firstForeign;
  terminal.PressKey("x");
  const std::optional<std::string> status = ExitStatus(dir / "status", 30s);
  ASSERT_TRUE(status.has_value()) << "the key did not end the run";
  EXPECT_EQ(*status, "0");
}

INSTANTIATE_TEST_SUITE_P(Terminals, PixelTerminal,
                         testing::Values(TerminalCase{TerminalKind::XtermSixel, "XtermSixel", 3},
                                         TerminalCase{TerminalKind::Kitty, "Kitty", 0},
                                         TerminalCase{TerminalKind::Mlterm, "Mlterm", 3}),
                         [](const testing::TestParamInfo<TerminalCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace testing_support
