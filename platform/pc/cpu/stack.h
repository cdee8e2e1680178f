// The stack at SS:SP: words pushed downwards, SP wrapping within the stack segment.
#pragma once

#include <cstdint>

#include "platform/pc/cpu/registers.h"
#include "platform/pc/memory.h"

namespace pc {

void Push(Memory& memory, Registers& regs, std::uint16_t value);
std::uint16_t Pop(const Memory& memory, Registers& regs);

}  // namespace pc
