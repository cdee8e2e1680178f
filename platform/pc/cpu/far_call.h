// Calling a far routine on the core as a far CALL would, and running it until it returns.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/cpu/registers.h"
#include "platform/pc/memory.h"

namespace pc {

enum class CpuStop { Returned, UnknownOpcode, InstructionLimit };

struct FarCallResult {
  CpuStop stop{};
  std::uint16_t cs{}, ip{};      // where execution stopped
  std::uint8_t opcode{};         // UnknownOpcode: the opcode byte at cs:ip (after prefixes)
  std::uint64_t instructions{};  // instructions executed, a prefixed one counting once
};

// Pushes each near argument on SS:SP in the order given (the first ends highest on the stack),
// then a far return address (the caller's regs.cs:regs.ip at the time of the call), sets CS:IP
// to codeSegment:codeOffset and runs until CS:IP comes back to that return address.
//   Returned: CS:IP is the return address; cs/ip report it.
//   UnknownOpcode: an instruction the core does not implement; cs:ip and opcode are those of
//     that instruction and regs are as they were just before it.
//   InstructionLimit: the routine needed more than instructionLimit instructions; exactly
//     instructionLimit ran and cs:ip is the next one.
// The arguments stay on the stack unless the routine removes them (RETF imm16).
FarCallResult CallFar(Memory& memory, Registers& regs, std::uint16_t codeSegment,
                      std::uint16_t codeOffset, std::span<const std::uint16_t> nearArguments,
                      std::uint64_t instructionLimit);

}  // namespace pc
