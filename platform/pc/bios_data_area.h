// The BIOS data area (segment 0040h, linear 400h) and the other fixed locations the
// virtual PC's BIOS keeps, each with a name and an accessor.
#pragma once

#include <cstdint>

#include "platform/pc/memory.h"

namespace pc::bda {

inline constexpr std::uint16_t kSegment = 0x0040;

// Offsets within segment 0040h (linear 0400h + offset).
inline constexpr std::uint16_t kEquipmentWord = 0x10;        // word
inline constexpr std::uint16_t kKeyboardBufferHead = 0x1A;   // word, offset in 0040h
inline constexpr std::uint16_t kKeyboardBufferTail = 0x1C;   // word
inline constexpr std::uint16_t kKeyboardBufferStart = 0x1E;  // 16 words
inline constexpr std::uint16_t kKeyboardBufferEnd = 0x3E;
inline constexpr std::uint16_t kVideoMode = 0x49;        // byte
inline constexpr std::uint16_t kScreenColumns = 0x4A;    // word
inline constexpr std::uint16_t kPageSize = 0x4C;         // word, bytes
inline constexpr std::uint16_t kPageOffset = 0x4E;       // word
inline constexpr std::uint16_t kCursorPositions = 0x50;  // 8 words: column, row per page
inline constexpr std::uint16_t kCursorShape = 0x60;      // word: end line, start line
inline constexpr std::uint16_t kActivePage = 0x62;       // byte
inline constexpr std::uint16_t kCrtcPort = 0x63;         // word
inline constexpr std::uint16_t kTimerTicks = 0x6C;       // dword, ticks since midnight
inline constexpr std::uint16_t kTimerOverflow = 0x70;    // byte, set at midnight
inline constexpr std::uint16_t kKeyboardBufferStartPtr = 0x80;
inline constexpr std::uint16_t kKeyboardBufferEndPtr = 0x82;
inline constexpr std::uint16_t kScreenRowsMinusOne = 0x84;  // byte
inline constexpr std::uint16_t kCharacterHeight = 0x85;     // word, scan lines
inline constexpr std::uint16_t kKeyboardFlags3 = 0x96;      // byte; bit 4: 101/102-key keyboard

inline constexpr std::uint8_t kEnhancedKeyboardBit = 0x10;

// The machine model byte at F000:FFFE.
inline constexpr std::uint16_t kModelSegment = 0xF000;
inline constexpr std::uint16_t kModelOffset = 0xFFFE;

// Ticks in a day: the BIOS wraps its counter to 0 when it reaches this value.
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

inline std::uint8_t Byte(const Memory& m, std::uint16_t offset) {
  return ReadByte(m, kSegment, offset);
}
inline void SetByte(Memory& m, std::uint16_t offset, std::uint8_t value) {
  WriteByte(m, kSegment, offset, value);
}
inline std::uint16_t Word(const Memory& m, std::uint16_t offset) {
  return ReadWord(m, kSegment, offset);
}
inline void SetWord(Memory& m, std::uint16_t offset, std::uint16_t value) {
  WriteWord(m, kSegment, offset, value);
}
inline std::uint32_t TimerTicks(const Memory& m) {
  return static_cast<std::uint32_t>(Word(m, kTimerTicks)) |
         (static_cast<std::uint32_t>(Word(m, kTimerTicks + 2)) << 16);
}
inline void SetTimerTicks(Memory& m, std::uint32_t ticks) {
  SetWord(m, kTimerTicks, static_cast<std::uint16_t>(ticks & 0xFFFF));
  SetWord(m, kTimerTicks + 2, static_cast<std::uint16_t>(ticks >> 16));
}

}  // namespace pc::bda
