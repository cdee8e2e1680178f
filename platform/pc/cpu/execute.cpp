// One instruction on the 8086 core: its segment prefixes, then its opcode, decoded by a table
// from opcode to instruction family (kDecode, built from rows of opcode ranges in opcode order)
// and executed by that family's case in one switch. The decode is data so that every opcode is
// found in the same place, and so that an opcode in no row is unknown by construction. A
// family's case reads the register, width, direction or condition from the opcode's low bits;
// the groups (80h-83h, F6h/F7h, FEh/FFh) read their operation from the ModRM reg field.
#include "platform/pc/cpu/execute.h"

#include <array>
#include <optional>

#include "platform/pc/cpu/flags.h"
#include "platform/pc/cpu/modrm.h"
#include "platform/pc/cpu/stack.h"

namespace pc {
namespace {

constexpr std::uint8_t kSpIndex = 4;

struct Cpu {
  Memory& memory;
  Registers& regs;
  std::optional<SegmentRegister> segmentOverride{};
};

// Instruction bytes come from CS:IP; IP wraps within the code segment.
std::uint8_t FetchByte(Cpu& cpu) {
  const std::uint8_t byte = ReadByte(cpu.memory, cpu.regs.cs, cpu.regs.ip);
  cpu.regs.ip = static_cast<std::uint16_t>(cpu.regs.ip + 1);
  return byte;
}

std::uint16_t FetchWord(Cpu& cpu) {
  const std::uint8_t low = FetchByte(cpu);
  const std::uint8_t high = FetchByte(cpu);
  return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint16_t FetchImmediate(Cpu& cpu, Width width) {
  return width == Width::Byte ? FetchByte(cpu) : FetchWord(cpu);
}

// An 8-bit immediate sign-extended to 16 bits, as in 83h and the short jumps.
std::uint16_t FetchSignExtendedByte(Cpu& cpu) {
  return static_cast<std::uint16_t>(static_cast<std::int8_t>(FetchByte(cpu)));
}

DecodedModRm FetchModRm(Cpu& cpu) {
  std::array<std::uint8_t, 3> window{};
  for (std::size_t i = 0; i < window.size(); ++i) {
    window[i] = ReadByte(cpu.memory, cpu.regs.cs, static_cast<std::uint16_t>(cpu.regs.ip + i));
  }
  const DecodedModRm decoded = DecodeModRm(window, cpu.regs, cpu.segmentOverride);
  cpu.regs.ip = static_cast<std::uint16_t>(cpu.regs.ip + decoded.length);
  return decoded;
}

Width WidthOf(std::uint8_t opcode) {
  return (opcode & 1) != 0 ? Width::Word : Width::Byte;
}

std::uint16_t ReadOperand(const Cpu& cpu, const DecodedModRm& operand, Width width) {
  if (operand.isRegister) return ReadRegister(cpu.regs, width, operand.fields.rm);
  const std::uint16_t segment = Segment(cpu.regs, operand.address.segment);
  return width == Width::Byte ? ReadByte(cpu.memory, segment, operand.address.offset)
                              : ReadWord(cpu.memory, segment, operand.address.offset);
}

void WriteOperand(Cpu& cpu, const DecodedModRm& operand, Width width, std::uint16_t value) {
  if (operand.isRegister) {
    WriteRegister(cpu.regs, width, operand.fields.rm, value);
    return;
  }
  const std::uint16_t segment = Segment(cpu.regs, operand.address.segment);
  if (width == Width::Byte) {
    WriteByte(cpu.memory, segment, operand.address.offset, static_cast<std::uint8_t>(value));
  } else {
    WriteWord(cpu.memory, segment, operand.address.offset, value);
  }
}

// The word after the one the operand addresses, within the same segment: the segment half of
// a far pointer.
std::uint16_t ReadFollowingWord(const Cpu& cpu, const DecodedModRm& operand) {
  return ReadWord(cpu.memory, Segment(cpu.regs, operand.address.segment),
                  static_cast<std::uint16_t>(operand.address.offset + 2));
}

void JumpRelative(Cpu& cpu, std::uint16_t displacement) {
  cpu.regs.ip = static_cast<std::uint16_t>(cpu.regs.ip + displacement);
}

// The 8086 pushes SP as it is after the decrement.
void PushWordRegister(Cpu& cpu, std::uint8_t index) {
  const std::uint16_t value = (index & 7) == kSpIndex ? static_cast<std::uint16_t>(cpu.regs.sp - 2)
                                                      : WordRegister(cpu.regs, index);
  Push(cpu.memory, cpu.regs, value);
}

void SetFlag(Registers& regs, std::uint16_t flag, bool on) {
  regs.flags = static_cast<std::uint16_t>(on ? regs.flags | flag : regs.flags & ~flag);
}

// 80h-83h: r/m op= immediate, the op in the reg field. 82h is the 8086's second encoding of 80h;
// 83h sign-extends its byte to a word.
void AluImmediateGroup(Cpu& cpu, std::uint8_t opcode) {
  const Width width = WidthOf(opcode);
  const DecodedModRm operand = FetchModRm(cpu);
  const std::uint16_t immediate =
      opcode == 0x83 ? FetchSignExtendedByte(cpu) : FetchImmediate(cpu, width);
  const auto op = static_cast<AluOp>(operand.fields.reg);
  const std::uint16_t result =
      Alu(op, width, ReadOperand(cpu, operand, width), immediate, cpu.regs.flags);
  if (AluStoresResult(op)) WriteOperand(cpu, operand, width, result);
}

// F6h/F7h: TEST, NOT, NEG. MUL, IMUL, DIV and IDIV are not implemented.
bool UnaryGroup(Cpu& cpu, std::uint8_t opcode) {
  const Width width = WidthOf(opcode);
  const DecodedModRm operand = FetchModRm(cpu);
  switch (operand.fields.reg) {
    case 0:
      Alu(AluOp::And, width, ReadOperand(cpu, operand, width), FetchImmediate(cpu, width),
          cpu.regs.flags);
      return true;
    case 2:
      WriteOperand(cpu, operand, width,
                   static_cast<std::uint16_t>(~ReadOperand(cpu, operand, width)));
      return true;
    case 3:
      WriteOperand(cpu, operand, width,
                   Negate(width, ReadOperand(cpu, operand, width), cpu.regs.flags));
      return true;
    default:
      return false;
  }
}

// FEh/FFh: INC and DEC for both widths; the word form adds indirect CALL and JMP, near and far,
// and PUSH.
bool IncDecGroup(Cpu& cpu, std::uint8_t opcode) {
  const Width width = WidthOf(opcode);
  const DecodedModRm operand = FetchModRm(cpu);
  const std::uint8_t extension = operand.fields.reg;
  if (extension == 0) {
    WriteOperand(cpu, operand, width,
                 Increment(width, ReadOperand(cpu, operand, width), cpu.regs.flags));
    return true;
  }
  if (extension == 1) {
    WriteOperand(cpu, operand, width,
                 Decrement(width, ReadOperand(cpu, operand, width), cpu.regs.flags));
    return true;
  }
  if (width == Width::Byte) return false;
  // A far pointer lives in memory; the register forms of the far transfers are undefined.
  if ((extension == 3 || extension == 5) && operand.isRegister) return false;
  switch (extension) {
    case 2: {
      const std::uint16_t target = ReadOperand(cpu, operand, width);
      Push(cpu.memory, cpu.regs, cpu.regs.ip);
      cpu.regs.ip = target;
      return true;
    }
    case 3: {
      const std::uint16_t offset = ReadOperand(cpu, operand, width);
      const std::uint16_t segment = ReadFollowingWord(cpu, operand);
      Push(cpu.memory, cpu.regs, cpu.regs.cs);
      Push(cpu.memory, cpu.regs, cpu.regs.ip);
      cpu.regs.cs = segment;
      cpu.regs.ip = offset;
      return true;
    }
    case 4:
      cpu.regs.ip = ReadOperand(cpu, operand, width);
      return true;
    case 5: {
      const std::uint16_t offset = ReadOperand(cpu, operand, width);
      cpu.regs.cs = ReadFollowingWord(cpu, operand);
      cpu.regs.ip = offset;
      return true;
    }
    case 6:
      if (operand.isRegister) {
        PushWordRegister(cpu, operand.fields.rm);
      } else {
        Push(cpu.memory, cpu.regs, ReadOperand(cpu, operand, width));
      }
      return true;
    default:
      return false;
  }
}

// LOOP, LOOPZ, LOOPNZ and JCXZ (E0h-E3h). None of them touches the flags.
void LoopFamily(Cpu& cpu, std::uint8_t opcode) {
  const std::uint16_t displacement = FetchSignExtendedByte(cpu);
  bool taken = false;
  if (opcode == 0xE3) {
    taken = cpu.regs.cx == 0;
  } else {
    cpu.regs.cx = static_cast<std::uint16_t>(cpu.regs.cx - 1);
    const bool zero = (cpu.regs.flags & kZeroFlag) != 0;
    taken = cpu.regs.cx != 0 && (opcode == 0xE2 || (opcode == 0xE1) == zero);
  }
  if (taken) JumpRelative(cpu, displacement);
}

// What an opcode is, before any of its operand bytes: the instruction family that executes it.
// The opcodes of one family differ only in their low bits (register, width, direction,
// condition), which the family's case reads from the opcode itself.
enum class Family : std::uint8_t {
  Unknown,  // not implemented by this core
  AluToRm,
  AluToRegister,
  AluToAccumulator,
  AluImmediateGroup,
  PushSegment,
  PopSegment,
  IncrementRegister,
  DecrementRegister,
  PushRegister,
  PopRegister,
  ExchangeAccumulator,
  MoveByteRegisterImmediate,
  MoveWordRegisterImmediate,
  JumpShortIf,
  TestRmRegister,
  TestAccumulatorImmediate,
  ExchangeRmRegister,
  MoveToRm,
  MoveToRegister,
  MoveFromSegment,
  MoveToSegment,
  MoveRmImmediate,
  MoveAccumulatorDirect,
  LoadEffectiveAddress,
  PopRm,
  Nop,
  ByteToWord,
  WordToDoubleWord,
  StoreFlagsFromAh,
  LoadFlagsIntoAh,
  CallNear,
  CallFarDirect,
  ReturnNear,
  ReturnFar,
  JumpShort,
  JumpNear,
  JumpFarDirect,
  Loop,
  ComplementCarry,
  ClearOrSetFlag,
  UnaryGroup,
  IncDecGroup,
};

// The opcode map, in opcode order. Each row gives the family of the opcodes first to last; its
// comment names the instructions and, on a family's first row, what the opcode's low bits
// select (bit 0 is the width wherever an instruction has both). Opcodes in no row are Unknown.
// The segment prefixes (26h 2Eh 36h 3Eh) never reach the decode: they are read before it.
struct DecodeRow {
  std::uint8_t first;
  std::uint8_t last;
  Family family;
};
constexpr DecodeRow kDecodeRows[] = {
    // first, last, family                             instructions; what the low bits select
    {0x00, 0x01, Family::AluToRm},                    // ADD r/m, reg; the operation in bits 5-3
    {0x02, 0x03, Family::AluToRegister},              // ADD reg, r/m
    {0x04, 0x05, Family::AluToAccumulator},           // ADD AL/AX, imm
    {0x06, 0x06, Family::PushSegment},                // PUSH ES; the segment register in bits 4-3
    {0x07, 0x07, Family::PopSegment},                 // POP ES
    {0x08, 0x09, Family::AluToRm},                    // OR r/m, reg
    {0x0A, 0x0B, Family::AluToRegister},              // OR reg, r/m
    {0x0C, 0x0D, Family::AluToAccumulator},           // OR AL/AX, imm
    {0x0E, 0x0E, Family::PushSegment},                // PUSH CS (0Fh, POP CS, is not implemented)
    {0x10, 0x11, Family::AluToRm},                    // ADC r/m, reg
    {0x12, 0x13, Family::AluToRegister},              // ADC reg, r/m
    {0x14, 0x15, Family::AluToAccumulator},           // ADC AL/AX, imm
    {0x16, 0x16, Family::PushSegment},                // PUSH SS
    {0x17, 0x17, Family::PopSegment},                 // POP SS
    {0x18, 0x19, Family::AluToRm},                    // SBB r/m, reg
    {0x1A, 0x1B, Family::AluToRegister},              // SBB reg, r/m
    {0x1C, 0x1D, Family::AluToAccumulator},           // SBB AL/AX, imm
    {0x1E, 0x1E, Family::PushSegment},                // PUSH DS
    {0x1F, 0x1F, Family::PopSegment},                 // POP DS
    {0x20, 0x21, Family::AluToRm},                    // AND r/m, reg
    {0x22, 0x23, Family::AluToRegister},              // AND reg, r/m
    {0x24, 0x25, Family::AluToAccumulator},           // AND AL/AX, imm
    {0x28, 0x29, Family::AluToRm},                    // SUB r/m, reg
    {0x2A, 0x2B, Family::AluToRegister},              // SUB reg, r/m
    {0x2C, 0x2D, Family::AluToAccumulator},           // SUB AL/AX, imm
    {0x30, 0x31, Family::AluToRm},                    // XOR r/m, reg
    {0x32, 0x33, Family::AluToRegister},              // XOR reg, r/m
    {0x34, 0x35, Family::AluToAccumulator},           // XOR AL/AX, imm
    {0x38, 0x39, Family::AluToRm},                    // CMP r/m, reg
    {0x3A, 0x3B, Family::AluToRegister},              // CMP reg, r/m
    {0x3C, 0x3D, Family::AluToAccumulator},           // CMP AL/AX, imm
    {0x40, 0x47, Family::IncrementRegister},          // INC r16; the register in bits 2-0
    {0x48, 0x4F, Family::DecrementRegister},          // DEC r16
    {0x50, 0x57, Family::PushRegister},               // PUSH r16
    {0x58, 0x5F, Family::PopRegister},                // POP r16
    {0x70, 0x7F, Family::JumpShortIf},                // Jcc rel8; the condition in bits 3-0
    {0x80, 0x83, Family::AluImmediateGroup},          // ALU r/m, imm; the operation in ModRM reg
    {0x84, 0x85, Family::TestRmRegister},             // TEST r/m, reg
    {0x86, 0x87, Family::ExchangeRmRegister},         // XCHG r/m, reg
    {0x88, 0x89, Family::MoveToRm},                   // MOV r/m, reg
    {0x8A, 0x8B, Family::MoveToRegister},             // MOV reg, r/m
    {0x8C, 0x8C, Family::MoveFromSegment},            // MOV r/m16, sreg
    {0x8D, 0x8D, Family::LoadEffectiveAddress},       // LEA reg16, m
    {0x8E, 0x8E, Family::MoveToSegment},              // MOV sreg, r/m16
    {0x8F, 0x8F, Family::PopRm},                      // POP r/m16
    {0x90, 0x90, Family::Nop},                        // NOP, which is XCHG AX, AX
    {0x91, 0x97, Family::ExchangeAccumulator},        // XCHG AX, r16
    {0x98, 0x98, Family::ByteToWord},                 // CBW
    {0x99, 0x99, Family::WordToDoubleWord},           // CWD
    {0x9A, 0x9A, Family::CallFarDirect},              // CALL ptr16:16
    {0x9E, 0x9E, Family::StoreFlagsFromAh},           // SAHF
    {0x9F, 0x9F, Family::LoadFlagsIntoAh},            // LAHF
    {0xA0, 0xA3, Family::MoveAccumulatorDirect},      // MOV AL/AX, [moffs] and back; bit 1: store
    {0xA8, 0xA9, Family::TestAccumulatorImmediate},   // TEST AL/AX, imm
    {0xB0, 0xB7, Family::MoveByteRegisterImmediate},  // MOV r8, imm8
    {0xB8, 0xBF, Family::MoveWordRegisterImmediate},  // MOV r16, imm16
    {0xC2, 0xC3, Family::ReturnNear},                 // RET imm16, RET; bit 0 clear: imm16
    {0xC6, 0xC7, Family::MoveRmImmediate},            // MOV r/m, imm
    {0xCA, 0xCB, Family::ReturnFar},                  // RETF imm16, RETF
    {0xE0, 0xE3, Family::Loop},                       // LOOPNZ LOOPZ LOOP JCXZ
    {0xE8, 0xE8, Family::CallNear},                   // CALL rel16
    {0xE9, 0xE9, Family::JumpNear},                   // JMP rel16
    {0xEA, 0xEA, Family::JumpFarDirect},              // JMP ptr16:16
    {0xEB, 0xEB, Family::JumpShort},                  // JMP rel8
    {0xF5, 0xF5, Family::ComplementCarry},            // CMC
    {0xF6, 0xF7, Family::UnaryGroup},                 // TEST NOT NEG; the operation in ModRM reg
    {0xF8, 0xFD, Family::ClearOrSetFlag},             // CLC STC CLI STI CLD STD; flag in bits 2-1
    {0xFE, 0xFF, Family::IncDecGroup},                // INC DEC, and for words CALL JMP PUSH
};

// Rows in opcode order cannot overlap, so no opcode has two families.
constexpr bool RowsInOrder() {
  int next = 0;
  for (const DecodeRow& row : kDecodeRows) {
    if (row.first < next || row.last < row.first) return false;
    next = row.last + 1;
  }
  return true;
}
static_assert(RowsInOrder());

// The rows spread over all 256 opcodes.
constexpr std::array<Family, 256> kDecode = [] {
  std::array<Family, 256> decode{};
  for (const DecodeRow& row : kDecodeRows) {
    for (std::size_t opcode = row.first; opcode <= row.last; ++opcode) {
      decode[opcode] = row.family;
    }
  }
  return decode;
}();

// F8h-FDh: CLC STC CLI STI CLD STD, the flag by bits 2-1 of the opcode.
constexpr std::array<std::uint16_t, 3> kClearOrSetFlags = {kCarryFlag, kInterruptFlag,
                                                           kDirectionFlag};

// Executes one instruction after its prefixes; false if the core does not implement it. Nothing
// may be written before an instruction is known to be implemented.
bool Execute(Cpu& cpu, std::uint8_t opcode) {
  Registers& regs = cpu.regs;
  switch (kDecode[opcode]) {
    case Family::Unknown:
      break;

    case Family::AluToRm: {
      const auto op = static_cast<AluOp>((opcode >> 3) & 7);
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      const std::uint16_t result = Alu(op, width, ReadOperand(cpu, operand, width),
                                       ReadRegister(regs, width, operand.fields.reg), regs.flags);
      if (AluStoresResult(op)) WriteOperand(cpu, operand, width, result);
      return true;
    }
    case Family::AluToRegister: {
      const auto op = static_cast<AluOp>((opcode >> 3) & 7);
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      const std::uint16_t result = Alu(op, width, ReadRegister(regs, width, operand.fields.reg),
                                       ReadOperand(cpu, operand, width), regs.flags);
      if (AluStoresResult(op)) WriteRegister(regs, width, operand.fields.reg, result);
      return true;
    }
    case Family::AluToAccumulator: {
      const auto op = static_cast<AluOp>((opcode >> 3) & 7);
      const Width width = WidthOf(opcode);
      const std::uint16_t immediate = FetchImmediate(cpu, width);
      const std::uint16_t result =
          Alu(op, width, ReadRegister(regs, width, 0), immediate, regs.flags);
      if (AluStoresResult(op)) WriteRegister(regs, width, 0, result);
      return true;
    }
    case Family::AluImmediateGroup:
      AluImmediateGroup(cpu, opcode);
      return true;

    case Family::PushSegment:
      Push(cpu.memory, regs, Segment(regs, static_cast<SegmentRegister>((opcode >> 3) & 3)));
      return true;
    case Family::PopSegment: {
      const std::uint16_t value = Pop(cpu.memory, regs);
      Segment(regs, static_cast<SegmentRegister>((opcode >> 3) & 3)) = value;
      return true;
    }

    case Family::IncrementRegister: {
      std::uint16_t& reg = WordRegister(regs, opcode & 7);
      reg = Increment(Width::Word, reg, regs.flags);
      return true;
    }
    case Family::DecrementRegister: {
      std::uint16_t& reg = WordRegister(regs, opcode & 7);
      reg = Decrement(Width::Word, reg, regs.flags);
      return true;
    }
    case Family::PushRegister:
      PushWordRegister(cpu, opcode & 7);
      return true;
    case Family::PopRegister: {
      const std::uint16_t value = Pop(cpu.memory, regs);
      WordRegister(regs, opcode & 7) = value;
      return true;
    }
    case Family::ExchangeAccumulator: {
      std::uint16_t& reg = WordRegister(regs, opcode & 7);
      const std::uint16_t ax = regs.ax;
      regs.ax = reg;
      reg = ax;
      return true;
    }
    case Family::MoveByteRegisterImmediate:
      SetByteRegister(regs, opcode & 7, FetchByte(cpu));
      return true;
    case Family::MoveWordRegisterImmediate:
      WordRegister(regs, opcode & 7) = FetchWord(cpu);
      return true;

    case Family::JumpShortIf: {
      const std::uint16_t displacement = FetchSignExtendedByte(cpu);
      if (ConditionHolds(opcode & 0x0F, regs.flags)) JumpRelative(cpu, displacement);
      return true;
    }

    case Family::TestRmRegister: {
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      Alu(AluOp::And, width, ReadOperand(cpu, operand, width),
          ReadRegister(regs, width, operand.fields.reg), regs.flags);
      return true;
    }
    case Family::TestAccumulatorImmediate: {
      const Width width = WidthOf(opcode);
      Alu(AluOp::And, width, ReadRegister(regs, width, 0), FetchImmediate(cpu, width), regs.flags);
      return true;
    }
    case Family::ExchangeRmRegister: {
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      const std::uint16_t memoryValue = ReadOperand(cpu, operand, width);
      WriteOperand(cpu, operand, width, ReadRegister(regs, width, operand.fields.reg));
      WriteRegister(regs, width, operand.fields.reg, memoryValue);
      return true;
    }
    case Family::MoveToRm: {
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      WriteOperand(cpu, operand, width, ReadRegister(regs, width, operand.fields.reg));
      return true;
    }
    case Family::MoveToRegister: {
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      WriteRegister(regs, width, operand.fields.reg, ReadOperand(cpu, operand, width));
      return true;
    }
    case Family::MoveFromSegment: {  // MOV r/m16, sreg
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.fields.reg > 3) return false;
      WriteOperand(cpu, operand, Width::Word,
                   Segment(regs, static_cast<SegmentRegister>(operand.fields.reg)));
      return true;
    }
    case Family::MoveToSegment: {  // MOV sreg, r/m16; loading CS this way is not supported
      const DecodedModRm operand = FetchModRm(cpu);
      const auto target = static_cast<SegmentRegister>(operand.fields.reg);
      if (operand.fields.reg > 3 || target == SegmentRegister::Cs) return false;
      Segment(regs, target) = ReadOperand(cpu, operand, Width::Word);
      return true;
    }
    case Family::MoveRmImmediate: {
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.fields.reg != 0) return false;
      WriteOperand(cpu, operand, width, FetchImmediate(cpu, width));
      return true;
    }
    case Family::MoveAccumulatorDirect: {  // to or from a direct offset, DS unless overridden
      const Width width = WidthOf(opcode);
      DecodedModRm direct;
      direct.address = {cpu.segmentOverride.value_or(SegmentRegister::Ds), FetchWord(cpu)};
      if ((opcode & 2) == 0) {
        WriteRegister(regs, width, 0, ReadOperand(cpu, direct, width));
      } else {
        WriteOperand(cpu, direct, width, ReadRegister(regs, width, 0));
      }
      return true;
    }
    case Family::LoadEffectiveAddress: {  // LEA reg16, m
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.isRegister) return false;
      WordRegister(regs, operand.fields.reg) = operand.address.offset;
      return true;
    }
    case Family::PopRm: {
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.fields.reg != 0) return false;
      WriteOperand(cpu, operand, Width::Word, Pop(cpu.memory, regs));
      return true;
    }

