// Saving and restoring text-screen rectangles straight from display memory.
#include "snapshot/screen_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/display.h"
#include "snapshot/copy_routine.h"
#include "tests/platform/session_fixture.h"

namespace {

using testing_support::ErrorCodeOf;

// 4000 bytes: 25 rows of 80 cells, each cell being a character byte and an attribute byte.
constexpr std::uint16_t kPageBytes = 25 * 80 * 2;
// 32 KB for each buffer, so the one at B000h ends exactly where the one at B800h begins.
constexpr std::uint32_t kTextMemoryBytes = 0x8000;

class ScreenSnapshotTest : public testing_support::SessionTest {
 protected:
  void SetUp() override { Start(); }

  // A different byte pair in nearly every cell of both text buffers, each buffer and page
  // with its own pattern, so a read or write at the wrong place shows.
  void FillTextMemory() {
    for (const std::uint16_t segment : {pc::kMonoTextSegment, pc::kColourTextSegment}) {
      for (std::uint32_t i = 0; i < kTextMemoryBytes; ++i) {
        // The unsigned product wraps, which is well defined, and the shift with the cast below
        // keeps bits 13 to 20 of the sum.
        const auto value = (i * 2654435761u + segment) >> 13;
        pc::WriteByte(machine().memory, segment, static_cast<std::uint16_t>(i),
                      static_cast<std::uint8_t>(value));
      }
    }
  }
  std::string Bytes(std::uint16_t segment, std::uint16_t offset, std::uint32_t count) {
    std::string bytes;
    for (std::uint32_t i = 0; i < count; ++i) {
      bytes += static_cast<char>(
          pc::ReadByte(machine().memory, segment, static_cast<std::uint16_t>(offset + i)));
    }
    return bytes;
  }
  std::string TextMemory() {
    // The mono buffer comes first, so a place in the colour buffer is found at kTextMemoryBytes
    // plus its offset. The tests that build an expected image rely on this order.
    return Bytes(pc::kMonoTextSegment, 0, kTextMemoryBytes) +
           Bytes(pc::kColourTextSegment, 0, kTextMemoryBytes);
  }
  // The cells of rows top..bottom, columns left..right of the page at pageOffset.
  std::string Cells(std::uint16_t segment, std::uint16_t pageOffset, int top, int left, int bottom,
                    int right) {
    std::string cells;
    for (int row = top; row <= bottom; ++row) {
      // Rows and columns count from 1, and a row takes 160 bytes. Row 3, column 5 of page 0 is at
      // 2 * 160 + 4 * 2 = 328.
      const auto offset = static_cast<std::uint16_t>(pageOffset + (row - 1) * 160 + (left - 1) * 2);
      cells += Bytes(segment, offset, static_cast<std::uint32_t>((right - left + 1) * 2));
    }
    return cells;
  }
  void SetEquipmentByte(std::uint8_t value) {
    pc::bda::SetByte(machine().memory, pc::bda::kEquipmentWord, value);
  }
  // Changes only the word in the BIOS data area, which is enough to make a save or restore use
  // another page.
  void SetPageOffset(std::uint16_t offset) {
    pc::bda::SetWord(machine().memory, pc::bda::kPageOffset, offset);
  }
  ScreenSnapshot FromBytes(const std::string& bytes) {
    ScreenSnapshot snapshot = NewString(static_cast<std::int16_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      SetStringByte(snapshot, static_cast<std::int16_t>(i), static_cast<std::uint8_t>(bytes[i]));
    }
    return snapshot;
  }
  // Takes every byte of string space that is left.
  static void FillStringSpace(std::vector<ByteString>& filler) {
    // Strings of 1000 bytes take most of the space quickly, and strings of one byte then use up
    // what remains. Each loop stops at the first failed allocation. The strings must stay in
    // filler, because destroying them would give the space back.
    for (const std::int16_t size : {std::int16_t{1000}, std::int16_t{1}}) {
      while (ErrorCodeOf([&] { filler.push_back(NewString(size)); }) == 0) {
      }
    }
  }
  static std::string Header(int rows, int cols) {
    // A snapshot starts with its row count and then its column count, one byte each, so neither
    // can be more than 255.
    return {static_cast<char>(rows), static_cast<char>(cols)};
  }
};

TEST_F(ScreenSnapshotTest, WholeScreenIsTheActivePageInDisplayOrder) {
  FillTextMemory();
  const ScreenSnapshot snapshot = SaveRegion(1, 1, 25, 80);
  // 2 header bytes and 25 * 80 * 2 = 4000 bytes of cells.
  ASSERT_EQ(StringLength(snapshot), 4002);
  EXPECT_EQ(StringContents(snapshot), Header(25, 80) + Bytes(0xB800, 0, kPageBytes));
  // These globals show the segment and page offset that the last save or restore worked with.
  EXPECT_EQ(VideoSegment, 0xB800);
  EXPECT_EQ(PageOffset, 0);

  // Written back over a cleared screen: the page as it was, nothing around it touched.
  pc::SetVideoMode(machine().memory, machine().display, pc::kMode80x25);
  const std::string cleared = TextMemory();
  RestoreRegion(snapshot, 1, 1);
  std::string expected = cleared;
  // Only the first page of the colour buffer is replaced in the expected image; substr(2) leaves
  // out the header. Comparing all of both buffers catches a stray write anywhere.
  expected.replace(kTextMemoryBytes, kPageBytes, StringContents(snapshot).substr(2));
  EXPECT_EQ(TextMemory(), expected);
}

TEST_F(ScreenSnapshotTest, EquipmentBitsFourAndFiveChooseTheSegment) {
  // Only 30h under the mask 30h, both bits set, selects B000h. 10h and 20h have just one of them
  // and give B800h, and the other bits make no difference.
  const struct {
    std::uint8_t equipment;
    std::uint16_t segment;
  } cases[] = {
      {0x30, 0xB000}, {0x31, 0xB000}, {0x3F, 0xB000}, {0xF0, 0xB000},
      {0x70, 0xB000}, {0x00, 0xB800}, {0x10, 0xB800}, {0x20, 0xB800},
      {0x2F, 0xB800}, {0xEF, 0xB800}, {0xC1, 0xB800},
  };
  FillTextMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "equipment byte " << std::hex << int{c.equipment});
    SetEquipmentByte(c.equipment);
    // Rows 2 to 4 and columns 3 to 7 make 3 rows of 5 columns.
    const ScreenSnapshot snapshot = SaveRegion(2, 3, 4, 7);
    EXPECT_EQ(VideoSegment, c.segment);
    EXPECT_EQ(StringContents(snapshot), Header(3, 5) + Cells(c.segment, 0, 2, 3, 4, 7));
    // The restore goes to the same segment: one row lower, so it changes what is there.
    RestoreRegion(snapshot, 3, 3);
    EXPECT_EQ(Cells(c.segment, 0, 3, 3, 5, 7), StringContents(snapshot).substr(2));
    // The restore overwrote some cells, so the pattern is renewed before the next case.
    FillTextMemory();
  }
}

