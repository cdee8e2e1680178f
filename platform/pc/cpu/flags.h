// The flags register and the arithmetic-logic unit that sets it.
#pragma once

#include <cstdint>

#include "platform/pc/cpu/registers.h"

namespace pc {

inline constexpr std::uint16_t kCarryFlag = 1u << 0;
inline constexpr std::uint16_t kParityFlag = 1u << 2;
inline constexpr std::uint16_t kAuxCarryFlag = 1u << 4;
inline constexpr std::uint16_t kZeroFlag = 1u << 6;
inline constexpr std::uint16_t kSignFlag = 1u << 7;
inline constexpr std::uint16_t kTrapFlag = 1u << 8;
inline constexpr std::uint16_t kInterruptFlag = 1u << 9;
inline constexpr std::uint16_t kDirectionFlag = 1u << 10;
inline constexpr std::uint16_t kOverflowFlag = 1u << 11;

// The six flags the ALU writes.
inline constexpr std::uint16_t kArithmeticFlags =
    kCarryFlag | kParityFlag | kAuxCarryFlag | kZeroFlag | kSignFlag | kOverflowFlag;

// The eight two-operand ALU operations, numbered as the opcode bits 5-3 and the reg field of
// the 80h-83h groups encode them.
enum class AluOp : std::uint8_t { Add, Or, Adc, Sbb, And, Sub, Xor, Cmp };

// Applies op to a and b (only their low eight bits for Width::Byte), sets CF PF AF ZF SF OF in
// flags and returns the result. Cmp returns the difference without the caller storing it. The
// logic operations clear CF, OF and AF. Other bits of flags are unchanged.
std::uint16_t Alu(AluOp op, Width width, std::uint16_t a, std::uint16_t b, std::uint16_t& flags);

// False for Cmp, whose result only sets the flags.
bool AluStoresResult(AluOp op);

// INC and DEC: like adding or subtracting 1, but CF keeps its value.
std::uint16_t Increment(Width width, std::uint16_t value, std::uint16_t& flags);
std::uint16_t Decrement(Width width, std::uint16_t value, std::uint16_t& flags);

// NEG: 0 - value, so CF is set unless value is 0.
std::uint16_t Negate(Width width, std::uint16_t value, std::uint16_t& flags);

// The condition of a conditional jump 70h-7Fh (condition = opcode & 0Fh) under flags.
bool ConditionHolds(std::uint8_t condition, std::uint16_t flags);

}  // namespace pc
