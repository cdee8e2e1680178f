// --record FILE.gif through the binary: the GIF read back by giflib's decoder (not the code
// that wrote it), frame by frame, against the captures of the same runs; the same virtual
// run giving the same bytes; a signal in the middle; paths that cannot be had.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/palette.h"
#include "tests/support/run_mazewalk.h"
#include "tests/support/spawn.h"

namespace {

using namespace testing_support;
using Strings = std::vector<std::string>;

struct Gif {
  int width = 0;
  int height = 0;
  bool loopsForEver = false;
  std::vector<std::vector<std::uint8_t>> screens;  // the screen after each frame, colour numbers
  std::vector<int> delays_cs;
};

// Decodes the file and plays it: each frame drawn over the last (its transparent pixels
// leave what was there), as colour numbers of the PC's palette.
Gif Play(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return {};
  Gif gif;
  EXPECT_EQ(DGifSlurp(file), GIF_OK) << "not a whole GIF: " << path;
  gif.width = file->SWidth;
  gif.height = file->SHeight;
  const ColorMapObject* map = file->SColorMap;
  // Each GIF index as the PC colour with the same red, green and blue.
  std::vector<int> colourOf(256, -1);
  for (int i = 0; map != nullptr && i < map->ColorCount; ++i) {
    for (int colour = 0; colour < 16; ++colour) {
      const pc::Rgb rgb = pc::kDefaultPalette[static_cast<std::size_t>(colour)];
      const GifColorType& c = map->Colors[i];
      if (c.Red == rgb.red && c.Green == rgb.green && c.Blue == rgb.blue)
        colourOf[static_cast<std::size_t>(i)] = colour;
    }
  }
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(gif.width * gif.height), 0);
  for (int n = 0; n < file->ImageCount; ++n) {
    const SavedImage& image = file->SavedImages[n];
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
          next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
        gif.loopsForEver = true;
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(file, n, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    gif.delays_cs.push_back(control.DelayTime);
    const GifImageDesc& at = image.ImageDesc;
    for (int y = 0; y < at.Height; ++y) {
      for (int x = 0; x < at.Width; ++x) {
        const int index = image.RasterBits[y * at.Width + x];
        if (index == control.TransparentColor) continue;
        EXPECT_GE(colourOf[static_cast<std::size_t>(index)], 0) << "index " << index;
        screen[static_cast<std::size_t>((at.Top + y) * gif.width + at.Left + x)] =
            static_cast<std::uint8_t>(colourOf[static_cast<std::size_t>(index)]);
      }
    }
    gif.screens.push_back(screen);
  }
  DGifCloseFile(file, &error);
  return gif;
}

std::int64_t TraceTime_ns(const std::string& line) {
  const std::string t = JsonField(line, "t");
  const auto dot = t.find('.');
  return std::stoll(t.substr(0, dot)) * 1'000'000'000 + std::stoll(t.substr(dot + 1));
}

// The times of the trace's mode events, by BIOS mode.
std::int64_t ModeSet_ns(const std::filesystem::path& trace, int bios) {
  for (const auto& line : ReadLines(trace)) {
    if (JsonField(line, "event") == "mode" && std::stoi(JsonField(line, "bios")) == bios) {
      return TraceTime_ns(line);
    }
  }
  ADD_FAILURE() << "no mode " << bios << " in " << trace;
  return 0;
}

RunResult Record(const std::filesystem::path& dir, const Strings& more) {
  Strings args{"--display", "none",
               "--clock",   "virtual",
               "--record",  (dir / "m.gif").string(),
               "--capture", (dir / "cap").string(),
               "--trace",   (dir / "t.jsonl").string()};
  args.insert(args.end(), more.begin(), more.end());
  return RunMazewalk(args);
}

TEST(Recording, FramesAreTheScreensAtTheirTimesAndTheLastIsTheLastGraphicsCapture) {
  const auto whole = TempDir("record-whole");
  ASSERT_EQ(Record(whole, {"--press", "15", "--maze", "7"}).exitCode, 0);
  const Gif long_ = Play(whole / "m.gif");
  ASSERT_EQ(long_.width, 320);
  ASSERT_EQ(long_.height, 200);
  EXPECT_TRUE(long_.loopsForEver);
  for (const double pressAt : {0.5, 4.0, 9.25, 15.0}) {
    SCOPED_TRACE(pressAt);
    const auto dir = TempDir("record-part");
    ASSERT_EQ(Record(dir, {"--press", std::to_string(pressAt), "--maze", "7"}).exitCode, 0);
    const Gif part = Play(dir / "m.gif");
    ASSERT_FALSE(part.screens.empty());
    // Until the key the two runs are one: the same frames.
    for (std::size_t n = 0; n + 1 < part.screens.size(); ++n) {
      ASSERT_LT(n, long_.screens.size());
      ASSERT_EQ(part.screens[n], long_.screens[n]) << "frame " << n;
      EXPECT_EQ(part.delays_cs[n], long_.delays_cs[n]) << "frame " << n;
    }
    // The last frame is the maze as the key found it: the capture before the mode changed.
    EXPECT_EQ(part.screens.back(), ReadPalettePng(dir / "cap" / "002-0Dh.png").pixels);
    // Frames at 24 a second: 4 or 5 hundredths each, adding up to the 24ths from the first
    // after the maze's mode was set to the end of the one it was left in.
    const std::int64_t first = ModeSet_ns(dir / "t.jsonl", 0x0D) * 24 / 1'000'000'000 + 1;
    const std::int64_t end = ModeSet_ns(dir / "t.jsonl", 0x10) * 24 / 1'000'000'000 + 1;
    int total_cs = 0;
    for (const int delay : part.delays_cs) {
      EXPECT_TRUE(delay == 4 || delay == 5) << delay;
      total_cs += delay;
    }
    EXPECT_EQ(total_cs, end * 100 / 24 - first * 100 / 24);
  }
}

TEST(Recording, TheSameVirtualRunGivesTheSameBytes) {
  const auto one = TempDir("record-one");
  const auto two = TempDir("record-two");
  for (const auto& dir : {one, two}) {
    ASSERT_EQ(RunMazewalk({"--display", "none", "--clock", "virtual", "--press", "6", "--speed",
                           "3", "--fps", "30", "--record", (dir / "m.gif").string()})
                  .exitCode,
              0);
  }
  const std::string bytes = ReadFile(one / "m.gif");
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes, ReadFile(two / "m.gif"));
  EXPECT_EQ(ListDir(one).size(), 1u) << "a temporary file left behind";
}

