// The BIOS data area service: byte reads of the data area as the BIOS keeps it now, the
// timer tick's low byte among them (the program's clock).
#pragma once

#include <cstdint>

#include "platform/runtime.h"

// Selects segment 0000h as the current segment (platform/real_mode.h), then reads the byte
// at offset through it.
std::uint8_t ReadBiosByte(const std::uint16_t& offset, const CallSite& site = CallSite::current());
