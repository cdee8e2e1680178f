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

// Opcodes 00h-3Dh with (opcode & 7) < 6: op in bits 5-3, operand form in bits 2-0.
void AluForm(Cpu& cpu, std::uint8_t opcode) {
  const auto op = static_cast<AluOp>((opcode >> 3) & 7);
  const Width width = WidthOf(opcode);
  switch (opcode & 7) {
    case 0:
    case 1: {  // r/m op= reg
      const DecodedModRm operand = FetchModRm(cpu);
      const std::uint16_t result =
          Alu(op, width, ReadOperand(cpu, operand, width),
              ReadRegister(cpu.regs, width, operand.fields.reg), cpu.regs.flags);
      if (AluStoresResult(op)) WriteOperand(cpu, operand, width, result);
      break;
    }
    case 2:
    case 3: {  // reg op= r/m
      const DecodedModRm operand = FetchModRm(cpu);
      const std::uint16_t result = Alu(op, width, ReadRegister(cpu.regs, width, operand.fields.reg),
                                       ReadOperand(cpu, operand, width), cpu.regs.flags);
      if (AluStoresResult(op)) WriteRegister(cpu.regs, width, operand.fields.reg, result);
      break;
    }
    default: {  // AL or AX op= immediate
      const std::uint16_t immediate = FetchImmediate(cpu, width);
      const std::uint16_t result =
          Alu(op, width, ReadRegister(cpu.regs, width, 0), immediate, cpu.regs.flags);
      if (AluStoresResult(op)) WriteRegister(cpu.regs, width, 0, result);
      break;
    }
  }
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

// Executes one instruction after its prefixes; false if the core does not implement it. Nothing
// may be written before an instruction is known to be implemented.
bool Execute(Cpu& cpu, std::uint8_t opcode) {
  Registers& regs = cpu.regs;
  if (opcode < 0x40 && (opcode & 7) < 6) {
    AluForm(cpu, opcode);
    return true;
  }
  if (opcode >= 0x40 && opcode <= 0x4F) {
    std::uint16_t& reg = WordRegister(regs, opcode & 7);
    reg = opcode < 0x48 ? Increment(Width::Word, reg, regs.flags)
                        : Decrement(Width::Word, reg, regs.flags);
    return true;
  }
  if (opcode >= 0x50 && opcode <= 0x57) {
    PushWordRegister(cpu, opcode & 7);
    return true;
  }
  if (opcode >= 0x58 && opcode <= 0x5F) {
    const std::uint16_t value = Pop(cpu.memory, regs);
    WordRegister(regs, opcode & 7) = value;
    return true;
  }
  if (opcode >= 0x70 && opcode <= 0x7F) {
    const std::uint16_t displacement = FetchSignExtendedByte(cpu);
    if (ConditionHolds(opcode & 0x0F, regs.flags)) JumpRelative(cpu, displacement);
    return true;
  }
  if (opcode >= 0x91 && opcode <= 0x97) {
    std::uint16_t& reg = WordRegister(regs, opcode & 7);
    const std::uint16_t ax = regs.ax;
    regs.ax = reg;
    reg = ax;
    return true;
  }
  if (opcode >= 0xB0 && opcode <= 0xB7) {
    SetByteRegister(regs, opcode & 7, FetchByte(cpu));
    return true;
  }
  if (opcode >= 0xB8 && opcode <= 0xBF) {
    WordRegister(regs, opcode & 7) = FetchWord(cpu);
    return true;
  }
  if (opcode >= 0xE0 && opcode <= 0xE3) {
    LoopFamily(cpu, opcode);
    return true;
  }

  switch (opcode) {
    case 0x06:
      Push(cpu.memory, regs, regs.es);
      return true;
    case 0x07:
      regs.es = Pop(cpu.memory, regs);
      return true;
    case 0x0E:
      Push(cpu.memory, regs, regs.cs);
      return true;
    case 0x16:
      Push(cpu.memory, regs, regs.ss);
      return true;
    case 0x17:
      regs.ss = Pop(cpu.memory, regs);
      return true;
    case 0x1E:
      Push(cpu.memory, regs, regs.ds);
      return true;
    case 0x1F:
      regs.ds = Pop(cpu.memory, regs);
      return true;

    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
      AluImmediateGroup(cpu, opcode);
      return true;

    case 0x84:
    case 0x85: {  // TEST r/m, reg
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      Alu(AluOp::And, width, ReadOperand(cpu, operand, width),
          ReadRegister(regs, width, operand.fields.reg), regs.flags);
      return true;
    }
    case 0x86:
    case 0x87: {  // XCHG r/m, reg
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      const std::uint16_t memoryValue = ReadOperand(cpu, operand, width);
      WriteOperand(cpu, operand, width, ReadRegister(regs, width, operand.fields.reg));
      WriteRegister(regs, width, operand.fields.reg, memoryValue);
      return true;
    }
    case 0x88:
    case 0x89: {  // MOV r/m, reg
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      WriteOperand(cpu, operand, width, ReadRegister(regs, width, operand.fields.reg));
      return true;
    }
    case 0x8A:
    case 0x8B: {  // MOV reg, r/m
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      WriteRegister(regs, width, operand.fields.reg, ReadOperand(cpu, operand, width));
      return true;
    }
    case 0x8C: {  // MOV r/m16, sreg
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.fields.reg > 3) return false;
      WriteOperand(cpu, operand, Width::Word,
                   Segment(regs, static_cast<SegmentRegister>(operand.fields.reg)));
      return true;
    }
    case 0x8D: {  // LEA reg16, m
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.isRegister) return false;
      WordRegister(regs, operand.fields.reg) = operand.address.offset;
      return true;
    }
    case 0x8E: {  // MOV sreg, r/m16; loading CS this way is not supported
      const DecodedModRm operand = FetchModRm(cpu);
      const auto target = static_cast<SegmentRegister>(operand.fields.reg);
      if (operand.fields.reg > 3 || target == SegmentRegister::Cs) return false;
      Segment(regs, target) = ReadOperand(cpu, operand, Width::Word);
      return true;
    }
    case 0x8F: {  // POP r/m16
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.fields.reg != 0) return false;
      WriteOperand(cpu, operand, Width::Word, Pop(cpu.memory, regs));
      return true;
    }

    case 0x90:  // NOP, which is XCHG AX, AX
      return true;
    case 0x98:  // CBW
      regs.ax = static_cast<std::uint16_t>(static_cast<std::int8_t>(regs.ax & 0xFF));
      return true;
    case 0x99:  // CWD
      regs.dx = (regs.ax & 0x8000) != 0 ? std::uint16_t{0xFFFF} : std::uint16_t{0};
      return true;
    case 0x9A: {  // CALL far ptr16:16
      const std::uint16_t offset = FetchWord(cpu);
      const std::uint16_t segment = FetchWord(cpu);
      Push(cpu.memory, regs, regs.cs);
      Push(cpu.memory, regs, regs.ip);
      regs.cs = segment;
      regs.ip = offset;
      return true;
    }
    case 0x9E: {  // SAHF: SF ZF AF PF CF from AH
      constexpr std::uint16_t kLoaded =
          kSignFlag | kZeroFlag | kAuxCarryFlag | kParityFlag | kCarryFlag;
      regs.flags = static_cast<std::uint16_t>((regs.flags & ~kLoaded) | ((regs.ax >> 8) & kLoaded));
      return true;
    }
    case 0x9F:  // LAHF
      regs.ax = static_cast<std::uint16_t>((regs.ax & 0x00FF) | ((regs.flags & 0xFF) << 8));
      return true;

    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3: {  // MOV between AL/AX and a direct offset, DS unless overridden
      const Width width = WidthOf(opcode);
      DecodedModRm direct;
      direct.address = {cpu.segmentOverride.value_or(SegmentRegister::Ds), FetchWord(cpu)};
      if (opcode < 0xA2) {
        WriteRegister(regs, width, 0, ReadOperand(cpu, direct, width));
      } else {
        WriteOperand(cpu, direct, width, ReadRegister(regs, width, 0));
      }
      return true;
    }
    case 0xA8:
    case 0xA9: {  // TEST AL/AX, immediate
      const Width width = WidthOf(opcode);
      Alu(AluOp::And, width, ReadRegister(regs, width, 0), FetchImmediate(cpu, width), regs.flags);
      return true;
    }

    case 0xC2: {  // RET imm16
      const std::uint16_t release = FetchWord(cpu);
      regs.ip = Pop(cpu.memory, regs);
      regs.sp = static_cast<std::uint16_t>(regs.sp + release);
      return true;
    }
    case 0xC3:
      regs.ip = Pop(cpu.memory, regs);
      return true;
    case 0xC6:
    case 0xC7: {  // MOV r/m, immediate
      const Width width = WidthOf(opcode);
      const DecodedModRm operand = FetchModRm(cpu);
      if (operand.fields.reg != 0) return false;
      WriteOperand(cpu, operand, width, FetchImmediate(cpu, width));
      return true;
    }
    case 0xCA: {  // RETF imm16
      const std::uint16_t release = FetchWord(cpu);
      regs.ip = Pop(cpu.memory, regs);
      regs.cs = Pop(cpu.memory, regs);
      regs.sp = static_cast<std::uint16_t>(regs.sp + release);
      return true;
    }
    case 0xCB:
      regs.ip = Pop(cpu.memory, regs);
      regs.cs = Pop(cpu.memory, regs);
      return true;

    case 0xE8: {  // CALL near rel16
      const std::uint16_t displacement = FetchWord(cpu);
      Push(cpu.memory, regs, regs.ip);
      JumpRelative(cpu, displacement);
      return true;
    }
    case 0xE9:
      JumpRelative(cpu, FetchWord(cpu));
      return true;
    case 0xEA: {  // JMP far ptr16:16
      const std::uint16_t offset = FetchWord(cpu);
      regs.cs = FetchWord(cpu);
      regs.ip = offset;
      return true;
    }
    case 0xEB:
      JumpRelative(cpu, FetchSignExtendedByte(cpu));
      return true;

    case 0xF5:
      regs.flags ^= kCarryFlag;
      return true;
    case 0xF6:
    case 0xF7:
      return UnaryGroup(cpu, opcode);
    case 0xF8:
      SetFlag(regs, kCarryFlag, false);
      return true;
    case 0xF9:
      SetFlag(regs, kCarryFlag, true);
      return true;
    case 0xFA:
      SetFlag(regs, kInterruptFlag, false);
      return true;
    case 0xFB:
      SetFlag(regs, kInterruptFlag, true);
      return true;
    case 0xFC:
      SetFlag(regs, kDirectionFlag, false);
      return true;
    case 0xFD:
      SetFlag(regs, kDirectionFlag, true);
      return true;
    case 0xFE:
    case 0xFF:
      return IncDecGroup(cpu, opcode);

    default:
      return false;
  }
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
