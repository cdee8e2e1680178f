// Executes one 8086 instruction at a time.
#pragma once

#include <cstdint>

#include "platform/pc/cpu/registers.h"
#include "platform/pc/memory.h"

namespace pc {

enum class StepResult : std::uint8_t { Executed, UnknownOpcode };

struct StepOutcome {
  StepResult result{StepResult::Executed};
  std::uint8_t opcode{};  // the opcode byte, after any segment-override prefixes
};

// A run of more segment-override prefixes than this is reported as an unknown opcode (the
// prefix byte), so that a segment full of prefix bytes cannot keep one instruction going forever.
inline constexpr int kMaxSegmentPrefixes = 14;

// Executes the instruction at CS:IP and leaves CS:IP at the next one. An opcode, or a group
// extension in its ModRM reg field, that this core does not implement yields UnknownOpcode; the
// registers and memory are then exactly as before the instruction, so CS:IP still points at it
// (at its first prefix, if it has any).
StepOutcome ExecuteInstruction(Memory& memory, Registers& regs);

}  // namespace pc
