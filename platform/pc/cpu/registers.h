// The register file of the 8086 core and access to its registers by their instruction encoding.
#pragma once

#include <cstdint>

namespace pc {

struct Registers {
  std::uint16_t ax{}, bx{}, cx{}, dx{}, si{}, di{}, bp{}, sp{}, cs{}, ds{}, es{}, ss{}, ip{},
      flags{0x0002};
};

// Operand width of an instruction: the w bit of most opcodes.
enum class Width : std::uint8_t { Byte, Word };

// Segment registers numbered as the sreg field of 8Ch/8Eh and the segment prefixes encode them.
enum class SegmentRegister : std::uint8_t { Es = 0, Cs = 1, Ss = 2, Ds = 3 };

// Word registers by their 3-bit encoding: AX CX DX BX SP BP SI DI. Only the low three bits of
// index are used.
std::uint16_t& WordRegister(Registers& regs, std::uint8_t index);
std::uint16_t WordRegister(const Registers& regs, std::uint8_t index);

// Byte registers by their 3-bit encoding: AL CL DL BL AH CH DH BH.
std::uint8_t ByteRegister(const Registers& regs, std::uint8_t index);
void SetByteRegister(Registers& regs, std::uint8_t index, std::uint8_t value);

// A register of either width; byte values are the low eight bits of value.
std::uint16_t ReadRegister(const Registers& regs, Width width, std::uint8_t index);
void WriteRegister(Registers& regs, Width width, std::uint8_t index, std::uint16_t value);

std::uint16_t& Segment(Registers& regs, SegmentRegister segment);
std::uint16_t Segment(const Registers& regs, SegmentRegister segment);

}  // namespace pc
