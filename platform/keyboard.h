// Keyboard, clock and random-number services: the key poll, byte reads of the BIOS data
// area and the program's pseudo-random generator.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/fast_path.h"
#include "platform/runtime.h"

// The generator's state, 24 bits.
extern std::uint32_t RandomState;
inline constexpr std::uint32_t kRandomStart = 0x050000;
inline constexpr std::uint32_t kRandomMultiplier = 0xFD43FD;
inline constexpr std::uint32_t kRandomIncrement = 0xC39EC3;
inline constexpr std::uint32_t kRandomMask = 0xFFFFFF;

// The translation of one waiting keystroke (one or two bytes), or the empty string.
[[gnu::always_inline]] inline std::string PollKey(const CallSite& site = CallSite::current());
// Selects segment 0000h as the current segment (platform/real_mode.h), then reads the byte
// at offset through it.
std::uint8_t ReadBiosByte(const std::uint16_t& offset, const CallSite& site = CallSite::current());
void SeedRandom(const double& seed, const CallSite& site = CallSite::current());
[[gnu::always_inline]] inline float NextRandom(const CallSite& site = CallSite::current());

// The key poll and the generator run once a step of the walk, so they are inline. The poll
// runs inline when there is nothing to read: standard input is the console, no frontend
// keyboard to feed from, the BIOS buffer empty and Service not due; every other poll takes
// the full path, which runs the whole service from its start.
namespace platform {
std::string PollKeyFullPath(CallSite site);

// No key stored: the head word has caught up with the tail word.
[[gnu::always_inline]] inline bool KeyBufferEmpty() {
  const std::uint8_t* const bytes = gFastPath.memory->get();
  std::uint16_t head = 0;
  std::uint16_t tail = 0;
  std::memcpy(&head, bytes + kKeyBufferHeadAddress, sizeof head);
  std::memcpy(&tail, bytes + kKeyBufferTailAddress, sizeof tail);
  return head == tail;
}
// Whether host::Sync would bring emulated time up to the wall clock on the next call.
[[gnu::always_inline]] inline bool WallClockDueAtNextSync() {
  return *gFastPath.unlimited && ((*gFastPath.syncs + 1) & 15) == 0;
}
}  // namespace platform

inline std::string PollKey(const CallSite& site) {
  const platform::FastPath& fast = platform::gFastPath;
  const std::int64_t after_ns = platform::TimeAfterCall_ns();
  if (*fast.stdinIsConsole && *fast.nothingToFeed && platform::KeyBufferEmpty() &&
      !platform::WallClockDueAtNextSync() && !platform::ServiceDueAt(after_ns)) {
    // What Sync, Spend and the poll of an empty buffer do when nothing else is due.
    ++*fast.syncs;
    *fast.now_ns = after_ns;
    ++*fast.polls;
    return {};
  }
  return platform::PollKeyFullPath(site);
}

inline float NextRandom(const CallSite& site) {
  (void)site;
  platform::SpendCall();
  // Modulo 2^24: the 32-bit product wraps modulo 2^32, a multiple of 2^24, so the low
  // 24 bits are exact.
  RandomState = (RandomState * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  return static_cast<float>(RandomState) / 16777216.0f;
}
