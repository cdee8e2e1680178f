// The random-number service: the program's seedable pseudo-random generator, a 24-bit
// linear congruential generator whose state (RandomState) the session holds, with its start
// value (platform::kRandomStart).
#pragma once

#include <cstdint>

#include "platform/fast_path.h"
#include "platform/runtime.h"

inline constexpr std::uint32_t kRandomMultiplier = 0xFD43FD;
inline constexpr std::uint32_t kRandomIncrement = 0xC39EC3;
inline constexpr std::uint32_t kRandomMask = 0xFFFFFF;

// Replaces bits 8-23 of the state with 16 bits of the seed's pattern; draws nothing.
void SeedRandom(const double& seed, const CallSite& site = CallSite::current());
// Advances the state once: a value in [0, 1). Drawn once a step of the walk, so inline.
[[gnu::always_inline]] inline float NextRandom(const CallSite& site = CallSite::current());

inline float NextRandom(const CallSite& site) {
  (void)site;
  platform::SpendCall();
  std::uint32_t& state = *platform::gFastPath.randomState;
  // Modulo 2^24: the 32-bit product wraps modulo 2^32, a multiple of 2^24, so the low
  // 24 bits are exact.
  state = (state * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  return static_cast<float>(state) / 16777216.0f;
}
