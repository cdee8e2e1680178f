// Keyboard, clock and random-number services: the key poll, byte reads of the BIOS data
// area and the program's pseudo-random generator.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime.h"

// The generator's state, 24 bits.
extern std::uint32_t RandomState;
inline constexpr std::uint32_t kRandomStart = 0x050000;

// The translation of one waiting keystroke (one or two bytes), or the empty string.
std::string PollKey(const CallSite& site = CallSite::current());
// Selects segment 0000h as the current segment (platform/real_mode.h), then reads the byte
// at offset through it.
std::uint8_t ReadBiosByte(const std::uint16_t& offset, const CallSite& site = CallSite::current());
void SeedRandom(const double& seed, const CallSite& site = CallSite::current());
float NextRandom(const CallSite& site = CallSite::current());
