/*
 * Maps the register numbers found in instructions to the fields of Registers. Word and segment
 * lookups go through templates that return references, so one switch serves both reading and
 * writing. Byte registers have no storage of their own: they are views of half a word register,
 * and writing one changes the word that holds it.
 */
#include "platform/pc/cpu/registers.h"

namespace pc {
namespace {

// Shared by the const and non-const accessors; R is Registers or const Registers.
template <typename R>
auto& WordRegisterOf(R& regs, std::uint8_t index) {
  // The encoding order differs from the field order in Registers: 3 is BX, not DX. After masking,
  // the default case can only be 7.
  switch (index & 7) {
    case 0:
      return regs.ax;
    case 1:
      return regs.cx;
    case 2:
      return regs.dx;
    case 3:
      return regs.bx;
    case 4:
      return regs.sp;
    case 5:
      return regs.bp;
    case 6:
      return regs.si;
    default:
      return regs.di;
  }
}

template <typename R>
auto& SegmentOf(R& regs, SegmentRegister segment) {
  switch (segment) {
    case SegmentRegister::Es:
      return regs.es;
    case SegmentRegister::Cs:
      return regs.cs;
    case SegmentRegister::Ss:
      return regs.ss;
    case SegmentRegister::Ds:
      break;
  }
  // DS is returned after the switch so that every path yields a reference.
  return regs.ds;
}

}  // namespace

// The reference points into regs, so assigning through it changes the register, and it must not
// outlive regs.
std::uint16_t& WordRegister(Registers& regs, std::uint8_t index) {
  return WordRegisterOf(regs, index);
}
std::uint16_t WordRegister(const Registers& regs, std::uint8_t index) {
  return WordRegisterOf(regs, index);
}

std::uint8_t ByteRegister(const Registers& regs, std::uint8_t index) {
  // Encodings 0-3 are the low bytes of AX CX DX BX, 4-7 their high bytes.
  const std::uint16_t word = WordRegisterOf(regs, static_cast<std::uint8_t>(index & 3));
  // Index 7 selects BX through its low two bits and the high half through bit 2, giving BH.
  return static_cast<std::uint8_t>((index & 4) != 0 ? word >> 8 : word & 0xFF);
}

void SetByteRegister(Registers& regs, std::uint8_t index, std::uint8_t value) {
  std::uint16_t& word = WordRegisterOf(regs, static_cast<std::uint8_t>(index & 3));
  if ((index & 4) != 0) {
    // The other half is kept: writing 0xAB to index 4 with AX 0x1234 leaves 0xAB34.
    word = static_cast<std::uint16_t>((word & 0x00FF) | (value << 8));
  } else {
    word = static_cast<std::uint16_t>((word & 0xFF00) | value);
  }
}

std::uint16_t ReadRegister(const Registers& regs, Width width, std::uint8_t index) {
  // A byte is zero-extended, so the high half of the returned value is 0.
  return width == Width::Byte ? ByteRegister(regs, index) : WordRegister(regs, index);
}

void WriteRegister(Registers& regs, Width width, std::uint8_t index, std::uint16_t value) {
  if (width == Width::Byte) {
    SetByteRegister(regs, index, static_cast<std::uint8_t>(value & 0xFF));
  } else {
    WordRegister(regs, index) = value;
  }
}

std::uint16_t& Segment(Registers& regs, SegmentRegister segment) {
  return SegmentOf(regs, segment);
}
std::uint16_t Segment(const Registers& regs, SegmentRegister segment) {
  return SegmentOf(regs, segment);
}

}  // namespace pc
