// The recording's own arithmetic and pictures, without a run: the delays of the frame slots,
// the colour table of the colours used, and which pixels of a change are transparent.
#include "platform/host/outputs/recording.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/pc/display.h"
#include "platform/pc/machine.h"
#include "tests/support/run_mazewalk.h"

namespace host {
namespace {

TEST(RecordingSlots, DelaysInHundredthsAddUpToTheTimeTheyCover) {
  struct Case {
    int framesPerSecond;
    std::vector<int> firstDelays;
  };
  for (const Case& c : {Case{24, {4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 5}}, Case{25, {4, 4, 4, 4}},
                        Case{30, {3, 3, 4, 3, 3, 4}}, Case{60, {1, 2, 2, 1, 2, 2}}}) {
    SCOPED_TRACE(c.framesPerSecond);
    std::vector<int> delays;
    for (std::int64_t slot = 0; slot < static_cast<std::int64_t>(c.firstDelays.size()); ++slot) {
      delays.push_back(SlotDelay_cs(slot, slot + 1, c.framesPerSecond));
    }
    EXPECT_EQ(delays, c.firstDelays);
    // Any run of slots: a minute's worth from an odd start is 6000 hundredths.
    const std::int64_t from = 7;
    int total = 0;
    for (std::int64_t slot = from; slot < from + 60 * c.framesPerSecond; ++slot) {
      total += SlotDelay_cs(slot, slot + 1, c.framesPerSecond);
    }
    EXPECT_EQ(total, 6000);
    // A slot's first nanosecond is in it, the one before in the slot before.
    for (std::int64_t slot = 1; slot < 100; ++slot) {
      EXPECT_EQ(SlotOf(SlotAt_ns(slot, c.framesPerSecond), c.framesPerSecond), slot);
      EXPECT_EQ(SlotOf(SlotAt_ns(slot, c.framesPerSecond) - 1, c.framesPerSecond), slot - 1);
    }
  }
}

TEST(RecordingColours, OnlyTheColoursUsedWithASpareWhereThereIsRoom) {
  struct Case {
    std::vector<int> used;
    int size;
    int spare;
  };
  for (const Case& c : {Case{{0}, 2, 1}, Case{{0, 9, 14}, 4, 3}, Case{{0, 1, 2, 3}, 8, 4},
                        Case{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16, -1}}) {
    std::array<bool, 16> used{};
    for (const int colour : c.used)
      used[static_cast<std::size_t>(colour)] = true;
    const GifColours colours = UsedColours(used);
    EXPECT_EQ(colours.size, c.size);
    EXPECT_EQ(colours.spare, c.spare);
    for (std::size_t i = 0; i < c.used.size(); ++i) {
      EXPECT_EQ(colours.index[static_cast<std::size_t>(c.used[i])], static_cast<int>(i));
    }
  }
}

TEST(RecordingFrames, TheChangeIsItsRectangleWithTheUnchangedPixelsShowingThrough) {
  // 6x3 screens: two pixels change, (1,0) to 9 and (3,2) to 14.
  const std::vector<std::uint8_t> shown = {0, 0, 9, 0, 0, 0,  //
                                           0, 9, 9, 9, 0, 0,  //
                                           0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> now = shown;
  now[1] = 9;
  now[2 * 6 + 3] = 14;
  const FrameChange change = ChangeBetween(shown, now, 6);
  EXPECT_EQ(change.x_px, 1);
  EXPECT_EQ(change.y_px, 0);
  EXPECT_EQ(change.width_px, 3);
  EXPECT_EQ(change.height_px, 3);
  std::array<bool, 16> used{};
  used[0] = used[9] = used[14] = true;
  const GifPixels pixels = PixelsOf(change, UsedColours(used));  // 0, 9, 14 as 0, 1, 2
  EXPECT_EQ(pixels.transparent, 3);
  // Unchanged pixels show through, except where their colour goes on with the run before.
  EXPECT_EQ(pixels.indices, (std::vector<std::uint8_t>{1, 1, 3,  //
                                                       3, 3, 3,  //
                                                       3, 3, 2}));
  // With all 16 colours in the table the transparent index is one no changed pixel has.
  const GifPixels all = PixelsOf(change, AllColours());
  EXPECT_EQ(all.transparent, 0);
  EXPECT_EQ(all.indices, (std::vector<std::uint8_t>{9, 9, 0,  //
                                                    0, 0, 0,  //
                                                    0, 0, 14}));
  // No change: one transparent pixel, so that the time still passes.
  const FrameChange none = ChangeBetween(shown, shown, 6);
  EXPECT_EQ(none.width_px * none.height_px, 1);
  EXPECT_EQ(PixelsOf(none, AllColours()).indices, (std::vector<std::uint8_t>{0}));
}

TEST(RecordingFile, EndedByASignalHandlerItIsAWholeGifOfTheFramesWrittenSoFar) {
  const auto dir = testing_support::TempDir("recording-handler");
  const std::string path = (dir / "m.gif").string();
  pc::Machine machine;
  pc::Boot(machine, {});
  pc::SetVideoMode(machine.memory, machine.display, 0x0D);
  Recording recording;
  std::string error;
  ASSERT_TRUE(StartRecording(recording, path, 24, error)) << error;
  // Five slots, a new pixel in each.
  for (int slot = 1; slot <= 5; ++slot) {
    machine.timer.now_ns = SlotAt_ns(slot, 24);
    machine.display.pixels[static_cast<std::size_t>(slot * 321)] = 14;
    ++machine.display.changes;
    RecordFrame(recording, machine);
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "renamed before it is finished";
  FinishRecordingNow();  // as the handler of a second signal does, the run's end cut short
  int status = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &status);
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->ImageCount, 4) << "the frames before the one still held for its delay";
  DGifCloseFile(gif, &status);
  EXPECT_EQ(testing_support::ListDir(dir).size(), 1u);
  // What the run would still have done finds nothing left to do.
  recording.file.fd = -1;
}

}  // namespace
}  // namespace host
