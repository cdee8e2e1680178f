// The language runtime the program is written against: numeric conversions, failures
// with their numbered errors, and the run itself from start-up to exit.
#pragma once

#include <cmath>
#include <cstdint>

// Where a service was called from: the file and line of the call, taken by a default
// argument at the call site (the compilers' builtins, which both GCC and clang have).
struct CallSite {
  const char* file = "";
  std::uint32_t line = 0;
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    std::uint32_t line = __builtin_LINE()) {
    return {file, line};
  }
};

inline constexpr std::int16_t IllegalFunctionCall = 5;
inline constexpr std::int16_t Overflow = 6;
inline constexpr std::int16_t OutOfStringSpace = 14;

// Ends the run through the error report; never returns to the program.
[[noreturn]] void RaiseError(std::int16_t code, const CallSite& site);

// To the nearest integer, a tie going to the even one; outside -32768..32767 is Overflow.
[[gnu::always_inline]] inline std::int16_t RoundToInt16(
    double value, const CallSite& site = CallSite::current()) {
  // Inside +-32767.5 lrint rounds the same way (the processor's mode: to nearest, a half to
  // even) in one instruction, where nearbyint may be a library call. Everything else, not a
  // number included, takes the exact test.
  if (std::fabs(value) < 32767.5) return static_cast<std::int16_t>(std::lrint(value));
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseError(Overflow, site);
  return static_cast<std::int16_t>(rounded);
}

// The whole part toward minus infinity.
[[gnu::always_inline]] inline double FloorOf(double value) {
  return std::floor(value);
}

// Runs program() on the virtual PC the command line describes and returns the process's
// exit code: 0 after a normal end, 1 after an error report, a refusal to start or a failed
// output (trace, capture), 2 for a bad command line, 128 + N when signal N (or the window's
// close button, as SIGTERM) ended the run. No exception escapes it.
int RunProgram(int argc, const char* const* argv, void (*program)());
