/*
 * Builds a call frame on the emulated stack, then steps ExecuteInstruction until CS:IP matches the
 * saved caller address, which serves both as the pushed return address and as the loop's end mark.
 */
#include "platform/pc/cpu/far_call.h"

#include "platform/pc/cpu/execute.h"
#include "platform/pc/cpu/stack.h"

namespace pc {

FarCallResult CallFar(Memory& memory, Registers& regs, std::uint16_t codeSegment,
                      std::uint16_t codeOffset, std::span<const std::uint16_t> nearArguments,
                      std::uint64_t instructionLimit) {
  for (const std::uint16_t argument : nearArguments)
    Push(memory, regs, argument);
  const std::uint16_t returnSegment = regs.cs;
  const std::uint16_t returnOffset = regs.ip;
  Push(memory, regs, returnSegment);
  // The offset goes last and so lies at the lower address, where a far return pops IP before CS.
  Push(memory, regs, returnOffset);
  regs.cs = codeSegment;
  regs.ip = codeOffset;

  FarCallResult result;
  while (regs.cs != returnSegment || regs.ip != returnOffset) {
    // The loop condition is tested first, so a routine that returns on exactly its last permitted
    // instruction still counts as Returned.
    if (result.instructions == instructionLimit) {
      result.stop = CpuStop::InstructionLimit;
      result.cs = regs.cs;
      result.ip = regs.ip;
      return result;
    }
    const StepOutcome step = ExecuteInstruction(memory, regs);
    if (step.result == StepResult::UnknownOpcode) {
      result.stop = CpuStop::UnknownOpcode;
      result.cs = regs.cs;
      result.ip = regs.ip;
      result.opcode = step.opcode;
      return result;
    }
    ++result.instructions;
  }
  result.stop = CpuStop::Returned;
  result.cs = regs.cs;
  result.ip = regs.ip;
  return result;
}

}  // namespace pc
