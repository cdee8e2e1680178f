// The x86 core against an independent engine, Unicorn in 16-bit mode: random instructions of
// every form the core implements, memory operands and segment overrides included, from
// random registers, flags and memory, and the snapshot's copy routine, run on both. The
// registers, the flags the 8086 defines for each instruction and the memory must agree.
//
// Unicorn is a 386 in real mode, and an 8086 differs from it in a few places, which the
// instructions are chosen to stay clear of: PUSH SP stores SP - 2 on the 8086 (the stored
// word is compared allowing for it), a word at offset FFFFh wraps within its segment,
// addresses wrap at 1 MiB, instruction fetches past IP FFFFh wrap within CS, and there is
// no 15-byte limit on an instruction. Unicorn 2.0.1 has quirks of its own: after a stop on
// its instruction count EIP holds the linear address, memory hooks corrupt EIP after RETF
// (none are used), a store into the page of the instruction's own code restarts it, and
// FF /3 and FF /5 with a register operand end the whole process (never generated).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/cpu/execute.h"
#include "platform/pc/cpu/far_call.h"
#include "platform/pc/cpu/flags.h"
#include "platform/pc/cpu/stack.h"
#include "platform/pc/memory.h"
#include "tests/pc/copy_routine_code.h"

#if defined(MAZEWALK_HAVE_UNICORN)
#include <unicorn/unicorn.h>
#endif

namespace pc {
namespace {

#if !defined(MAZEWALK_HAVE_UNICORN)

constexpr const char* kNoUnicorn =
    "Unicorn (libunicorn-dev) was not found when the tests were configured, so the x86 core "
    "is not compared with it";

TEST(CpuDifferential, RandomInstructionsMatchUnicorn) {
  GTEST_SKIP() << kNoUnicorn;
}
TEST(CpuDifferential, CopyRoutineMatchesUnicorn) {
  GTEST_SKIP() << kNoUnicorn;
}

#else

// The flags an 8086 has; TF stays clear (Unicorn would trap).
constexpr std::uint16_t kDefinedFlags =
    kArithmeticFlags | kTrapFlag | kInterruptFlag | kDirectionFlag;
constexpr std::uint16_t kPageBytes = 4096;

struct UnicornCloser {
  void operator()(uc_engine* engine) const { uc_close(engine); }
};
using Unicorn = std::unique_ptr<uc_engine, UnicornCloser>;

Unicorn OpenUnicorn() {
  uc_engine* engine = nullptr;
  EXPECT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &engine), UC_ERR_OK);
  EXPECT_EQ(uc_mem_map(engine, 0, kMemoryBytes, UC_PROT_ALL), UC_ERR_OK);
  return Unicorn(engine);
}

constexpr std::uint16_t Registers::*kWordFields[] = {
    &Registers::ax, &Registers::bx, &Registers::cx, &Registers::dx, &Registers::si, &Registers::di,
    &Registers::bp, &Registers::sp, &Registers::cs, &Registers::ds, &Registers::es, &Registers::ss,
};
constexpr int kUnicornWords[] = {
    UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
    UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS,
};
constexpr const char* kWordNames[] = {"AX", "BX", "CX", "DX", "SI", "DI",
                                      "BP", "SP", "CS", "DS", "ES", "SS"};

void WriteUnicornRegisters(uc_engine* engine, const Registers& regs) {
  for (std::size_t i = 0; i < std::size(kWordFields); ++i) {
    std::uint32_t value = regs.*kWordFields[i];
    uc_reg_write(engine, kUnicornWords[i], &value);
  }
  std::uint32_t ip = regs.ip;
  std::uint32_t flags = regs.flags;
  uc_reg_write(engine, UC_X86_REG_IP, &ip);
  uc_reg_write(engine, UC_X86_REG_EFLAGS, &flags);
}

