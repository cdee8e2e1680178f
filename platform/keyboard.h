// The keyboard, clock and random-number services, the program's one header for them. The
// keyboard is here: the key poll, which never waits. The clock, read in the BIOS data area
// (bios.h), and the random generator (random.h) are services of their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/bios.h"
#include "platform/fast_path.h"
#include "platform/random.h"
#include "platform/runtime.h"

// The translation of one waiting keystroke (one or two bytes), or the empty string.
[[gnu::always_inline]] inline std::string PollKey(const CallSite& site = CallSite::current());

// The key poll runs once a step of the walk, so it is inline when there is nothing to read:
// standard input is the console, no frontend keyboard to feed from, the BIOS buffer empty
// and Service not due; every other poll takes the full path, which runs the whole service
// from its start.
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
