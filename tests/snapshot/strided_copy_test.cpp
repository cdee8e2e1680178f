// StridedCopy hands each of its seven values to the routine in its place: a copy with
// every value distinct, against a plain byte loop.
#include "snapshot/strided_copy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/pc/program_memory.h"
#include "snapshot/copy_routine.h"
#include "tests/pc/copy_routine_code.h"
#include "tests/platform/session_fixture.h"

namespace {

class StridedCopyTest : public testing_support::SessionTest {
 protected:
  void SetUp() override {
    Start();
    BuildCopyRoutine();
  }
};

TEST_F(StridedCopyTest, MatchesAPlainByteLoop) {
  const pc::CopyCase cases[] = {
      {"attributes of a text row gathered", 80, 0xB800, 0x00A1, 2, 0x5000, 0x0300, 1},
      {"scattered into every third byte", 40, 0x6000, 0x0010, 1, 0xB800, 0x0123, 3},
      {"both steps and wrapping offsets", 300, 0x7000, 0xFFA0, 5, 0x8000, 0xFF00, 7},
      {"nothing", 0, 0x7000, 0x0000, 1, 0x8000, 0x0000, 1},
  };
  for (const pc::CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Memory& memory = machine().memory;
    for (std::uint32_t linear = 0x50000; linear < 0xC0000; ++linear) {
      pc::WriteByte(memory, linear, static_cast<std::uint8_t>((linear * 2654435761u) >> 24));
    }
    pc::Memory expected;
    std::memcpy(expected.bytes.get(), memory.bytes.get(), pc::kMemoryBytes);
    pc::ReferenceCopy(expected, c);

    StridedCopy(c.count, c.sourceSegment, c.sourceOffset, c.sourceStep, c.destinationSegment,
                c.destinationOffset, c.destinationStep);

    // All but the data segment, where the call keeps its variables and its stack.
    std::uint32_t mismatches = 0;
    for (std::uint32_t linear = 0; linear < pc::kMemoryBytes; ++linear) {
      const bool dataSegment = linear >> 16 == pc::kProgramDataSegment >> 12;
      mismatches += !dataSegment && memory.bytes[linear] != expected.bytes[linear];
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
