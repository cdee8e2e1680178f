// Where the program lives in the virtual PC's memory: a code segment that only ever serves
// as the return address of far calls into machine code, and a 64 KiB data segment with the
// program's machine-visible variables, its string space and the stack those calls use
// (SS = DS). Both lie in conventional memory clear of the interrupt table, the BIOS data
// area, the display buffers at A000h-BFFFh and the BIOS at F000h.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kProgramCodeSegment = 0x0800;  // linear 08000h
inline constexpr std::uint16_t kProgramReturnOffset = 0x0100;

inline constexpr std::uint16_t kProgramDataSegment = 0x1000;  // linear 10000h-1FFFFh

// Offsets within the data segment. Offset 0 is never a variable or string data, so a near
// address of 0 can stand for "none".
inline constexpr std::uint16_t kVariableAreaStart = 0x0100;  // 16-bit variables, 2 bytes each
inline constexpr std::uint16_t kVariableAreaEnd = 0x0300;
inline constexpr std::uint16_t kStringSpaceStart = 0x0300;
inline constexpr std::uint16_t kStringSpaceEnd = 0xF000;  // exclusive
inline constexpr std::uint16_t kStackBottom = 0xF000;
inline constexpr std::uint16_t kStackTop = 0xFFFE;  // SP before a far call

inline constexpr std::uint32_t kStringSpaceBytes = kStringSpaceEnd - kStringSpaceStart;

}  // namespace pc
