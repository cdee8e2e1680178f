// The program's byte strings: counted strings of up to 32,767 bytes of any value whose data
// lives in the string space of the program's data segment, where machine code can reach it.
// A string gives its space back when it goes. Strings belong to the run they were made in:
// once a new session has started, a string of an earlier one reads as empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime.h"

namespace platform {
struct StringSpace;
}

inline constexpr std::int16_t kMaxStringLength = 32767;

struct ByteString {
  ByteString() = default;
  ByteString(ByteString&& other) noexcept;
  ByteString& operator=(ByteString&& other) noexcept;
  // Copies are made with CopyString, which can run out of string space.
  ByteString(const ByteString&) = delete;
  ByteString& operator=(const ByteString&) = delete;
  ~ByteString();

  std::weak_ptr<platform::StringSpace> space{};  // the run's string space, if not empty
  std::uint16_t offset = 0;                      // of the data in the data segment
  std::uint16_t length = 0;
};

// A string of length zero bytes. Length below 0: IllegalFunctionCall; no room: OutOfStringSpace.
ByteString NewString(const std::int16_t& length, const CallSite& site = CallSite::current());
// An independent copy.
ByteString CopyString(const ByteString& string, const CallSite& site = CallSite::current());
// string = string + tail: the result is a new string, the old one's space given back.
// Longer than kMaxStringLength or no room: OutOfStringSpace, and string stays as it was.
void AppendString(ByteString& string, const ByteString& tail,
                  const CallSite& site = CallSite::current());
// The four bytes of a 32-bit value, low byte first.
ByteString LongToBytes(const std::uint32_t& value, const CallSite& site = CallSite::current());

std::int16_t StringLength(const ByteString& string);
// The byte at a 0-based index; an index outside the string: IllegalFunctionCall.
std::uint8_t StringByte(const ByteString& string, const std::int16_t& index,
                        const CallSite& site = CallSite::current());
void SetStringByte(ByteString& string, const std::int16_t& index, const std::uint8_t& value,
                   const CallSite& site = CallSite::current());
// The near address of the data within the program's data segment (0 for an empty string).
// It stays put for the string's lifetime.
std::uint16_t StringAddress(const ByteString& string);
// The bytes, for the platform's and the tests' own use.
std::string StringContents(const ByteString& string);
