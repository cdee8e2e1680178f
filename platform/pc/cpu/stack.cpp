/*
 * Moves words between emulated memory and the stack, with SP addressing the last word pushed: Push
 * decrements before writing, Pop reads before incrementing.
 */
#include "platform/pc/cpu/stack.h"

namespace pc {

void Push(Memory& memory, Registers& regs, std::uint16_t value) {
  regs.sp = static_cast<std::uint16_t>(regs.sp - 2);
  WriteWord(memory, regs.ss, regs.sp, value);
}

std::uint16_t Pop(const Memory& memory, Registers& regs) {
  const std::uint16_t value = ReadWord(memory, regs.ss, regs.sp);
  regs.sp = static_cast<std::uint16_t>(regs.sp + 2);
  return value;
}

}  // namespace pc