    case Family::Nop:  // XCHG AX, AX
      return true;
    case Family::ByteToWord:  // CBW
      regs.ax = static_cast<std::uint16_t>(static_cast<std::int8_t>(regs.ax & 0xFF));
      return true;
    case Family::WordToDoubleWord:  // CWD
      regs.dx = (regs.ax & 0x8000) != 0 ? std::uint16_t{0xFFFF} : std::uint16_t{0};
      return true;
    case Family::StoreFlagsFromAh: {  // SAHF: SF ZF AF PF CF from AH
      constexpr std::uint16_t kLoaded =
          kSignFlag | kZeroFlag | kAuxCarryFlag | kParityFlag | kCarryFlag;
      regs.flags = static_cast<std::uint16_t>((regs.flags & ~kLoaded) | ((regs.ax >> 8) & kLoaded));
      return true;
    }
    case Family::LoadFlagsIntoAh:  // LAHF
      regs.ax = static_cast<std::uint16_t>((regs.ax & 0x00FF) | ((regs.flags & 0xFF) << 8));
      return true;

    case Family::CallNear: {  // rel16
      const std::uint16_t displacement = FetchWord(cpu);
      Push(cpu.memory, regs, regs.ip);
      JumpRelative(cpu, displacement);
      return true;
    }
    case Family::CallFarDirect: {  // ptr16:16
      const std::uint16_t offset = FetchWord(cpu);
      const std::uint16_t segment = FetchWord(cpu);
      Push(cpu.memory, regs, regs.cs);
      Push(cpu.memory, regs, regs.ip);
      regs.cs = segment;
      regs.ip = offset;
      return true;
    }
    case Family::ReturnNear: {
      const std::uint16_t release = (opcode & 1) == 0 ? FetchWord(cpu) : 0;
      regs.ip = Pop(cpu.memory, regs);
      regs.sp = static_cast<std::uint16_t>(regs.sp + release);
      return true;
    }
    case Family::ReturnFar: {
      const std::uint16_t release = (opcode & 1) == 0 ? FetchWord(cpu) : 0;
      regs.ip = Pop(cpu.memory, regs);
      regs.cs = Pop(cpu.memory, regs);
      regs.sp = static_cast<std::uint16_t>(regs.sp + release);
      return true;
    }
    case Family::JumpShort:
      JumpRelative(cpu, FetchSignExtendedByte(cpu));
      return true;
    case Family::JumpNear:
      JumpRelative(cpu, FetchWord(cpu));
      return true;
    case Family::JumpFarDirect: {  // ptr16:16
      const std::uint16_t offset = FetchWord(cpu);
      regs.cs = FetchWord(cpu);
      regs.ip = offset;
      return true;
    }
    case Family::Loop:
      LoopFamily(cpu, opcode);
      return true;

