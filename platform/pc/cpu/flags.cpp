/*
 * Computes arithmetic and logic results together with the flags they produce, and evaluates jump
 * conditions from those flags. Operands are cut to the operand width and widened to 32 bits, so
 * carries and borrows stay visible above the result. The helpers build a fresh set of flag bits,
 * and Replace then merges only the permitted ones into the caller's flags.
 */
#include "platform/pc/cpu/flags.h"

#include <bit>

namespace pc {
namespace {

constexpr std::uint32_t MaskOf(Width width) {
  return width == Width::Byte ? 0xFFu : 0xFFFFu;
}
constexpr std::uint32_t SignBitOf(Width width) {
  return width == Width::Byte ? 0x80u : 0x8000u;
}

bool Has(std::uint16_t flags, std::uint16_t flag) {
  return (flags & flag) != 0;
}

std::uint16_t FlagIf(bool condition, std::uint16_t flag) {
  return condition ? flag : std::uint16_t{0};
}

// ZF, SF and PF of a result already reduced to width. PF looks at the low byte only.
std::uint16_t ResultFlags(Width width, std::uint32_t result) {
  // 0x03 has two bits set and gives PF, 0x01 has one and does not. The high byte of a word result
  // plays no part.
  const bool evenParity = (std::popcount(result & 0xFFu) % 2) == 0;
  return static_cast<std::uint16_t>(FlagIf(result == 0, kZeroFlag) |
                                    FlagIf((result & SignBitOf(width)) != 0, kSignFlag) |
                                    FlagIf(evenParity, kParityFlag));
}

// Bits outside which come from flags, so the trap, interrupt and direction flags survive an ALU
// operation.
std::uint16_t Replace(std::uint16_t flags, std::uint16_t which, std::uint16_t values) {
  return static_cast<std::uint16_t>((flags & ~which) | (values & which));
}

// a + b + carryIn with the flags of an addition.
std::uint32_t Add(Width width, std::uint32_t a, std::uint32_t b, std::uint32_t carryIn,
                  std::uint16_t& newFlags) {
  const std::uint32_t mask = MaskOf(width);
  // The 32-bit sum keeps the carry out: for bytes, 0xFF + 0x01 is 0x100, which exceeds the mask,
  // so CF is set and the result is 0.
  const std::uint32_t wide = a + b + carryIn;
  const std::uint32_t result = wide & mask;
  // a ^ b ^ result leaves the carry that entered each bit, so bit 4 shows a carry out of the low
  // nibble. Overflow means the result's sign differs from that of both operands: byte 0x7F + 0x01
  // = 0x80 sets OF but not CF.
  newFlags = static_cast<std::uint16_t>(
      ResultFlags(width, result) | FlagIf(wide > mask, kCarryFlag) |
      FlagIf(((a ^ b ^ result) & 0x10u) != 0, kAuxCarryFlag) |
      FlagIf(((a ^ result) & (b ^ result) & SignBitOf(width)) != 0, kOverflowFlag));
  return result;
}

// a - b - borrowIn with the flags of a subtraction.
std::uint32_t Subtract(Width width, std::uint32_t a, std::uint32_t b, std::uint32_t borrowIn,
                       std::uint16_t& newFlags) {
  const std::uint32_t mask = MaskOf(width);
  const std::uint32_t result = (a - b - borrowIn) & mask;
  // The borrow test also runs in 32 bits, so b = 0xFFFF with a borrow becomes 0x10000 rather than
  // wrapping to 0. Overflow needs operands of different sign and a result whose sign differs from
  // a: byte 0x80 - 0x01 = 0x7F sets OF.
  newFlags = static_cast<std::uint16_t>(
      ResultFlags(width, result) | FlagIf(b + borrowIn > a, kCarryFlag) |
      FlagIf(((a ^ b ^ result) & 0x10u) != 0, kAuxCarryFlag) |
      FlagIf(((a ^ b) & (a ^ result) & SignBitOf(width)) != 0, kOverflowFlag));
  return result;
}

}  // namespace

std::uint16_t Alu(AluOp op, Width width, std::uint16_t a, std::uint16_t b, std::uint16_t& flags) {
  const std::uint32_t mask = MaskOf(width);
  // Add and Subtract compare against the mask and against each other's operands, so stray high
  // bits must be gone before the call.
  const std::uint32_t x = a & mask;
  const std::uint32_t y = b & mask;
  const std::uint32_t carry = Has(flags, kCarryFlag) ? 1u : 0u;
  std::uint16_t newFlags = 0;
  std::uint32_t result = 0;
  switch (op) {
    case AluOp::Add:
      result = Add(width, x, y, 0, newFlags);
      break;
    case AluOp::Adc:
      result = Add(width, x, y, carry, newFlags);
      break;
    case AluOp::Sub:
    case AluOp::Cmp:
      result = Subtract(width, x, y, 0, newFlags);
      break;
    case AluOp::Sbb:
      result = Subtract(width, x, y, carry, newFlags);
      break;
    case AluOp::Or:
      result = x | y;
      // ResultFlags yields just ZF, SF and PF; the other arithmetic flags stay 0 in newFlags and
      // are cleared by Replace below.
      newFlags = ResultFlags(width, result);
      break;
    case AluOp::And:
      result = x & y;
      newFlags = ResultFlags(width, result);
      break;
    case AluOp::Xor:
      result = x ^ y;
      newFlags = ResultFlags(width, result);
      break;
  }
  flags = Replace(flags, kArithmeticFlags, newFlags);
  return static_cast<std::uint16_t>(result);
}

bool AluStoresResult(AluOp op) {
  return op != AluOp::Cmp;
}

std::uint16_t Increment(Width width, std::uint16_t value, std::uint16_t& flags) {
  std::uint16_t newFlags = 0;
  const std::uint32_t result = Add(width, value & MaskOf(width), 1, 0, newFlags);
  // With CF left out of the replaced bits, incrementing byte 0xFF gives 0 and sets ZF while CF
  // stays as it was.
  flags = Replace(flags, kArithmeticFlags & ~kCarryFlag, newFlags);
  return static_cast<std::uint16_t>(result);
}

std::uint16_t Decrement(Width width, std::uint16_t value, std::uint16_t& flags) {
  std::uint16_t newFlags = 0;
  const std::uint32_t result = Subtract(width, value & MaskOf(width), 1, 0, newFlags);
  flags = Replace(flags, kArithmeticFlags & ~kCarryFlag, newFlags);
  return static_cast<std::uint16_t>(result);
}

std::uint16_t Negate(Width width, std::uint16_t value, std::uint16_t& flags) {
  // Byte 0x80 negates to itself, with both CF and OF set.
  return Alu(AluOp::Sub, width, 0, value, flags);
}

bool ConditionHolds(std::uint8_t condition, std::uint16_t flags) {
  const bool carry = Has(flags, kCarryFlag);
  const bool zero = Has(flags, kZeroFlag);
  // Overflow inverts the meaning of the sign: comparing byte 0x80 (-128) with 0x01 leaves 0x7F, SF
  // clear and OF set, which still reads as less.
  const bool less = Has(flags, kSignFlag) != Has(flags, kOverflowFlag);
  bool holds = false;
  // Even conditions test a flag combination, odd ones its negation.
  switch ((condition & 0x0F) >> 1) {
    case 0:
      holds = Has(flags, kOverflowFlag);
      break;
    case 1:
      holds = carry;
      break;
    case 2:
      holds = zero;
      break;
    case 3:
      holds = carry || zero;
      break;
    case 4:
      holds = Has(flags, kSignFlag);
      break;
    case 5:
      holds = Has(flags, kParityFlag);
      break;
    case 6:
      holds = less;
      break;
    default:
      holds = less || zero;
      break;
  }
  // Conditions 4 and 5 both select case 2: 4 holds when ZF is set, 5 when it is clear.
  return (condition & 1) != 0 ? !holds : holds;
}

}  // namespace pc
