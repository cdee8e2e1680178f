// Instruction execution through CallFar: small programs that end in RETF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>

#include "platform/pc/cpu/execute.h"
#include "platform/pc/cpu/far_call.h"
#include "platform/pc/cpu/flags.h"
#include "platform/pc/memory.h"

namespace pc {
namespace {

constexpr std::uint16_t kCodeSegment = 0x2000;
constexpr std::uint16_t kDataSegment = 0x1000;
constexpr std::uint16_t kExtraSegment = 0x4000;
constexpr std::uint16_t kStackTop = 0xFFF0;
constexpr std::uint16_t kReturnSegment = 0x3000;
constexpr std::uint16_t kReturnOffset = 0x0100;
// SP once CallFar has pushed the far return address (no arguments).
constexpr std::uint16_t kEntrySp = kStackTop - 4;

struct Machine {
  Memory memory{};
  Registers regs{};
};

// Code at kCodeSegment:0, DS = SS = kDataSegment, ES = kExtraSegment, everything else zero.
void Load(Machine& machine, std::initializer_list<std::uint8_t> code) {
  std::uint16_t offset = 0;
  for (const std::uint8_t byte : code)
    WriteByte(machine.memory, kCodeSegment, offset++, byte);
  machine.regs.ds = kDataSegment;
  machine.regs.ss = kDataSegment;
  machine.regs.es = kExtraSegment;
  machine.regs.sp = kStackTop;
  machine.regs.cs = kReturnSegment;
  machine.regs.ip = kReturnOffset;
}

FarCallResult RunRoutine(Machine& machine, std::uint64_t limit = 1000) {
  return CallFar(machine.memory, machine.regs, kCodeSegment, 0, {}, limit);
}

// The general registers a program leaves behind.
struct WordRegisters {
  std::uint16_t ax{}, bx{}, cx{}, dx{};
};

struct ProgramCase {
  const char* name{};
  std::initializer_list<std::uint8_t> code{};
  WordRegisters expected{};
  std::uint16_t flagsChecked{0};
  std::uint16_t flags{0};
};

TEST(Execute, InstructionForms) {
  constexpr std::uint16_t CF = kCarryFlag, ZF = kZeroFlag, SF = kSignFlag, OF = kOverflowFlag;
  const ProgramCase cases[] = {
      {"byte registers 4-7 are the high halves",  // mov ah/al; mov bl,ah; mov bh,al
       {0xB4, 0x12, 0xB0, 0x34, 0x88, 0xE3, 0x88, 0xC7, 0xCB},
       {0x1234, 0x3412, 0, 0}},
      {"direction bit selects the destination",  // add al,bl; sub bl,al
       {0xB0, 0x01, 0xB3, 0x10, 0x02, 0xC3, 0x28, 0xC3, 0xCB},
       {0x0011, 0x00FF, 0, 0},
       CF,
       CF},
      {"CMP sets flags and stores nothing",  // cmp ax,bx
       {0xB8, 0x05, 0x00, 0xBB, 0x07, 0x00, 0x39, 0xD8, 0xCB},
       {0x0005, 0x0007, 0, 0},
       CF | ZF | SF,
       CF | SF},
      {"TEST sets flags and stores nothing",  // test al,0Fh
       {0xB8, 0xF0, 0x00, 0xA8, 0x0F, 0xCB},
       {0x00F0, 0, 0, 0},
       ZF,
       ZF},
      {"83h sign-extends its immediate",  // add ax,-1
       {0xB8, 0x10, 0x00, 0x83, 0xC0, 0xFF, 0xCB},
       {0x000F, 0, 0, 0},
       CF,
       CF},
      {"81h takes a word immediate, 80h a byte",  // sub ax,1234h; add ah,1
       {0xB8, 0x00, 0x30, 0x81, 0xE8, 0x34, 0x12, 0x80, 0xC4, 0x01, 0xCB},
       {0x1ECC, 0, 0, 0}},
      {"ADC carries into the high word",  // add ax,1; adc dx,0
       {0xB8, 0xFF, 0xFF, 0xBA, 0x00, 0x00, 0x05, 0x01, 0x00, 0x83, 0xD2, 0x00, 0xCB},
       {0x0000, 0, 0, 0x0001}},
      {"SBB borrows from the high word",  // sub ax,1; sbb dx,0
       {0xB8, 0x00, 0x00, 0xBA, 0x01, 0x00, 0x2D, 0x01, 0x00, 0x83, 0xDA, 0x00, 0xCB},
       {0xFFFF, 0, 0, 0x0000}},
      {"C6h/C7h immediates follow the displacement",
       {0xC7, 0x47, 0x02, 0xCD, 0xAB,  // mov word [bx+2],ABCDh
        0xC6, 0x06, 0x10, 0x00, 0x7F,  // mov byte [0010h],7Fh
        0x8B, 0x47, 0x02, 0x8A, 0x0E, 0x10, 0x00, 0xCB},
       {0xABCD, 0, 0x007F, 0}},
      {"a word at offset FFFFh wraps within the segment",
       {0xC7, 0x06, 0xFF, 0xFF, 0x34, 0x12,               // mov word [FFFFh],1234h
        0xA0, 0x00, 0x00, 0x8A, 0x1E, 0xFF, 0xFF, 0xCB},  // mov al,[0]; mov bl,[FFFFh]
       {0x0012, 0x0034, 0, 0}},
      {"moffs forms and a segment prefix",
       {0x26, 0xC6, 0x06, 0x05, 0x00, 0x99,  // mov byte es:[5],99h
        0xC6, 0x06, 0x05, 0x00, 0x11,        // mov byte [5],11h
        0xB8, 0xEF, 0xBE, 0xA3, 0x20, 0x00,  // mov ax,BEEFh; mov [20h],ax
        0x8B, 0x16, 0x20, 0x00,              // mov dx,[20h]
        0x26, 0xA0, 0x05, 0x00,              // mov al,es:[5]
        0x8A, 0x1E, 0x05, 0x00, 0xCB},       // mov bl,[5]
       {0xBE99, 0x0011, 0, 0xBEEF}},
      {"PUSH and POP are last in, first out",
       {0xB8, 0x11, 0x11, 0xBB, 0x22, 0x22, 0x50, 0x53, 0x58, 0x5B, 0xCB},
       {0x2222, 0x1111, 0, 0}},
      {"segment registers via the stack and 8Ch/8Eh",
       {0x06, 0x1F, 0x8C, 0xD8,                    // push es; pop ds; mov ax,ds
        0xBB, 0x55, 0x55, 0x8E, 0xC3, 0x8C, 0xC1,  // mov es,bx; mov cx,es
        0x0E, 0x5A, 0x16, 0x17, 0xCB},             // push cs; pop dx; push ss; pop ss
       {kExtraSegment, 0x5555, 0x5555, kCodeSegment}},
      {"FF /6 and 8F /0 move a word through the stack",
       {0xC7, 0x06, 0x00, 0x01, 0x5A, 0x5A,              // mov word [100h],5A5Ah
        0xFF, 0x36, 0x00, 0x01, 0x8F, 0x06, 0x02, 0x01,  // push [100h]; pop [102h]
        0xA1, 0x02, 0x01, 0xCB},
       {0x5A5A, 0, 0, 0}},
      {"PUSH SP stores SP after the decrement", {0x54, 0x58, 0xCB}, {kEntrySp - 2, 0, 0, 0}},
      {"XCHG, LEA, CBW, CWD",
       {0xB8, 0x80, 0x00, 0x98, 0x99,         // mov ax,80h; cbw; cwd
        0xBB, 0x34, 0x12, 0x93,               // mov bx,1234h; xchg ax,bx
        0x8D, 0x48, 0x05, 0x87, 0xD1, 0xCB},  // lea cx,[bx+si+5]; xchg cx,dx
       {0x1234, 0xFF80, 0xFFFF, 0xFF85}},
      {"NOT, NEG, DEC, and INC keeping CF",
       {0xBB, 0x0F, 0x00, 0xF7, 0xD3,               // mov bx,0Fh; not bx
        0xB1, 0x01, 0xF6, 0xD9, 0x4A,               // mov cl,1; neg cl; dec dx
        0xF8, 0xF5, 0xB0, 0xFF, 0xFE, 0xC0, 0xCB},  // clc; cmc; mov al,FFh; inc al
       {0x0000, 0xFFF0, 0x00FF, 0xFFFF},
       CF | ZF | SF | OF,
       CF | ZF},
      {"CALL near and RET imm16 releasing an argument",
       {0xB8, 0x01, 0x00, 0x50, 0xE8, 0x01, 0x00,  // mov ax,1; push ax; call 8
        0xCB, 0x40, 0xC2, 0x02, 0x00},             // 7: retf; 8: inc ax; ret 2
       {0x0002, 0, 0, 0}},
      {"CALL far and RETF",  // call 2000:0008; 5: inc bx; retf; 8: inc cx; retf
       {0x9A, 0x08, 0x00, 0x00, 0x20, 0x43, 0xCB, 0x90, 0x41, 0xCB},
       {0, 0x0001, 0x0001, 0}},
      {"indirect near CALL and JMP through registers",
       {0xB8, 0x0A, 0x00, 0xBB, 0x0E, 0x00, 0xFF, 0xD0,   // mov ax,0Ah; mov bx,0Eh; call ax
        0xFF, 0xE3, 0x41, 0xC3, 0x90, 0x90, 0x42, 0xCB},  // 8: jmp bx; A: inc cx; ret; E: inc dx
       {0x000A, 0x000E, 0x0001, 0x0001}},
      {"indirect far CALL through memory",
       {0xC7, 0x06, 0x30, 0x00, 0x12, 0x00, 0xC7, 0x06, 0x32, 0x00, 0x00, 0x20,  // ptr 2000:0012
        0xFF, 0x1E, 0x30, 0x00, 0x43, 0xCB, 0x41, 0xCB},  // call far [30h]; 10: inc bx; 12: inc cx
       {0, 0x0001, 0x0001, 0}},
      {"JMP far",  // jmp 2000:0007; 5: inc cx; retf; 7: inc dx; retf
       {0xEA, 0x07, 0x00, 0x00, 0x20, 0x41, 0xCB, 0x42, 0xCB},
       {0, 0, 0, 0x0001}},
      {"JMP near forwards and backwards",  // jmp 7; 3: inc dx; retf; 7: inc cx; jmp 3
       {0xE9, 0x04, 0x00, 0x42, 0xCB, 0x90, 0x90, 0x41, 0xE9, 0xF8, 0xFF},
       {0, 0, 0x0001, 0x0001}},
      {"LOOP runs CX times",  // mov cx,5; xor ax,ax; inc ax; loop
       {0xB9, 0x05, 0x00, 0x31, 0xC0, 0x40, 0xE2, 0xFD, 0xCB},
       {0x0005, 0, 0, 0}},
      {"LOOPNZ stops on ZF",  // mov cx,10; xor ax,ax; inc ax; cmp ax,3; loopnz
       {0xB9, 0x0A, 0x00, 0x31, 0xC0, 0x40, 0x3D, 0x03, 0x00, 0xE0, 0xFA, 0xCB},
       {0x0003, 0, 0x0007, 0}},
      {"JCXZ jumps only when CX is zero",  // jcxz over inc ax, then not over inc bx
       {0xB9, 0x00, 0x00, 0xE3, 0x01, 0x40, 0xB9, 0x03, 0x00, 0xE3, 0x01, 0x43, 0xCB},
       {0, 0x0001, 0x0003, 0}},
      {"signed and unsigned conditions after CMP",  // cmp -1,1; jl over inc cx; jb over inc dx
       {0xB8, 0xFF, 0xFF, 0x3D, 0x01, 0x00, 0x7C, 0x01, 0x41, 0x72, 0x01, 0x42, 0xCB},
       {0xFFFF, 0, 0, 0x0001}},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine;
    Load(machine, c.code);
    const FarCallResult result = RunRoutine(machine);
    ASSERT_EQ(result.stop, CpuStop::Returned) << "ip 0x" << std::hex << result.ip;
    EXPECT_EQ(machine.regs.ax, c.expected.ax);
    EXPECT_EQ(machine.regs.bx, c.expected.bx);
    EXPECT_EQ(machine.regs.cx, c.expected.cx);
    EXPECT_EQ(machine.regs.dx, c.expected.dx);
    EXPECT_EQ(machine.regs.flags & c.flagsChecked, c.flags);
    EXPECT_EQ(machine.regs.sp, kStackTop);
  }
}

// Each Jcc over an INC CX, under two flag states: all clear, and CF PF ZF SF OF all set.
TEST(Execute, EveryConditionalJumpOpcode) {
  constexpr std::uint16_t kAllSet =
      kCarryFlag | kParityFlag | kZeroFlag | kSignFlag | kOverflowFlag;
  // Taken with all clear: exactly the odd (negated) conditions. With all set: JO JB JE JBE JS JP
  // JGE JLE.
  const bool takenAllSet[16] = {true, false, true, false, true,  false, true, false,
                                true, false, true, false, false, true,  true, false};
  for (std::uint8_t condition = 0; condition < 16; ++condition) {
    for (const bool allSet : {false, true}) {
      Machine machine;
      Load(machine, {static_cast<std::uint8_t>(0x70 | condition), 0x01, 0x41, 0xCB});
      machine.regs.flags = allSet ? 0x0002 | kAllSet : 0x0002;
      ASSERT_EQ(RunRoutine(machine).stop, CpuStop::Returned);
      const bool taken = allSet ? takenAllSet[condition] : (condition & 1) != 0;
      EXPECT_EQ(machine.regs.cx, taken ? 0 : 1)
          << "opcode 0x" << std::hex << 0x70 + condition << (allSet ? " all set" : " all clear");
    }
  }
}

TEST(CallFar, PushesArgumentsFirstHighestThenReturnAddress) {
  Machine machine;
  Load(machine, {0x89, 0xE0, 0xCB});  // mov ax,sp; retf
  const std::uint16_t arguments[] = {0x1111, 0x2222, 0x3333};
  const FarCallResult result =
      CallFar(machine.memory, machine.regs, kCodeSegment, 0, arguments, 100);
  EXPECT_EQ(result.stop, CpuStop::Returned);
  EXPECT_EQ(result.cs, kReturnSegment);
  EXPECT_EQ(result.ip, kReturnOffset);
  EXPECT_EQ(result.instructions, 2u);
  EXPECT_EQ(machine.regs.ax, kStackTop - 10);
  EXPECT_EQ(machine.regs.sp, kStackTop - 6);  // RETF without imm16 leaves the arguments
  const auto word = [&](int offset) {
    return ReadWord(machine.memory, kDataSegment, static_cast<std::uint16_t>(kStackTop + offset));
  };
  EXPECT_EQ(word(-2), 0x1111);
  EXPECT_EQ(word(-4), 0x2222);
  EXPECT_EQ(word(-6), 0x3333);
  EXPECT_EQ(word(-8), kReturnSegment);
  EXPECT_EQ(word(-10), kReturnOffset);
}

struct UnknownCase {
  std::initializer_list<std::uint8_t> code{};
  std::uint16_t ip{};
  std::uint8_t opcode{};
};

TEST(CallFar, UnimplementedInstructionsStopAtTheirAddress) {
  const UnknownCase cases[] = {
      {{0x90, 0x90, 0xF4}, 2, 0xF4},                    // HLT
      {{0x0F}, 0, 0x0F},                                // POP CS
      {{0x90, 0xFF, 0xFF}, 1, 0xFF},                    // FF /7
      {{0xFF, 0x3E, 0x00, 0x01}, 0, 0xFF},              // FF /7 with a displacement
      {{0xFF, 0xD8}, 0, 0xFF},                          // far CALL through a register
      {{0xFE, 0xD0}, 0, 0xFE},                          // FE /2
      {{0xF7, 0xE0}, 0, 0xF7},                          // MUL
      {{0x8E, 0xC8}, 0, 0x8E},                          // MOV CS,AX
      {{0x8C, 0xE0}, 0, 0x8C},                          // sreg field 4
      {{0x8D, 0xC0}, 0, 0x8D},                          // LEA from a register
      {{0x8F, 0xC8}, 0, 0x8F},                          // 8F /1
      {{0xC7, 0x0E, 0x00, 0x01, 0x34, 0x12}, 0, 0xC7},  // C7 /1
      {{0x90, 0x2E, 0x26, 0xF4}, 1, 0xF4},              // reported at the first prefix
      {{0xF3, 0xA4}, 0, 0xF3},                          // REP MOVSB
      {{0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26,
        0x90},
       0,
       0x26},  // more prefixes than kMaxSegmentPrefixes
  };
  for (const UnknownCase& c : cases) {
    Machine machine;
    Load(machine, c.code);
    const Registers atEntry = machine.regs;
    const FarCallResult result = RunRoutine(machine);
    SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << int{c.opcode});
    EXPECT_EQ(result.stop, CpuStop::UnknownOpcode);
    EXPECT_EQ(result.cs, kCodeSegment);
    EXPECT_EQ(result.ip, c.ip);
    EXPECT_EQ(result.opcode, c.opcode);
    EXPECT_EQ(result.instructions, c.ip);  // only one-byte NOPs come before
    // Nothing of the instruction took effect: the state is the routine's entry state at c.ip.
    EXPECT_EQ(machine.regs.cs, kCodeSegment);
    EXPECT_EQ(machine.regs.ip, c.ip);
    EXPECT_EQ(machine.regs.sp, kEntrySp);
    EXPECT_EQ(machine.regs.ax, atEntry.ax);
    EXPECT_EQ(machine.regs.flags, atEntry.flags);
    EXPECT_EQ(ReadWord(machine.memory, kDataSegment, 0x0100), 0);
  }
}

TEST(CallFar, InstructionLimit) {
  Machine loop;
  Load(loop, {0x90, 0xEB, 0xFE});  // nop; jmp $
  const FarCallResult stopped = RunRoutine(loop, 500);
  EXPECT_EQ(stopped.stop, CpuStop::InstructionLimit);
  EXPECT_EQ(stopped.instructions, 500u);
  EXPECT_EQ(stopped.cs, kCodeSegment);
  EXPECT_EQ(stopped.ip, 1);

  // The limit counts instructions that ran: two are enough for NOP; RETF, one is not.
  for (const std::uint64_t limit : {0u, 1u, 2u}) {
    Machine machine;
    Load(machine, {0x90, 0xCB});
    const FarCallResult result = RunRoutine(machine, limit);
    EXPECT_EQ(result.stop, limit == 2 ? CpuStop::Returned : CpuStop::InstructionLimit) << limit;
    EXPECT_EQ(result.instructions, limit);
    EXPECT_EQ(result.ip, limit == 2 ? kReturnOffset : limit);
  }
}

// Random bytes run with random registers: the core executes what it implements, leaves the state
// untouched on anything else (the test then skips a byte), and under the sanitizer build never
// reads or writes out of bounds.
TEST(ExecuteInstruction, ArbitraryBytesRunOrStopCleanly) {
  std::mt19937 random(20240611);
  const auto word = [&] { return static_cast<std::uint16_t>(random()); };
  std::uint64_t executed = 0;
  for (int round = 0; round < 20; ++round) {
    Memory memory;
    std::generate_n(memory.bytes.get(), kMemoryBytes,
                    [&] { return static_cast<std::uint8_t>(random()); });
    Registers regs{word(), word(), word(), word(), word(), word(), word(),
                   word(), word(), word(), word(), word(), word(), 0x0002};
    for (int step = 0; step < 5000; ++step) {
      const Registers before = regs;
      if (ExecuteInstruction(memory, regs).result == StepResult::Executed) {
        ++executed;
        continue;
      }
      ASSERT_EQ(std::memcmp(&regs, &before, sizeof regs), 0) << "round " << round;
      regs.ip = static_cast<std::uint16_t>(regs.ip + 1);
    }
  }
  EXPECT_GT(executed, 20u * 5000u / 2);  // most random opcodes are implemented ones
}

}  // namespace
}  // namespace pc