    case Family::ComplementCarry:
      regs.flags ^= kCarryFlag;
      return true;
    case Family::ClearOrSetFlag:
      SetFlag(regs, kClearOrSetFlags[(opcode >> 1) & 3], (opcode & 1) != 0);
      return true;

    case Family::UnaryGroup:
      return UnaryGroup(cpu, opcode);
    case Family::IncDecGroup:
      return IncDecGroup(cpu, opcode);
  }
  return false;  // Unknown
}

}  // namespace

StepOutcome ExecuteInstruction(Memory& memory, Registers& regs) {
  const Registers before = regs;
  Cpu cpu{memory, regs};
  std::uint8_t opcode = FetchByte(cpu);
  // Segment prefixes apply to the instruction that follows; when several precede it the last
  // one counts.
  for (int prefixes = 0; const auto segment = SegmentOverridePrefix(opcode); ++prefixes) {
    if (prefixes == kMaxSegmentPrefixes) {
      regs = before;
      return {StepResult::UnknownOpcode, opcode};
    }
    cpu.segmentOverride = segment;
    opcode = FetchByte(cpu);
  }
  if (!Execute(cpu, opcode)) {
    regs = before;
    return {StepResult::UnknownOpcode, opcode};
  }
  return {StepResult::Executed, opcode};
}

}  // namespace pc
