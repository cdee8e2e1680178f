// The strided copy routine the program keeps in its data, for the tests that run it: its
// machine code, a call of it with its seven values, the same copy as a plain byte loop, and
// the call laid out in memory.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/memory.h"

namespace pc {

// push bp; mov bp,sp; load CX SI AX ES DI DX through the seven variable addresses; push ds;
// load DS; then while CX >= 1 copy DS:[SI] to ES:[DI] via BL, SI += AX, DI += DX, CX -= 1;
// pop ds; pop bp; retf 14.
constexpr std::array<std::uint8_t, 64> kCopyRoutine = {
    0x55, 0x8B, 0xEC, 0x8B, 0x5E, 0x12, 0x8B, 0x0F, 0x8B, 0x5E, 0x0E, 0x8B, 0x37, 0x8B, 0x5E, 0x0C,
    0x8B, 0x07, 0x8B, 0x5E, 0x0A, 0x8E, 0x07, 0x8B, 0x5E, 0x08, 0x8B, 0x3F, 0x8B, 0x5E, 0x06, 0x8B,
    0x17, 0x1E, 0x8B, 0x5E, 0x10, 0x8E, 0x1F, 0x83, 0xF9, 0x01, 0x72, 0x0C, 0x8A, 0x1C, 0x26, 0x88,
    0x1D, 0x03, 0xF0, 0x03, 0xFA, 0x49, 0xEB, 0xEF, 0x1F, 0x5D, 0xCA, 0x0E, 0x00, 0x00, 0x00, 0x00,
};

// One call: count bytes from source, stepping by sourceStep, to destination, stepping by
// destinationStep, each offset wrapping within its segment.
struct CopyCase {
  const char* name{};
  std::uint16_t count{};
  std::uint16_t sourceSegment{}, sourceOffset{}, sourceStep{};
  std::uint16_t destinationSegment{}, destinationOffset{}, destinationStep{};
};

// The copy as a plain byte loop.
inline void ReferenceCopy(Memory& memory, const CopyCase& c) {
  std::uint16_t source = c.sourceOffset;
  std::uint16_t destination = c.destinationOffset;
  for (std::uint32_t i = 0; i < c.count; ++i) {
    WriteByte(memory, c.destinationSegment, destination, ReadByte(memory, c.sourceSegment, source));
    source = static_cast<std::uint16_t>(source + c.sourceStep);
    destination = static_cast<std::uint16_t>(destination + c.destinationStep);
  }
}

// Where the tests put the call: the routine at kCopyCodeSegment:0000, its seven values as
// variables of the data segment (also the stack's, SP at kCopyStackTop), and the far return
// address the core runs to.
inline constexpr std::uint16_t kCopyCodeSegment = 0x0800;
inline constexpr std::uint16_t kCopyDataSegment = 0x1000;
inline constexpr std::uint16_t kCopyVariables = 0x0200;  // seven words, in argument order
inline constexpr std::uint16_t kCopyStackTop = 0xFF00;
inline constexpr std::uint16_t kCopyReturnSegment = 0x0900;
inline constexpr std::uint16_t kCopyReturnOffset = 0x0040;

// The case's seven values, in argument order.
inline std::array<std::uint16_t, 7> CopyValues(const CopyCase& c) {
  return {c.count,          c.sourceSegment,      c.sourceOffset,
          c.sourceStep,     c.destinationSegment, c.destinationOffset,
          c.destinationStep};
}

// Writes the routine and the case's variables into memory; the variables' addresses, the
// routine's arguments.
inline std::array<std::uint16_t, 7> LoadCopyCall(Memory& memory, const CopyCase& c) {
  const std::array<std::uint16_t, 7> values = CopyValues(c);
  std::array<std::uint16_t, 7> arguments{};
  for (std::uint16_t i = 0; i < 7; ++i) {
    arguments[i] = static_cast<std::uint16_t>(kCopyVariables + 2 * i);
    WriteWord(memory, kCopyDataSegment, arguments[i], values[i]);
  }
  for (std::uint16_t i = 0; i < kCopyRoutine.size(); ++i) {
    WriteByte(memory, kCopyCodeSegment, i, kCopyRoutine[i]);
  }
  return arguments;
}

}  // namespace pc
