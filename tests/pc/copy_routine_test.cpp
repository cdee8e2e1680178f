// The strided byte-copy routine the program calls, run on the core against a plain byte loop.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/pc/cpu/far_call.h"
#include "platform/pc/memory.h"
#include "tests/pc/copy_routine_code.h"

namespace pc {
namespace {

constexpr std::uint16_t kCallerBp = 0x7E57;
// Bytes the call uses below the caller's SP: 14 of arguments, the far return address, BP, DS.
constexpr std::uint16_t kStackScratch = 14 + 4 + 2 + 2;

// A different byte at nearly every linear address, so a copy from the wrong place shows.
void FillPattern(Memory& memory) {
  for (std::uint32_t linear = 0; linear < kMemoryBytes; ++linear) {
    memory.bytes[linear] = static_cast<std::uint8_t>((linear * 2654435761u) >> 24);
  }
}

bool InStackScratch(std::uint32_t linear) {
  const std::uint32_t top = LinearAddress(kCopyDataSegment, kCopyStackTop);
  return linear < top && linear >= top - kStackScratch;
}

TEST(CopyRoutine, MatchesReferenceCopy) {
  const CopyCase cases[] = {
      {"count 0 touches nothing", 0, 0x5000, 0x0010, 1, 0x7000, 0x0020, 1},
      {"160 bytes", 160, 0x5000, 0x1234, 1, 0x7000, 0x0100, 1},
      {"count 8000h", 0x8000, 0x5000, 0x0000, 1, 0x7000, 0x8000, 1},
      {"source offset wraps within its segment", 0x20, 0x5000, 0xFFF0, 1, 0x7000, 0x0100, 1},
      {"source step 2 gathers every second byte", 80, 0x5000, 0x0100, 2, 0x7000, 0x0100, 1},
      {"overlapping forward copy repeats the first byte", 0x40, 0x5000, 0x0100, 1, 0x5000, 0x0101,
       1},
      {"destination step 320 wraps within its segment", 250, 0x5000, 0x0000, 1, 0xA000, 0x0010,
       320},
      {"destination inside the data segment", 16, 0x5000, 0x0000, 1, kCopyDataSegment, 0x0400, 1},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory;
    FillPattern(memory);
    const std::array<std::uint16_t, 7> arguments = LoadCopyCall(memory, c);
    Memory expected;
    std::memcpy(expected.bytes.get(), memory.bytes.get(), kMemoryBytes);
    ReferenceCopy(expected, c);

    Registers regs;
    regs.ds = kCopyDataSegment;
    regs.ss = kCopyDataSegment;
    regs.sp = kCopyStackTop;
    regs.bp = kCallerBp;
    regs.cs = kCopyReturnSegment;
    regs.ip = kCopyReturnOffset;
    const FarCallResult result = CallFar(memory, regs, kCopyCodeSegment, 0, arguments, 1'000'000);

    ASSERT_EQ(result.stop, CpuStop::Returned) << "at " << std::hex << result.cs << ":" << result.ip;
    EXPECT_EQ(regs.cs, kCopyReturnSegment);
    EXPECT_EQ(regs.ip, kCopyReturnOffset);
    EXPECT_EQ(regs.sp, kCopyStackTop);  // RETF 14 removed the arguments
    EXPECT_EQ(regs.bp, kCallerBp);
    EXPECT_EQ(regs.ds, kCopyDataSegment);
    EXPECT_EQ(regs.ss, kCopyDataSegment);
    for (std::uint16_t i = 0; i < 7; ++i) {
      EXPECT_EQ(ReadWord(memory, kCopyDataSegment, arguments[i]), CopyValues(c)[i])
          << "variable " << i;
    }
    // Every byte of memory but the stack the call used below SP matches the reference.
    std::uint32_t mismatches = 0;
    std::uint32_t first = 0;
    for (std::uint32_t linear = 0; linear < kMemoryBytes; ++linear) {
      if (InStackScratch(linear) || memory.bytes[linear] == expected.bytes[linear]) continue;
      if (mismatches++ == 0) first = linear;
    }
    EXPECT_EQ(mismatches, 0u) << "first at linear 0x" << std::hex << first;
  }
}

}  // namespace
}  // namespace pc