TEST_F(ScreenSnapshotTest, PageOffsetIsReadAfreshLowByteFirst) {
  FillTextMemory();
  // Stored as 00h, 10h. Read in the wrong order it would give 0010h, and the save would start at
  // the wrong cell.
  SetPageOffset(0x1000);
  const ScreenSnapshot snapshot = SaveRegion(1, 1, 25, 80);
  EXPECT_EQ(PageOffset, 0x1000);
  EXPECT_EQ(StringContents(snapshot).substr(2), Bytes(0xB800, 0x1000, kPageBytes));

  // The display reset to page 0 in between: the restore writes page 0.
  pc::SetVideoMode(machine().memory, machine().display, pc::kMode80x25);
  ASSERT_EQ(pc::PageOffset(machine().memory), 0);
  // Taken after the mode was set, so the last check sees only what the restore does. The snapshot
  // does not remember its page: it came from 1000h but is written to offset 0.
  const std::string page1 = Bytes(0xB800, 0x1000, kPageBytes);
  RestoreRegion(snapshot, 1, 1);
  EXPECT_EQ(PageOffset, 0);
  EXPECT_EQ(Bytes(0xB800, 0, kPageBytes), StringContents(snapshot).substr(2));
  EXPECT_EQ(Bytes(0xB800, 0x1000, kPageBytes), page1);
}