// After a stop on the instruction count EIP holds CS * 16 + IP.
Registers ReadUnicornRegisters(uc_engine* engine, bool eipIsLinear) {
  Registers regs;
  for (std::size_t i = 0; i < std::size(kWordFields); ++i) {
    std::uint32_t value = 0;
    uc_reg_read(engine, kUnicornWords[i], &value);
    regs.*kWordFields[i] = static_cast<std::uint16_t>(value);
  }
  std::uint32_t eip = 0;
  std::uint32_t flags = 0;
  uc_reg_read(engine, UC_X86_REG_EIP, &eip);
  uc_reg_read(engine, UC_X86_REG_EFLAGS, &flags);
  if (eipIsLinear) eip -= static_cast<std::uint32_t>(regs.cs) << 4;
  regs.ip = static_cast<std::uint16_t>(eip);
  regs.flags = static_cast<std::uint16_t>(flags);
  return regs;
}

std::vector<std::uint8_t> ReadUnicornMemory(uc_engine* engine, std::uint32_t linear,
                                            std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  EXPECT_EQ(uc_mem_read(engine, linear, bytes.data(), count), UC_ERR_OK);
  return bytes;
}

// ---- Random instructions ----

using Random = std::mt19937;

std::uint16_t RandomWord(Random& random) {
  return static_cast<std::uint16_t>(random());
}
std::uint8_t RandomByte(Random& random) {
  return static_cast<std::uint8_t>(random());
}
int Below(Random& random, int bound) {
  return static_cast<int>(random() % static_cast<std::uint32_t>(bound));
}

// A word or byte of memory the instruction reads or writes, by segment and offset.
struct Access {
  std::uint16_t segment{};
  std::uint16_t offset{};
  std::uint16_t bytes{};
};

struct Instruction {
  std::vector<std::uint8_t> bytes;
  const char* form = "";
  std::uint16_t flagsCompared = kDefinedFlags;
  std::optional<Access> operand;  // the memory operand
  std::uint16_t pushed = 0;       // bytes stored below SP
  std::uint16_t popped = 0;       // bytes read from SP up
  bool pushesSp = false;
  std::optional<SegmentRegister> segmentOverride;
};