TEST(Recording, ASignalInTheMiddleLeavesAWholeGifEndingOnTheScreenItStoppedAt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const auto dir = TempDir("record-signal");
    // Standard input a pipe that stays open and empty: no key ends the maze.
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid =
        Spawn({BinaryPath(), "--display", "none", "--record", (dir / "m.gif").string(), "--capture",
               (dir / "cap").string(), "--trace", (dir / "t.jsonl").string()},
              {input[0], nothing, -1});
    close(input[0]);
    close(nothing);
    ASSERT_GT(pid, 0);
    // Once the maze has grown for a few frames (the trace's first key polls come with it).
    for (int wait = 0; wait < 1000; ++wait) {
      if (ReadFile(dir / "t.jsonl").find("\"bios\":13") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, signal);
    EXPECT_EQ(WaitForExit(pid), 128 + signal);
    close(input[1]);
    const Gif gif = Play(dir / "m.gif");
    ASSERT_FALSE(gif.screens.empty());
    EXPECT_EQ(gif.screens.back(), ReadPalettePng(dir / "cap" / "002-0Dh.png").pixels);
  }
}

TEST(Recording, APathThatCannotBeHadIsRefusedBeforeTheRun) {
  const auto dir = TempDir("record-refused");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory_symlink(dir / "sub", dir / "link");
  const std::string trace = (dir / "sub" / "t.jsonl").string();
  struct Case {
    Strings args;
    std::string error;
  };
  const std::string cap = (dir / "cap").string();
  for (const Case& c : {
           Case{{"--record", (dir / "missing" / "m.gif").string()}, "--record: cannot write"},
           Case{{"--record", dir.string()}, "--record: cannot write"},
           Case{{"--record", (dir / "link" / "t.jsonl").string(), "--trace", trace},
                "is where --trace"},
           Case{{"--record", (dir / "sub" / "." / "t.jsonl").string(), "--trace", trace},
                "is where --trace"},
           Case{{"--record", (dir / "sub" / ".." / "cap" / "002-0Dh.png").string(), "--capture",
                 cap},
                "is where a capture"},
       }) {
    SCOPED_TRACE(c.args[1]);
    Strings args{"--display", "none", "--clock", "virtual", "--press", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunMazewalk(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(cap)) << "the captures' folder made";
    EXPECT_FALSE(std::filesystem::exists(trace)) << "the trace made";
  }
}

TEST(Recording, TheFilesModeFollowsTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const auto dir = TempDir("record-mode");
    const mode_t old = umask(mask);
    const RunResult run = RunMazewalk({"--display", "none", "--clock", "virtual", "--press", "1",
                                       "--record", (dir / "m.gif").string()});
    umask(old);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(stat((dir / "m.gif").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
}

}  // namespace