TEST_F(ScreenSnapshotTest, RectanglesKeepTheirShapeWhereverRestored) {
  FillTextMemory();
  // The last cell of the page, at 24 * 160 + 79 * 2 = 3998, so its two bytes are the final ones of
  // the 4000.
  const ScreenSnapshot one = SaveRegion(25, 80, 25, 80);
  EXPECT_EQ(StringContents(one), Header(1, 1) + Cells(0xB800, 0, 25, 80, 25, 80));

  const ScreenSnapshot block = SaveRegion(3, 5, 6, 12);
  // Rows 3 to 6 and columns 5 to 12 give 4 rows of 8 cells, 64 bytes and the header.
  ASSERT_EQ(StringLength(block), 4 * 8 * 2 + 2);
  EXPECT_EQ(StringContents(block), Header(4, 8) + Cells(0xB800, 0, 3, 5, 6, 12));
  std::string expected = TextMemory();
  const std::string cells = StringContents(block).substr(2);
  for (int row = 0; row < 4; ++row) {
    // Row 21, column 73 is at 20 * 160 + 72 * 2 = 3344 in the colour buffer. Each row of the block
    // fills 16 bytes there, up to column 80, and the next starts 160 bytes on.
    const auto at = kTextMemoryBytes + static_cast<std::size_t>((20 + row) * 160 + 72 * 2);
    expected.replace(at, 16, cells.substr(static_cast<std::size_t>(row) * 16, 16));
  }
  RestoreRegion(block, 21, 73);  // flush with the bottom right corner
  EXPECT_EQ(TextMemory(), expected);
}

// An empty rectangle has no cell, so none of it can lie off the page: it is saved and
// restored wherever it is, the page's edges and far beyond them included.
TEST_F(ScreenSnapshotTest, EmptyRectanglesHaveOnlyTheirHeaderAnywhere) {
  // A side's count is last - first + 1, so rows 26 to 25 are 0 rows and columns 9000 to 8999 are 0
  // columns. The other side may be as large as 255, the most a header byte holds, even where it
  // goes beyond the page.
  const struct {
    float top, left, bottom, right;
    int rows, cols;
  } saves[] = {
      {1, 1, 0, 80, 0, 80},           {1, 1, 25, 0, 25, 0},         {26, 1, 25, 80, 0, 80},
      {1, 81, 25, 80, 25, 0},         {26, 81, 25, 80, 0, 0},       {0, 1, -1, 80, 0, 80},
      {1, 0, 25, -1, 25, 0},          {26, 1, 50, 0, 25, 0},        {300, 1, 299, 80, 0, 80},
      {-5000, 1, -5001, 255, 0, 255}, {1, 9000, 255, 8999, 255, 0},
  };
  // The last position, 3e9 either way, is outside the range of a 32-bit integer and must still be
  // accepted, as there is no cell to place.
  const struct {
    int rows, cols;
    float row, col;
  } restores[] = {
      {0, 80, 1, 1}, {25, 0, 1, 1},  {0, 80, 25, 1},    {0, 80, 26, 1},    {25, 0, 1, 81},
      {0, 0, 0, 0},  {1, 0, 26, 81}, {255, 0, 1000, 1}, {0, 255, 1, -400}, {0, 1, -3e9f, 3e9f},
  };
  FillTextMemory();
  const std::string before = TextMemory();
  for (const auto& c : saves) {
    SCOPED_TRACE(testing::Message()
                 << "save " << c.top << "," << c.left << " to " << c.bottom << "," << c.right);
    ScreenSnapshot snapshot;
    // The snapshot is assigned inside the lambda so that its contents can be checked after the
    // call has been shown not to fail.
    ASSERT_EQ(ErrorCodeOf([&] { snapshot = SaveRegion(c.top, c.left, c.bottom, c.right); }), 0);
    EXPECT_EQ(StringContents(snapshot), Header(c.rows, c.cols));
  }
  for (const auto& c : restores) {
    SCOPED_TRACE(testing::Message()
                 << "restore " << c.rows << "x" << c.cols << " at " << c.row << "," << c.col);
    const ScreenSnapshot snapshot = FromBytes(Header(c.rows, c.cols));
    EXPECT_EQ(ErrorCodeOf([&] { RestoreRegion(snapshot, c.row, c.col); }), 0);
  }
  EXPECT_EQ(TextMemory(), before);
}

