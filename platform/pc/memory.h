// Real-mode memory of the virtual PC: 1 MiB addressed by segment and offset.
#pragma once

#include <cstdint>
#include <memory>

namespace pc {

inline constexpr std::uint32_t kMemoryBytes = 1u << 20;
inline constexpr std::uint32_t kAddressMask = kMemoryBytes - 1;

// The linear address of segment:offset. Like an 8086, addresses wrap at 1 MiB.
constexpr std::uint32_t LinearAddress(std::uint16_t segment, std::uint16_t offset) {
  return ((static_cast<std::uint32_t>(segment) << 4) + offset) & kAddressMask;
}

struct Memory {
  std::unique_ptr<std::uint8_t[]> bytes = std::make_unique<std::uint8_t[]>(kMemoryBytes);
};

inline std::uint8_t ReadByte(const Memory& memory, std::uint32_t linear) {
  return memory.bytes[linear & kAddressMask];
}
inline void WriteByte(Memory& memory, std::uint32_t linear, std::uint8_t value) {
  memory.bytes[linear & kAddressMask] = value;
}
inline std::uint8_t ReadByte(const Memory& memory, std::uint16_t segment, std::uint16_t offset) {
  return memory.bytes[LinearAddress(segment, offset)];
}
inline void WriteByte(Memory& memory, std::uint16_t segment, std::uint16_t offset,
                      std::uint8_t value) {
  memory.bytes[LinearAddress(segment, offset)] = value;
}

// A word is two bytes, low byte first. Its second byte is at offset + 1 within the same
// segment, so a word at offset FFFFh wraps to offset 0, as on an 8086.
inline std::uint16_t ReadWord(const Memory& memory, std::uint16_t segment, std::uint16_t offset) {
  const auto low = ReadByte(memory, segment, offset);
  const auto high = ReadByte(memory, segment, static_cast<std::uint16_t>(offset + 1));
  return static_cast<std::uint16_t>(low | (high << 8));
}
inline void WriteWord(Memory& memory, std::uint16_t segment, std::uint16_t offset,
                      std::uint16_t value) {
  WriteByte(memory, segment, offset, static_cast<std::uint8_t>(value & 0xFF));
  WriteByte(memory, segment, static_cast<std::uint16_t>(offset + 1),
            static_cast<std::uint8_t>(value >> 8));
}

}  // namespace pc
