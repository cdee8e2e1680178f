// What the services' inline fast paths read and write, and nothing else: pointers to the
// fields of the run's one session (its machine and host) that they use. The pointers are
// constants, set before the program starts, so the compiler may keep them in registers
// across calls and, with link-time optimisation, address the fields directly. The service
// headers the program includes thus know no host and no PC. Internal to the platform layer,
// as the session is.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct FastPath {
  // Emulated time (pc::Timer::now_ns), the host's next deadline (host::Host::deadline_ns):
  // Service is due once a call's time reaches it, and what a call costs
  // (host::Pacing::callCost_ns).
  std::int64_t* now_ns = nullptr;
  const std::int64_t* deadline_ns = nullptr;
  const std::int64_t* callCost_ns = nullptr;
  // The display (pc::Display): its pixels, the mode's size (0 in text modes), the change
  // count frontends watch, and whether a display operation has run (Session::displayUsed).
  std::vector<std::uint8_t>* pixels = nullptr;
  const int* width_px = nullptr;
  const int* height_px = nullptr;
  std::uint64_t* changes = nullptr;
  const bool* displayUsed = nullptr;
  // The key poll: whether DOS's standard input is the console (pc::Dos::stdinIsConsole), the
  // machine's memory with the BIOS keyboard buffer's head and tail words in it, the host's
  // count of syncs (host::Host::syncs) and whether the run is at full speed
  // (host::Pacing::unlimited), whether the frontend has no keyboard to feed from
  // (Session::nothingToFeed) and the polls so far (Session::polls).
  const bool* stdinIsConsole = nullptr;
  const std::unique_ptr<std::uint8_t[]>* memory = nullptr;
  std::uint32_t* syncs = nullptr;
  const bool* unlimited = nullptr;
  const bool* nothingToFeed = nullptr;
  std::uint64_t* polls = nullptr;
  // The random generator's state (Session::randomState).
  std::uint32_t* randomState = nullptr;
};

extern const FastPath gFastPath;

// The keyboard buffer's head and tail words: linear addresses in the BIOS data area.
inline constexpr std::uint32_t kKeyBufferHeadAddress = 0x41A;
inline constexpr std::uint32_t kKeyBufferTailAddress = 0x41C;

// What host::Spend does once a call's time has reached the deadline: the host's Service.
void ServiceNow();

// One service call's worth of emulated time (host::Spend).
[[gnu::always_inline]] inline void SpendCall() {
  const FastPath& fast = gFastPath;
  *fast.now_ns += *fast.callCost_ns;
  if (*fast.now_ns >= *fast.deadline_ns) ServiceNow();
}

// For the fast paths, which spend a call's time themselves when Service has nothing to do
// for the call, and otherwise leave everything to their full paths: the emulated time after
// one more call, and whether Service is due then. A fast path computes these first, whatever
// it decides, so that a run of inlined calls keeps them in registers.
[[gnu::always_inline]] inline std::int64_t TimeAfterCall_ns() {
  return *gFastPath.now_ns + *gFastPath.callCost_ns;
}
[[gnu::always_inline]] inline bool ServiceDueAt(std::int64_t time_ns) {
  return time_ns >= *gFastPath.deadline_ns;
}

}  // namespace platform