TEST_F(ScreenSnapshotTest, RestoreThenSaveGivesTheSameString) {
  std::string bytes = Header(25, 80);
  for (int i = 0; i < kPageBytes; ++i)
    bytes += static_cast<char>((i * 7919) >> 3);
  const ScreenSnapshot whole = FromBytes(bytes);
  RestoreRegion(whole, 1, 1);
  EXPECT_EQ(StringContents(SaveRegion(1, 1, 25, 80)), bytes);

  // Two rows of three cells: "abcdef" is the upper row and "ABCDEF" the lower one. Restored at row
  // 10, column 40 they cover rows 10 to 11 and columns 40 to 42, the rectangle saved next.
  const ScreenSnapshot part = FromBytes(Header(2, 3) + "abcdefABCDEF");
  RestoreRegion(part, 10, 40);
  EXPECT_EQ(StringContents(SaveRegion(10, 40, 11, 42)), StringContents(part));
}

TEST_F(ScreenSnapshotTest, SavesOutsideThePageFailBeforeCopying) {
  // Rows 2 to 0 count as -1, which is refused, unlike the count of 0 that makes an empty
  // rectangle. All zeros is refused as well: it means one cell, at row 0 and column 0.
  const struct {
    float top, left, bottom, right;
  } cases[] = {
      {0, 1, 25, 80},
      {1, 0, 25, 80},
      {1, 1, 26, 80},
      {1, 1, 25, 81},
      {26, 1, 26, 80},
      {1, 81, 1, 81},
      {2, 1, 0, 80},
      {1, 2, 25, 0},
      {-5, 1, 1, 80},
      {1, 1, 300, 80},
      {1, 1, 25, -300},
      {0, 0, 0, 0},
      // Empty, but wider than a header can say.
      {1, 1, 0, 300},
  };
  FillTextMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.top << "," << c.left << " to " << c.bottom << "," << c.right);
    EXPECT_EQ(ErrorCodeOf([&] { SaveRegion(c.top, c.left, c.bottom, c.right); }),
              IllegalFunctionCall);
    // The 64 bytes are there after the very first refused save, so the copy routine is built even
    // when the rectangle is then rejected. No bytes for a snapshot may remain taken.
    EXPECT_EQ(session.strings->usedBytes, 64u) << "only the routine's image in string space";
  }
}

TEST_F(ScreenSnapshotTest, BadRestoresFailBeforeWriting) {
  const std::string full = Header(25, 80) + std::string(kPageBytes, 'x');
  // Some snapshots are malformed, with too few bytes for the header or for the cells it promises:
  // full cut to 4001 bytes is one short. The others are well formed but do not fit at the given
  // position. The 2x2 block at 25,80 has its first cell on the page and the rest off it.
  const struct {
    const char* what;
    std::string snapshot;
    float row, col;
  } cases[] = {
      {"empty", "", 1, 1},
      {"one byte", std::string(1, '\x01'), 1, 1},
      {"shorter than its header", full.substr(0, 4001), 1, 1},
      {"header only of a 1x1", Header(1, 1), 1, 1},
      {"a row too low", full, 2, 1},
      {"a column too far right", full, 1, 2},
      {"row 0", Header(1, 1) + "ab", 0, 1},
      {"column 0", Header(1, 1) + "ab", 1, 0},
      {"a row below the page", Header(1, 80) + std::string(160, 'x'), 26, 1},
      {"a cell right of the page", Header(1, 1) + "ab", 1, 81},
      {"past the corner", Header(2, 2) + "abcdefgh", 25, 80},
  };
  FillTextMemory();
  const std::string before = TextMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenSnapshot snapshot = FromBytes(c.snapshot);
    EXPECT_EQ(ErrorCodeOf([&] { RestoreRegion(snapshot, c.row, c.col); }), IllegalFunctionCall);
    // Compared after each case, so a restore that wrote some cells before failing would be caught.
    EXPECT_EQ(TextMemory(), before);
  }
}

