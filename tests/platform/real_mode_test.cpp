// The current segment of byte reads, ReadBiosByte through it, and the data segment's
// variables.
#include "platform/real_mode.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/pc/program_memory.h"
#include "tests/platform/session_fixture.h"

namespace {

class RealModeTest : public testing_support::SessionTest {
 protected:
  void SetUp() override {
    Start();
    // The same offset holds a different byte in each of three segments, so the value read tells
    // which segment was used.
    pc::WriteByte(machine().memory, 0x0000, 0x0417, 0x5A);
    pc::WriteByte(machine().memory, 0xB800, 0x0417, 0xA5);
    pc::WriteByte(machine().memory, DataSegment(), 0x0417, 0x3C);
  }
};

TEST_F(RealModeTest, PeekReadsThroughTheCurrentSegment) {
  EXPECT_EQ(DataSegment(), pc::kProgramDataSegment);
  EXPECT_EQ(PeekByte(0x0417), 0x3C) << "a run starts in the data segment";
  SetSegment(0xB800);
  EXPECT_EQ(PeekByte(0x0417), 0xA5);
  EXPECT_EQ(PeekByte(0x0417), 0xA5) << "the setting stays";
}

TEST_F(RealModeTest, ReadBiosByteSelectsSegmentZero) {
  SetSegment(0xB800);
  EXPECT_EQ(ReadBiosByte(0x0417), 0x5A);
  // Reading a BIOS byte changes the current segment for later peeks; code that needs another
  // segment must select it again.
  EXPECT_EQ(PeekByte(0x0417), 0x5A) << "segment 0000h is still selected";
  // 0000:0410 and 0040:0010 are the same place, since 40h * 16 + 10h = 410h.
  EXPECT_EQ(ReadBiosByte(0x0410), pc::ReadByte(machine().memory, 0x0040, 0x0010));
}

TEST_F(RealModeTest, DataWordsHaveTheirOwnAddressesInTheVariableArea) {
  // Static, so each address is reserved once however often the test body runs.
  static const DataWord first = ReserveDataWord();
  static const DataWord second = ReserveDataWord();
  for (const DataWord& word : {first, second}) {
    EXPECT_GE(word.address, pc::kVariableAreaStart);
    EXPECT_LT(word.address, pc::kVariableAreaEnd);
  }
  // A word takes two bytes, so a smaller distance would make the variables overlap.
  EXPECT_GE(second.address, first.address + 2);
  SetDataWord(first, 0x1234);
  SetDataWord(second, 0xFFFE);
  // The low byte comes first, so 1234h is stored as 34h, 12h.
  EXPECT_EQ(pc::ReadByte(machine().memory, DataSegment(), first.address), 0x34);
  EXPECT_EQ(pc::ReadByte(machine().memory, DataSegment(), first.address + 1), 0x12);
  EXPECT_EQ(DataWordValue(first), 0x1234);
  EXPECT_EQ(DataWordValue(second), 0xFFFE);
}

}  // namespace
