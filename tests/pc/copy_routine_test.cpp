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

constexpr std::uint16_t kCodeSegment = 0x0800;
constexpr std::uint16_t kDataSegment = 0x1000;  // also the stack segment
constexpr std::uint16_t kStackTop = 0xFF00;
constexpr std::uint16_t kVariables = 0x0200;  // seven words, in argument order
constexpr std::uint16_t kCallerBp = 0x7E57;
constexpr std::uint16_t kReturnSegment = 0x0900;
constexpr std::uint16_t kReturnOffset = 0x0040;
// Bytes the call uses below the caller's SP: 14 of arguments, the far return address, BP, DS.
constexpr std::uint16_t kStackScratch = 14 + 4 + 2 + 2;

struct CopyCase {
  const char* name{};
  std::uint16_t count{};
  std::uint16_t sourceSegment{}, sourceOffset{}, sourceStep{};
  std::uint16_t destinationSegment{}, destinationOffset{}, destinationStep{};
};

void ReferenceCopy(Memory& memory, const CopyCase& c) {
  std::uint16_t source = c.sourceOffset;
  std::uint16_t destination = c.destinationOffset;
  for (std::uint32_t i = 0; i < c.count; ++i) {
    WriteByte(memory, c.destinationSegment, destination, ReadByte(memory, c.sourceSegment, source));
    source = static_cast<std::uint16_t>(source + c.sourceStep);
    destination = static_cast<std::uint16_t>(destination + c.destinationStep);
  }
}

// A different byte at nearly every linear address, so a copy from the wrong place shows.
void FillPattern(Memory& memory) {
  for (std::uint32_t linear = 0; linear < kMemoryBytes; ++linear) {
    memory.bytes[linear] = static_cast<std::uint8_t>((linear * 2654435761u) >> 24);
  }
}

bool InStackScratch(std::uint32_t linear) {
  const std::uint32_t top = LinearAddress(kDataSegment, kStackTop);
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
      {"destination inside the data segment", 16, 0x5000, 0x0000, 1, kDataSegment, 0x0400, 1},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory;
    FillPattern(memory);
    const std::uint16_t values[7] = {c.count,          c.sourceSegment,      c.sourceOffset,
                                     c.sourceStep,     c.destinationSegment, c.destinationOffset,
                                     c.destinationStep};
    std::uint16_t arguments[7] = {};
    for (std::uint16_t i = 0; i < 7; ++i) {
      arguments[i] = static_cast<std::uint16_t>(kVariables + 2 * i);
      WriteWord(memory, kDataSegment, arguments[i], values[i]);
    }
    for (std::uint16_t i = 0; i < kCopyRoutine.size(); ++i) {
      WriteByte(memory, kCodeSegment, i, kCopyRoutine[i]);
    }
    Memory expected;
    std::memcpy(expected.bytes.get(), memory.bytes.get(), kMemoryBytes);
    ReferenceCopy(expected, c);

    Registers regs;
    regs.ds = kDataSegment;
    regs.ss = kDataSegment;
    regs.sp = kStackTop;
    regs.bp = kCallerBp;
    regs.cs = kReturnSegment;
    regs.ip = kReturnOffset;
    const FarCallResult result = CallFar(memory, regs, kCodeSegment, 0, arguments, 1'000'000);

    ASSERT_EQ(result.stop, CpuStop::Returned) << "at " << std::hex << result.cs << ":" << result.ip;
    EXPECT_EQ(regs.cs, kReturnSegment);
    EXPECT_EQ(regs.ip, kReturnOffset);
    EXPECT_EQ(regs.sp, kStackTop);  // RETF 14 removed the arguments
    EXPECT_EQ(regs.bp, kCallerBp);
    EXPECT_EQ(regs.ds, kDataSegment);
    EXPECT_EQ(regs.ss, kDataSegment);
    for (std::uint16_t i = 0; i < 7; ++i) {
      EXPECT_EQ(ReadWord(memory, kDataSegment, arguments[i]), values[i]) << "variable " << i;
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
