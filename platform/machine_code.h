// Calls into machine code that the program keeps in its data: the routine runs for real on
// the virtual PC's x86 core.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/runtime.h"

// Runs a far routine at (current segment : entry offset). nearAddresses are the near
// addresses of the program's variables in its data segment; the last one is that of the
// variable holding the entry offset. The others are pushed in order (the first ends
// highest), then a far return address; the entry-offset address is taken off again, so the
// routine sees only its own arguments and removes them itself (RETF n). It runs with
// DS = SS = ES = the data segment on a stack of its own below the top of that segment.
// No addresses, an opcode the core does not implement, or more than kMachineCodeLimit
// instructions: IllegalFunctionCall.
void CallAbsolute(std::initializer_list<std::uint16_t> nearAddresses,
                  const CallSite& site = CallSite::current());

// Far more than any routine of the program needs: a copy of 65,535 bytes runs 524,302
// instructions (eight a byte and 22 around them).
inline constexpr std::uint64_t kMachineCodeLimit = 4'000'000;