TEST_F(ScreenSnapshotTest, RoutineIsBuiltOnceARun) {
  // The counter is not reset by Start, so the test compares against its value at this point.
  const std::int32_t builds = copyRoutineBuilds;
  EXPECT_EQ(StringLength(CopyRoutineImage), 0) << "a new run starts without it";
  const ScreenSnapshot snapshot = SaveRegion(1, 1, 25, 80);
  EXPECT_EQ(copyRoutineBuilds, builds + 1);
  const std::string image = StringContents(CopyRoutineImage);
  // The explicit length of 64 keeps the zero bytes at the end, which a plain literal would lose.
  EXPECT_EQ(image, std::string("\x55\x8B\xEC\x8B\x5E\x12\x8B\x0F\x8B\x5E\x0E\x8B\x37\x8B\x5E\x0C"
                               "\x8B\x07\x8B\x5E\x0A\x8E\x07\x8B\x5E\x08\x8B\x3F\x8B\x5E\x06\x8B"
                               "\x17\x1E\x8B\x5E\x10\x8E\x1F\x83\xF9\x01\x72\x0C\x8A\x1C\x26\x88"
                               "\x1D\x03\xF0\x03\xFA\x49\xEB\xEF\x1F\x5D\xCA\x0E\x00\x00\x00\x00",
                               64));
  // A restore and a save of another size must use the image already built, leaving both the
  // counter and the bytes unchanged.
  RestoreRegion(snapshot, 1, 1);
  SaveRegion(2, 2, 3, 3);
  EXPECT_EQ(copyRoutineBuilds, builds + 1);
  EXPECT_EQ(StringContents(CopyRoutineImage), image);

  Start();
  SaveRegion(1, 1, 1, 1);
  EXPECT_EQ(copyRoutineBuilds, builds + 2) << "the next run builds its own";
}

TEST_F(ScreenSnapshotTest, OutOfStringSpace) {
  FillTextMemory();
  // This save also builds the copy routine, so the failures below come from having no room for the
  // snapshot itself.
  const ScreenSnapshot kept = SaveRegion(1, 1, 25, 80);
  std::vector<ByteString> filler;
  FillStringSpace(filler);
  EXPECT_EQ(ErrorCodeOf([] { SaveRegion(1, 1, 25, 80); }), OutOfStringSpace);
  // Even a single cell needs a string of 4 bytes, and no byte is left.
  EXPECT_EQ(ErrorCodeOf([] { SaveRegion(1, 1, 1, 1); }), OutOfStringSpace);
  // A restore needs no new string.
  const std::string before = TextMemory();
  // The screen has not changed since kept was saved, so a correct restore writes back the same
  // bytes.
  RestoreRegion(kept, 1, 1);
  EXPECT_EQ(TextMemory(), before);

  // With no routine built yet, even a restore needs room for it.
  Start();
  // Allocated before the space is filled, since it would not fit later. Its two zero bytes
  // describe an empty rectangle, which is valid, so only the missing room for the routine can make
  // the restore fail.
  const ScreenSnapshot header = NewString(2);
  // These strings belong to the run before, so dropping them frees nothing in the new one; the
  // space has to be filled again.
  filler.clear();
  FillStringSpace(filler);
  EXPECT_EQ(ErrorCodeOf([&] { RestoreRegion(header, 1, 1); }), OutOfStringSpace);
}

}  // namespace
