/*
 * Checks which flags the ALU functions leave behind and how conditional jumps read them. The ALU
 * rows pass through one dispatcher, so two-operand and one-operand functions share a table and a
 * loop. The flags word goes in by reference, is rewritten by the call and is compared afterwards
 * in two parts: the arithmetic flags and the remaining bits. The condition rows feed a code and a
 * flags word to a predicate and compare its answer.
 */
#include "platform/pc/cpu/flags.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pc {
namespace {

constexpr std::uint16_t CF = kCarryFlag;
constexpr std::uint16_t PF = kParityFlag;
constexpr std::uint16_t AF = kAuxCarryFlag;
constexpr std::uint16_t ZF = kZeroFlag;
constexpr std::uint16_t SF = kSignFlag;
constexpr std::uint16_t OF = kOverflowFlag;

// The ALU entry points under test, including the one-operand ones.
enum class Op { Add, Adc, Sub, Sbb, Cmp, And, Or, Xor, Inc, Dec, Neg };

// Gives the two-operand and one-operand functions a single signature, so that one loop can run
// them all. flags is both input and output. Increment, Decrement and Negate take no second
// operand, so b is dropped for them and their rows hold 0 there.
std::uint16_t Apply(Op op, Width width, std::uint16_t a, std::uint16_t b, std::uint16_t& flags) {
  switch (op) {
    case Op::Add:
      return Alu(AluOp::Add, width, a, b, flags);
    case Op::Adc:
      return Alu(AluOp::Adc, width, a, b, flags);
    case Op::Sub:
      return Alu(AluOp::Sub, width, a, b, flags);
    case Op::Sbb:
      return Alu(AluOp::Sbb, width, a, b, flags);
    case Op::Cmp:
      return Alu(AluOp::Cmp, width, a, b, flags);
    case Op::And:
      return Alu(AluOp::And, width, a, b, flags);
    case Op::Or:
      return Alu(AluOp::Or, width, a, b, flags);
    case Op::Xor:
      return Alu(AluOp::Xor, width, a, b, flags);
    case Op::Inc:
      return Increment(width, a, flags);
    case Op::Dec:
      return Decrement(width, a, flags);
    case Op::Neg:
      return Negate(width, a, flags);
  }
  // Reached only by a value that names no enumerator, since each one has a case that returns.
  return 0;
}

struct AluCase {
  const char* name{};
  Op op{};
  Width width{};
  // Byte rows may hold more than eight bits here: 1234h + 5601h as a byte addition counts only 34h
  // + 01h and gives 35h.
  std::uint16_t a{}, b{};
  std::uint16_t flagsIn{};  // arithmetic flags before: CF is the carry/borrow in, others are noise
  std::uint16_t result{};
  // Compared for equality after masking with checked, so a flag outside that mask must be left out
  // here or the row cannot pass.
  std::uint16_t flagsOut{};                 // expected arithmetic flags
  std::uint16_t checked{kArithmeticFlags};  // AF is undefined after the logic operations
};

constexpr auto B = Width::Byte;
constexpr auto W = Width::Word;
// For the And, Or and Xor rows: whatever they leave in AF is masked away before the comparison,
// while CF and OF stay checked.
constexpr std::uint16_t kLogicChecked = kArithmeticFlags & ~AF;

TEST(Alu, FlagEdgeCases) {
  // Two rows worked through: 10h - 09h gives 07h; the low digit 0 is smaller than 9, so AF is set,
  // and 07h has three one bits, so PF stays clear. 00h - FFh with a borrow in takes away 100h in
  // all, so the byte is 00h again, with CF and AF set.
  const AluCase cases[] = {
      {"add byte carry out to zero", Op::Add, B, 0xFF, 0x01, 0, 0x00, CF | PF | AF | ZF},
      {"add byte signed overflow", Op::Add, B, 0x7F, 0x01, 0, 0x80, AF | SF | OF},
      {"add byte carry and overflow", Op::Add, B, 0x80, 0x80, 0, 0x00, CF | PF | ZF | OF},
      {"add byte ignores high operand bits", Op::Add, B, 0x1234, 0x5601, 0, 0x35, PF},
      {"add word carry out", Op::Add, W, 0xFFFF, 0x0001, 0, 0x0000, CF | PF | AF | ZF},
      {"add word overflow, parity of low byte", Op::Add, W, 0x7FFF, 0x0001, 0, 0x8000,
       PF | AF | SF | OF},
      {"add word carry from low byte is not CF", Op::Add, W, 0x00FF, 0x0001, 0, 0x0100, PF | AF},
      {"add clears stale flags", Op::Add, W, 0x0001, 0x0002, CF | ZF | SF | OF | AF, 0x0003, PF},
      {"adc byte carry in wraps", Op::Adc, B, 0xFF, 0x00, CF, 0x00, CF | PF | AF | ZF},
      {"adc word carry in overflows", Op::Adc, W, 0x7FFF, 0x0000, CF, 0x8000, PF | AF | SF | OF},
      {"adc without carry in", Op::Adc, W, 0x1000, 0x2000, 0, 0x3000, PF},
      {"sub byte borrow", Op::Sub, B, 0x00, 0x01, 0, 0xFF, CF | PF | AF | SF},
      {"sub byte signed overflow", Op::Sub, B, 0x80, 0x01, 0, 0x7F, AF | OF},
      // AF is the borrow out of bit 3: neither bit 3 of the result nor the borrow into it.
      {"sub byte half borrow, bit 3 of the result clear", Op::Sub, B, 0x10, 0x09, 0, 0x07, AF},
      {"sub byte no half borrow, bit 3 of the result set", Op::Sub, B, 0x18, 0x10, 0, 0x08, 0},
      {"sub byte half borrow, none into bit 3", Op::Sub, B, 0x10, 0x08, 0, 0x08, AF},
      {"sub byte a borrow into bit 3, none out of it", Op::Sub, B, 0x0C, 0x06, 0, 0x06, PF},
      {"sub word signed overflow", Op::Sub, W, 0x8000, 0x0001, 0, 0x7FFF, PF | AF | OF},
      {"sub word negative minus positive overflow", Op::Sub, W, 0x8000, 0x7FFF, 0, 0x0001, AF | OF},
      {"sub ignores carry in", Op::Sub, W, 0x0005, 0x0003, CF, 0x0002, 0},
      {"sbb borrow in past zero", Op::Sbb, B, 0x00, 0xFF, CF, 0x00, CF | PF | AF | ZF},
      {"sbb word borrow in", Op::Sbb, W, 0x0005, 0x0005, CF, 0xFFFF, CF | PF | AF | SF},
      {"sbb without borrow in", Op::Sbb, W, 0x0005, 0x0005, 0, 0x0000, PF | ZF},
      {"cmp below", Op::Cmp, B, 0x10, 0x20, 0, 0xF0, CF | PF | SF},
      {"cmp equal", Op::Cmp, W, 0x1234, 0x1234, CF, 0x0000, PF | ZF},
      {"cmp 1 against count 8000h", Op::Cmp, W, 0x8000, 0x0001, 0, 0x7FFF, PF | AF | OF},
      {"and clears CF and OF", Op::And, B, 0xF0, 0x0F, CF | OF, 0x00, PF | ZF, kLogicChecked},
      {"or word sign, odd low byte", Op::Or, W, 0x8000, 0x0001, CF, 0x8001, SF, kLogicChecked},
      {"xor byte even parity", Op::Xor, B, 0x55, 0xAA, OF, 0xFF, PF | SF, kLogicChecked},
      {"inc keeps CF set", Op::Inc, B, 0xFF, 0, CF, 0x00, CF | PF | AF | ZF},
      {"inc overflow keeps CF clear", Op::Inc, B, 0x7F, 0, 0, 0x80, AF | SF | OF},
      {"inc word", Op::Inc, W, 0x00FF, 0, CF | ZF, 0x0100, CF | PF | AF},
      {"dec past zero sets no CF", Op::Dec, W, 0x0000, 0, 0, 0xFFFF, PF | AF | SF},
      {"dec overflow keeps CF set", Op::Dec, W, 0x8000, 0, CF, 0x7FFF, CF | PF | AF | OF},
      {"dec to zero", Op::Dec, B, 0x01, 0, 0, 0x00, PF | ZF},
      {"neg smallest byte overflows", Op::Neg, B, 0x80, 0, 0, 0x80, CF | SF | OF},
      {"neg zero clears CF", Op::Neg, B, 0x00, 0, CF, 0x00, PF | ZF},
      {"neg word", Op::Neg, W, 0x0001, 0, 0, 0xFFFF, CF | PF | AF | SF},
  };
  // Bits outside the six arithmetic flags (bit 1, IF, DF, TF) must come through untouched.
  constexpr std::uint16_t kOtherBits = 0x0002 | kInterruptFlag | kDirectionFlag | kTrapFlag;
  for (const AluCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint16_t flags = kOtherBits | c.flagsIn;
    // This call has to come first, because it rewrites flags for the two comparisons below. For
    // Cmp the value returned is the difference, as in 10h - 20h giving F0h.
    EXPECT_EQ(Apply(c.op, c.width, c.a, c.b, flags), c.result);
    EXPECT_EQ(flags & c.checked, c.flagsOut);
    EXPECT_EQ(flags & ~kArithmeticFlags, kOtherBits);
  }
}

struct ConditionCase {
  std::uint8_t condition{};
  std::uint16_t flags{};
  bool holds{};
};

TEST(ConditionHolds, EveryConditionalJump) {
  // Codes come in pairs, the odd one negating the even one. The signed conditions compare SF with
  // OF: for Ch, either flag alone holds, while both together are equal and do not. Eh also holds
  // on ZF, so the row with ZF, SF and OF is true through ZF alone.
  const ConditionCase cases[] = {
      {0x0, OF, true},
      {0x0, 0, false},  // JO
      {0x1, OF, false},
      {0x1, 0, true},  // JNO
      {0x2, CF, true},
      {0x2, ZF, false},  // JB
      {0x3, CF, false},
      {0x3, ZF, true},  // JAE
      {0x4, ZF, true},
      {0x4, CF, false},  // JE
      {0x5, ZF, false},
      {0x5, CF, true},  // JNE
      {0x6, CF, true},
      {0x6, ZF, true},
      {0x6, SF, false},  // JBE
      {0x7, 0, true},
      {0x7, CF, false},
      {0x7, ZF, false},  // JA
      {0x8, SF, true},
      {0x8, OF, false},  // JS
      {0x9, SF, false},
      {0x9, 0, true},  // JNS
      {0xA, PF, true},
      {0xA, 0, false},  // JP
      {0xB, PF, false},
      {0xB, 0, true},  // JNP
      {0xC, SF, true},
      {0xC, OF, true},
      {0xC, SF | OF, false},
      {0xC, CF, false},  // JL
      {0xD, SF, false},
      {0xD, OF, false},
      {0xD, SF | OF, true},
      {0xD, 0, true},  // JGE
      {0xE, ZF, true},
      {0xE, SF, true},
      {0xE, SF | OF, false},  // JLE
      {0xE, ZF | SF | OF, true},
      {0xE, CF, false},
      {0xF, 0, true},
      {0xF, ZF, false},
      {0xF, OF, false},
      {0xF, SF | OF, true},  // JG
  };
  for (const ConditionCase& c : cases) {
    // Bit 1 is set in every word passed. The int conversion makes the code print as a number,
    // where a std::uint8_t would print as a character.
    EXPECT_EQ(ConditionHolds(c.condition, static_cast<std::uint16_t>(0x0002 | c.flags)), c.holds)
        << "condition " << int{c.condition} << " flags 0x" << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace pc