void AppendWord(Instruction& instruction, std::uint16_t word) {
  instruction.bytes.push_back(static_cast<std::uint8_t>(word));
  instruction.bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

void AppendImmediate(Instruction& instruction, Random& random, bool word) {
  if (word) {
    AppendWord(instruction, RandomWord(random));
  } else {
    instruction.bytes.push_back(RandomByte(random));
  }
}

enum class OperandForm { Any, MemoryOnly, RegisterOnly };

// Appends a ModRM byte with `reg` in its reg field, and its displacement; a memory form
// records its access of `bytes` bytes at the address this computes on its own. Returns the
// ModRM byte.
std::uint8_t AppendModRm(Instruction& instruction, Random& random, const Registers& regs, int reg,
                         OperandForm form, std::uint16_t bytes) {
  int mod = Below(random, 4);
  if (form == OperandForm::MemoryOnly) mod = Below(random, 3);
  if (form == OperandForm::RegisterOnly) mod = 3;
  const int rm = Below(random, 8);
  const auto modRm = static_cast<std::uint8_t>(mod << 6 | reg << 3 | rm);
  instruction.bytes.push_back(modRm);
  if (mod == 3) return modRm;
  std::uint16_t displacement = 0;
  if (mod == 1) {
    const std::uint8_t byte = RandomByte(random);
    instruction.bytes.push_back(byte);
    displacement = static_cast<std::uint16_t>(static_cast<std::int8_t>(byte));
  } else if (mod == 2 || (mod == 0 && rm == 6)) {
    displacement = RandomWord(random);
    AppendWord(instruction, displacement);
  }
  const std::uint16_t bases[8] = {
      static_cast<std::uint16_t>(regs.bx + regs.si),
      static_cast<std::uint16_t>(regs.bx + regs.di),
      static_cast<std::uint16_t>(regs.bp + regs.si),
      static_cast<std::uint16_t>(regs.bp + regs.di),
      regs.si,
      regs.di,
      mod == 0 ? std::uint16_t{0} : regs.bp,
      regs.bx,
  };
  const bool stackBased = rm == 2 || rm == 3 || (rm == 6 && mod != 0);
  const SegmentRegister segment =
      instruction.segmentOverride.value_or(stackBased ? SegmentRegister::Ss : SegmentRegister::Ds);
  instruction.operand =
      Access{Segment(regs, segment), static_cast<std::uint16_t>(bases[rm] + displacement), bytes};
  return modRm;
}

bool IsLogic(int aluOp) {
  return aluOp == 1 || aluOp == 4 || aluOp == 6;  // OR, AND, XOR: AF is undefined
}

// One instruction of a family the core implements, chosen at random, for these registers.
Instruction RandomInstruction(Random& random, const Registers& regs) {
  Instruction in;
  // Up to two segment-override prefixes; the last one counts.
  const int prefixes = Below(random, 8) < 5 ? 0 : Below(random, 8) < 6 ? 1 : 2;
  for (int i = 0; i < prefixes; ++i) {
    const int segment = Below(random, 4);
    in.bytes.push_back(static_cast<std::uint8_t>(0x26 + 8 * segment));
    in.segmentOverride = static_cast<SegmentRegister>(segment);
  }
  const auto push = [&](std::uint8_t opcode) { in.bytes.push_back(opcode); };
  switch (Below(random, 24)) {
    case 0:
    case 1:
    case 2: {  // 00h-3Dh
      const int op = Below(random, 8);
      const int operandForm = Below(random, 6);
      in.form = "ALU";
      push(static_cast<std::uint8_t>(op << 3 | operandForm));
      if (IsLogic(op)) in.flagsCompared &= static_cast<std::uint16_t>(~kAuxCarryFlag);
      const bool word = (operandForm & 1) != 0;
      if (operandForm < 4) {
        AppendModRm(in, random, regs, Below(random, 8), OperandForm::Any, word ? 2 : 1);
      } else {
        AppendImmediate(in, random, word);
      }
      break;
    }
    case 3:
      in.form = "INC/DEC reg";
      push(static_cast<std::uint8_t>(0x40 + Below(random, 16)));
      break;
    case 4: {
      in.form = "PUSH reg";
      const int reg = Below(random, 8);
      push(static_cast<std::uint8_t>(0x50 + reg));
      in.pushed = 2;
      in.pushesSp = reg == 4;
      break;
    }
    case 5:
      in.form = "POP reg";
      push(static_cast<std::uint8_t>(0x58 + Below(random, 8)));
      in.popped = 2;
      break;
    case 6:
      in.form = "Jcc";
      push(static_cast<std::uint8_t>(0x70 + Below(random, 16)));
      push(RandomByte(random));
      break;
    case 7:
    case 8: {  // 80h-83h
      const auto opcode = static_cast<std::uint8_t>(0x80 + Below(random, 4));
      const int op = Below(random, 8);
      in.form = "ALU immediate group";
      push(opcode);
      if (IsLogic(op)) in.flagsCompared &= static_cast<std::uint16_t>(~kAuxCarryFlag);
      AppendModRm(in, random, regs, op, OperandForm::Any, (opcode & 1) != 0 ? 2 : 1);
      AppendImmediate(in, random, opcode == 0x81);
      break;
    }
    case 9: {  // TEST, XCHG, MOV between r/m and reg
      const auto opcode = static_cast<std::uint8_t>(0x84 + Below(random, 8));
      in.form = opcode < 0x86 ? "TEST r/m,reg" : opcode < 0x88 ? "XCHG r/m,reg" : "MOV r/m,reg";
      if (opcode < 0x86) in.flagsCompared &= static_cast<std::uint16_t>(~kAuxCarryFlag);
      push(opcode);
      AppendModRm(in, random, regs, Below(random, 8), OperandForm::Any, (opcode & 1) != 0 ? 2 : 1);
      break;
    }
    case 10: {  // MOV r/m,sreg; LEA; MOV sreg,r/m (not CS); POP r/m
      switch (Below(random, 4)) {
        case 0:
          in.form = "MOV r/m,sreg";
          push(0x8C);
          AppendModRm(in, random, regs, Below(random, 4), OperandForm::Any, 2);
          break;
        case 1:
          in.form = "LEA";
          push(0x8D);
          AppendModRm(in, random, regs, Below(random, 8), OperandForm::MemoryOnly, 2);
          in.operand.reset();  // only the address is taken
          break;
        case 2: {
          constexpr int kLoadable[] = {0, 2, 3};  // ES SS DS
          in.form = "MOV sreg,r/m";
          push(0x8E);
          AppendModRm(in, random, regs, kLoadable[Below(random, 3)], OperandForm::Any, 2);
          break;
        }
        default:
          in.form = "POP r/m";
          push(0x8F);
          AppendModRm(in, random, regs, 0, OperandForm::Any, 2);
          in.popped = 2;
          break;
      }
      break;
    }
    case 11: {  // NOP, XCHG AX, CBW, CWD, SAHF, LAHF
      constexpr std::uint8_t kOpcodes[] = {0x90, 0x91, 0x92, 0x93, 0x94, 0x95,
                                           0x96, 0x97, 0x98, 0x99, 0x9E, 0x9F};
      in.form = "one-byte";
      push(kOpcodes[Below(random, std::size(kOpcodes))]);
      break;
    }
    case 12: {
      const bool call = Below(random, 2) == 0;
      in.form = "CALL/JMP far immediate";
      push(call ? 0x9A : 0xEA);
      AppendWord(in, RandomWord(random));
      AppendWord(in, RandomWord(random));
      in.pushed = call ? 4 : 0;
      break;
    }
    case 13: {  // MOV AL/AX with a direct offset
      const auto opcode = static_cast<std::uint8_t>(0xA0 + Below(random, 4));
      in.form = "MOV moffs";
      push(opcode);
      const std::uint16_t offset = RandomWord(random);
      AppendWord(in, offset);
      in.operand = Access{Segment(regs, in.segmentOverride.value_or(SegmentRegister::Ds)), offset,
                          static_cast<std::uint16_t>((opcode & 1) != 0 ? 2 : 1)};
      break;
    }
    case 14: {
      const auto opcode = static_cast<std::uint8_t>(0xA8 + Below(random, 2));
      in.form = "TEST AL/AX,imm";
      in.flagsCompared &= static_cast<std::uint16_t>(~kAuxCarryFlag);
      push(opcode);
      AppendImmediate(in, random, opcode == 0xA9);
      break;
    }
    case 15: {
      const auto opcode = static_cast<std::uint8_t>(0xB0 + Below(random, 16));
      in.form = "MOV reg,imm";
      push(opcode);
      AppendImmediate(in, random, opcode >= 0xB8);
      break;
    }
    case 16: {  // RET, RETF, with and without a release
      constexpr std::uint8_t kOpcodes[] = {0xC2, 0xC3, 0xCA, 0xCB};
      const std::uint8_t opcode = kOpcodes[Below(random, 4)];
      in.form = "RET/RETF";
      push(opcode);
      if ((opcode & 1) == 0) AppendWord(in, RandomWord(random));
      in.popped = opcode < 0xC8 ? 2 : 4;
      break;
    }
    case 17: {
      const auto opcode = static_cast<std::uint8_t>(0xC6 + Below(random, 2));
      in.form = "MOV r/m,imm";
      push(opcode);
      AppendModRm(in, random, regs, 0, OperandForm::Any, opcode == 0xC7 ? 2 : 1);
      AppendImmediate(in, random, opcode == 0xC7);
      break;
    }
    case 18:
      in.form = "LOOP/JCXZ";
      push(static_cast<std::uint8_t>(0xE0 + Below(random, 4)));
      push(RandomByte(random));
      break;
    case 19: {
      constexpr std::uint8_t kOpcodes[] = {0xE8, 0xE9, 0xEB};
      const std::uint8_t opcode = kOpcodes[Below(random, 3)];
      in.form = "CALL/JMP relative";
      push(opcode);
      AppendImmediate(in, random, opcode != 0xEB);
      in.pushed = opcode == 0xE8 ? 2 : 0;
      break;
    }
    case 20: {
      constexpr std::uint8_t kOpcodes[] = {0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};
      in.form = "flag";
      push(kOpcodes[Below(random, std::size(kOpcodes))]);
      break;
    }
    case 21: {  // TEST, NOT, NEG
      const auto opcode = static_cast<std::uint8_t>(0xF6 + Below(random, 2));
      constexpr int kExtensions[] = {0, 2, 3};
      const int extension = kExtensions[Below(random, 3)];
      in.form = "F6/F7 group";
      push(opcode);
      AppendModRm(in, random, regs, extension, OperandForm::Any, opcode == 0xF7 ? 2 : 1);
      if (extension == 0) {
        in.flagsCompared &= static_cast<std::uint16_t>(~kAuxCarryFlag);
        AppendImmediate(in, random, opcode == 0xF7);
      }
      break;
    }
    case 22: {  // INC, DEC, CALL, JMP and PUSH through r/m
      const bool word = Below(random, 4) != 0;
      const int extension = word ? Below(random, 7) : Below(random, 2);
      in.form = word ? "FF group" : "FE group";
      push(word ? 0xFF : 0xFE);
      const bool far = extension == 3 || extension == 5;
      const std::uint16_t bytes = far ? 4 : word ? 2 : 1;
      const std::uint8_t modRm = AppendModRm(
          in, random, regs, extension, far ? OperandForm::MemoryOnly : OperandForm::Any, bytes);
      in.pushed = extension == 2 || extension == 6 ? 2 : extension == 3 ? 4 : 0;
      in.pushesSp = extension == 6 && modRm == 0xF4;
      break;
    }
    default: {  // PUSH and POP of segment registers (not POP CS)
      constexpr std::uint8_t kOpcodes[] = {0x06, 0x0E, 0x16, 0x1E, 0x07, 0x17, 0x1F};
      const std::uint8_t opcode = kOpcodes[Below(random, std::size(kOpcodes))];
      in.form = "PUSH/POP sreg";
      push(opcode);
      if ((opcode & 1) == 0) {
        in.pushed = 2;
      } else {
        in.popped = 2;
      }
      break;
    }
  }
  return in;
}

// The linear address without the 8086's wrap at 1 MiB.
std::uint32_t UnwrappedLinear(std::uint16_t segment, std::uint16_t offset) {
  return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

std::vector<Access> StackAccesses(const Instruction& in, const Registers& regs) {
  std::vector<Access> words;
  for (std::uint16_t below = 2; below <= in.pushed; below = static_cast<std::uint16_t>(below + 2)) {
    words.push_back({regs.ss, static_cast<std::uint16_t>(regs.sp - below), 2});
  }
  for (std::uint16_t above = 0; above < in.popped; above = static_cast<std::uint16_t>(above + 2)) {
    words.push_back({regs.ss, static_cast<std::uint16_t>(regs.sp + above), 2});
  }
  return words;
}

// Whether both machines fetch the instruction and address its memory alike: no fetch past
// IP FFFFh, no access that wraps at the end of its segment or at 1 MiB, and none in a page
// of the instruction's code.
bool AlikeOnBoth(const Instruction& in, const Registers& regs) {
  const auto length = static_cast<std::uint32_t>(in.bytes.size());
  const std::uint32_t code = UnwrappedLinear(regs.cs, regs.ip);
  if (regs.ip + length >= 0x10000 || code + length > kMemoryBytes) return false;
  std::vector<Access> accesses = StackAccesses(in, regs);
  if (in.operand) accesses.push_back(*in.operand);
  for (const Access& access : accesses) {
    const std::uint32_t first = UnwrappedLinear(access.segment, access.offset);
    const std::uint32_t last = first + access.bytes - 1;
    if (access.offset + access.bytes > 0x10000 || last >= kMemoryBytes) return false;
    if (last / kPageBytes >= code / kPageBytes &&
        first / kPageBytes <= (code + length - 1) / kPageBytes) {
      return false;
    }
  }
  return true;
}

std::string Hex(std::uint32_t value, int digits) {
  std::ostringstream text;
  text << std::hex << std::uppercase << std::setfill('0') << std::setw(digits) << value;
  return text.str();
}

std::string Describe(const Instruction& in, const Registers& regs) {
  std::string text = std::string(in.form) + " [";
  for (const std::uint8_t byte : in.bytes)
    text += " " + Hex(byte, 2);
  text += " ] at " + Hex(regs.cs, 4) + ":" + Hex(regs.ip, 4) + " with";
  for (std::size_t i = 0; i < std::size(kWordFields); ++i) {
    text += std::string(" ") + kWordNames[i] + "=" + Hex(regs.*kWordFields[i], 4);
  }
  return text + " FLAGS=" + Hex(regs.flags, 4);
}

// What differs between the two engines' registers after one instruction, or "".
std::string RegisterDifferences(const Registers& core, const Registers& unicorn,
                                std::uint16_t flagsCompared) {
  std::string text;
  for (std::size_t i = 0; i < std::size(kWordFields); ++i) {
    if (core.*kWordFields[i] != unicorn.*kWordFields[i]) {
      text += std::string(" ") + kWordNames[i] + " core " + Hex(core.*kWordFields[i], 4) +
              " unicorn " + Hex(unicorn.*kWordFields[i], 4);
    }
  }
  if (core.ip != unicorn.ip) {
    text += " IP core " + Hex(core.ip, 4) + " unicorn " + Hex(unicorn.ip, 4);
  }
  if (((core.flags ^ unicorn.flags) & flagsCompared) != 0) {
    text += " FLAGS core " + Hex(core.flags & flagsCompared, 4) + " unicorn " +
            Hex(unicorn.flags & flagsCompared, 4) + " (of " + Hex(flagsCompared, 4) + ")";
  }
  return text;
}

struct Engines {
  Memory memory{};
  Unicorn unicorn = OpenUnicorn();
};

// The first linear address where the two memories differ, if any.
std::optional<std::uint32_t> FirstMemoryDifference(const Engines& engines) {
  const std::vector<std::uint8_t> other = ReadUnicornMemory(engines.unicorn.get(), 0, kMemoryBytes);
  for (std::uint32_t linear = 0; linear < kMemoryBytes; ++linear) {
    if (engines.memory.bytes[linear] != other[linear]) return linear;
  }
  return std::nullopt;
}

// Runs the instruction on both engines from the same registers; "" when they agree.
std::string RunOnBoth(Engines& engines, const Instruction& in, const Registers& regs) {
  uc_engine* const unicorn = engines.unicorn.get();
  const std::uint32_t code = LinearAddress(regs.cs, regs.ip);
  for (std::size_t i = 0; i < in.bytes.size(); ++i) {
    engines.memory.bytes[code + i] = in.bytes[i];
  }
  uc_mem_write(unicorn, code, in.bytes.data(), in.bytes.size());
  uc_ctl_remove_cache(unicorn, code, code + in.bytes.size());
  WriteUnicornRegisters(unicorn, regs);

  Registers core = regs;
  if (ExecuteInstruction(engines.memory, core).result != StepResult::Executed) {
    return "the core does not implement it";
  }
  // Unicorn stops where the core went, before it translates the code there (of which
  // FF /3 or FF /5 with a register operand would end the process), and after one
  // instruction, in case it goes elsewhere. A jump to itself is run by the count alone.
  const std::uint32_t next = UnwrappedLinear(core.cs, core.ip);
  const bool toItself = next == UnwrappedLinear(regs.cs, regs.ip);
  const uc_err error = uc_emu_start(unicorn, code, toItself ? 0xFFFFFFFF : next, 0, 1);
  if (error != UC_ERR_OK) return std::string("unicorn: ") + uc_strerror(error);
  const Registers other = ReadUnicornRegisters(unicorn, toItself);
  if (in.pushesSp) {
    // The 386 stores SP as it was before the push, the 8086 as it is after.
    const std::uint32_t stored = LinearAddress(other.ss, other.sp);
    std::vector<std::uint8_t> word = ReadUnicornMemory(unicorn, stored, 2);
    const auto value = static_cast<std::uint16_t>((word[0] | word[1] << 8) - 2);
    word = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    uc_mem_write(unicorn, stored, word.data(), 2);
  }
  std::string differences = RegisterDifferences(core, other, in.flagsCompared);
  std::vector<Access> written = StackAccesses(in, regs);
  if (in.operand) written.push_back(*in.operand);
  for (const Access& access : written) {
    const std::uint32_t first = LinearAddress(access.segment, access.offset);
    const std::vector<std::uint8_t> bytes = ReadUnicornMemory(unicorn, first, access.bytes);
    if (std::memcmp(bytes.data(), engines.memory.bytes.get() + first, access.bytes) != 0) {
      differences += " memory at " + Hex(first, 5);
      uc_mem_write(unicorn, first, engines.memory.bytes.get() + first, access.bytes);
    }
  }
  return differences;
}

TEST(CpuDifferential, RandomInstructionsMatchUnicorn) {
  constexpr int kInstructions = 200'000;
  constexpr int kFullCompareEvery = 4096;
  constexpr std::size_t kMostReported = 20;
  Random random(20250611);
  Engines engines;
  for (std::uint32_t linear = 0; linear < kMemoryBytes; ++linear) {
    engines.memory.bytes[linear] = RandomByte(random);
  }
  uc_mem_write(engines.unicorn.get(), 0, engines.memory.bytes.get(), kMemoryBytes);

  std::vector<std::string> faults;
  std::map<std::string, int> forms;
  for (int done = 0; done < kInstructions && faults.size() < kMostReported;) {
    Registers regs;
    for (std::uint16_t Registers::*field : kWordFields)
      regs.*field = RandomWord(random);
    regs.ip = RandomWord(random);
    // Mostly an even stack pointer, as programs keep it.
    if (Below(random, 8) != 0) regs.sp = static_cast<std::uint16_t>(regs.sp & ~1u);
    regs.flags = static_cast<std::uint16_t>((RandomWord(random) & kDefinedFlags & ~kTrapFlag) | 2);
    const Instruction in = RandomInstruction(random, regs);
    if (!AlikeOnBoth(in, regs)) continue;
    ++done;
    ++forms[in.form];
    if (const std::string differences = RunOnBoth(engines, in, regs); !differences.empty()) {
      faults.push_back(Describe(in, regs) + ":" + differences);
    }
    if (done % kFullCompareEvery == 0 || done == kInstructions) {
      if (const auto linear = FirstMemoryDifference(engines)) {
        faults.push_back("memory differs at " + Hex(*linear, 5) + " after instruction " +
                         std::to_string(done) + ", " + Describe(in, regs));
        break;
      }
    }
  }
  for (const std::string& fault : faults)
    ADD_FAILURE() << fault;
  // Every form the instructions are drawn from ran often enough to count.
  EXPECT_EQ(forms.size(), 27u);
  for (const auto& [form, count] : forms)
    EXPECT_GT(count, 1000) << form;
}

// ---- The copy routine ----

void CountInstruction(uc_engine*, std::uint64_t, std::uint32_t, void* count) {
  ++*static_cast<std::uint64_t*>(count);
}

// The far call on Unicorn: the arguments and return address pushed as CallFar pushes them,
// then the routine run until it comes back. Returns the instructions it took.
std::uint64_t CallFarOnUnicorn(uc_engine* unicorn, Memory& memory, Registers& regs,
                               std::span<const std::uint16_t> arguments) {
  for (const std::uint16_t argument : arguments)
    Push(memory, regs, argument);
  Push(memory, regs, regs.cs);
  Push(memory, regs, regs.ip);
  regs.cs = kCopyCodeSegment;
  regs.ip = 0;
  uc_mem_write(unicorn, 0, memory.bytes.get(), kMemoryBytes);
  WriteUnicornRegisters(unicorn, regs);
  std::uint64_t count = 0;
  uc_hook hook{};
  uc_hook_add(unicorn, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&CountInstruction), &count, 1,
              0);
  const uc_err error = uc_emu_start(unicorn, LinearAddress(kCopyCodeSegment, 0),
                                    LinearAddress(kCopyReturnSegment, kCopyReturnOffset), 0, 0);
  EXPECT_EQ(error, UC_ERR_OK) << uc_strerror(error);
  uc_hook_del(unicorn, hook);
  regs = ReadUnicornRegisters(unicorn, false);
  uc_mem_read(unicorn, 0, memory.bytes.get(), kMemoryBytes);
  return count;
}

TEST(CpuDifferential, CopyRoutineMatchesUnicorn) {
  const CopyCase cases[] = {
      {"count 0", 0, 0x5000, 0x0010, 1, 0x7000, 0x0020, 1},
      {"a text row from the page", 160, 0xB800, 0x0F00, 1, kCopyDataSegment, 0x0400, 1},
      {"the most bytes, 65,535", 0xFFFF, 0x5000, 0x0000, 1, 0x7000, 0x0001, 1},
      {"source wraps within its segment", 0x20, 0x5000, 0xFFF0, 1, 0x7000, 0x0100, 1},
      {"every second byte", 80, 0x5000, 0x0100, 2, 0x7000, 0x0100, 1},
      {"overlapping, forward", 0x40, 0x5000, 0x0100, 1, 0x5000, 0x0101, 1},
      {"a column of the graphics page, wrapping", 250, 0x5000, 0x0000, 1, 0xA000, 0x0010, 320},
      {"backwards by steps of FFFFh", 300, 0x6000, 0x0200, 0xFFFF, 0x7000, 0x8000, 0xFFFF},
  };
  Random random(1985);
  const Unicorn unicorn = OpenUnicorn();
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Memory start;
    for (std::uint32_t linear = 0; linear < kMemoryBytes; ++linear) {
      start.bytes[linear] = RandomByte(random);
    }
    const std::array<std::uint16_t, 7> arguments = LoadCopyCall(start, c);
    Registers regs;
    regs.ax = RandomWord(random);
    regs.bx = RandomWord(random);
    regs.bp = RandomWord(random);
    regs.ds = kCopyDataSegment;
    regs.ss = kCopyDataSegment;
    regs.es = RandomWord(random);
    regs.sp = kCopyStackTop;
    regs.cs = kCopyReturnSegment;
    regs.ip = kCopyReturnOffset;

    Memory core;
    std::memcpy(core.bytes.get(), start.bytes.get(), kMemoryBytes);
    Registers coreRegs = regs;
    const FarCallResult result = CallFar(core, coreRegs, kCopyCodeSegment, 0, arguments, 1'000'000);
    ASSERT_EQ(result.stop, CpuStop::Returned);
    Registers otherRegs = regs;
    const std::uint64_t instructions = CallFarOnUnicorn(unicorn.get(), start, otherRegs, arguments);

    EXPECT_EQ(result.instructions, instructions);
    EXPECT_EQ(RegisterDifferences(coreRegs, otherRegs, kDefinedFlags), "");
    EXPECT_EQ(std::memcmp(core.bytes.get(), start.bytes.get(), kMemoryBytes), 0);
    if (c.count == 0xFFFF) {
      EXPECT_EQ(result.instructions, 524'302u) << "the figure platform/machine_code.h gives";
    }
  }
}

#endif  // MAZEWALK_HAVE_UNICORN

}  // namespace
}  // namespace pc
