/*
 * Keeps the program's strings as bytes in the virtual machine's data segment, with each ByteString
 * owning one reserved range through an offset, a length and a weak link to its string space. New
 * strings get their range from Reserve, and moves, assignment and destruction pass it on or give
 * it back. Reads first check that the string belongs to the running session, so one left from an
 * earlier session acts as empty instead of reading memory that now holds something else.
 */
#include "platform/strings.h"

#include <utility>

#include "platform/pc/program_memory.h"
#include "platform/session.h"
#include "platform/string_space.h"

using platform::Session;
using platform::StringSpace;
using platform::TheSession;

namespace {

// The string space of the running session, if the string belongs to it.
std::shared_ptr<StringSpace> LiveSpace(const ByteString& string) {
  // An empty string has no space to lock and so also gives null here, which LiveLength turns into
  // 0.
  auto space = string.space.lock();
  if (space == nullptr || space != TheSession().strings) return nullptr;
  return space;
}

std::uint16_t LiveLength(const ByteString& string) {
  return LiveSpace(string) == nullptr ? 0 : string.length;
}

ByteString Reserve(Session& session, std::uint32_t length, const CallSite& site) {
  // The length is tested as 32 bits, before the narrowing below, so a joined length too large for
  // 16 bits is refused rather than wrapped.
  if (length > static_cast<std::uint32_t>(kMaxStringLength)) RaiseError(OutOfStringSpace, site);
  const auto bytes = static_cast<std::uint16_t>(length);
  const auto offset = platform::ReserveStringData(*session.strings, bytes);
  if (!offset) RaiseError(OutOfStringSpace, site);
  ByteString string;
  // An empty string holds no range: its offset is 0 and it stays unlinked from the space.
  if (bytes != 0) string.space = session.strings;
  string.offset = *offset;
  string.length = bytes;
  return string;
}

// Copies upward from the first byte, so the two ranges must not overlap. Callers meet this by
// copying into a range reserved while the source still holds its own.
void CopyBytes(pc::Memory& memory, std::uint16_t from, std::uint16_t to, std::uint16_t bytes) {
  for (std::uint16_t i = 0; i < bytes; ++i) {
    pc::WriteByte(
        memory, pc::kProgramDataSegment, static_cast<std::uint16_t>(to + i),
        pc::ReadByte(memory, pc::kProgramDataSegment, static_cast<std::uint16_t>(from + i)));
  }
}

void Release(ByteString& string) {
  // This locks the space the string came from, not the current session's, so an offset is never
  // given back to a space that did not issue it. If that space is gone, only the fields are
  // cleared.
  if (auto space = string.space.lock()) platform::ReleaseStringData(*space, string.offset);
  string.space.reset();
  string.offset = 0;
  string.length = 0;
}

}  // namespace

ByteString::ByteString(ByteString&& other) noexcept
    : space(std::move(other.space)), offset(other.offset), length(other.length) {
  // The source must end up empty, or its destructor would give back the range that the new string
  // now owns.
  other.space.reset();
  other.offset = 0;
  other.length = 0;
}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
  // Without this test, assigning a string to itself would release its range and lose its contents.
  if (this != &other) {
    Release(*this);
    space = std::move(other.space);
    offset = other.offset;
    length = other.length;
    other.space.reset();
    other.offset = 0;
    other.length = 0;
  }
  return *this;
}

ByteString::~ByteString() {
  Release(*this);
}

ByteString NewString(const std::int16_t& length, const CallSite& site) {
  if (length < 0) RaiseError(IllegalFunctionCall, site);
  Session& session = TheSession();
  ByteString string = Reserve(session, static_cast<std::uint32_t>(length), site);
  // A reserved range may still hold bytes of a released string, so it is cleared here.
  for (std::uint16_t i = 0; i < string.length; ++i) {
    pc::WriteByte(session.machine.memory, pc::kProgramDataSegment,
                  static_cast<std::uint16_t>(string.offset + i), 0);
  }
  return string;
}

ByteString CopyString(const ByteString& string, const CallSite& site) {
  Session& session = TheSession();
  const std::uint16_t length = LiveLength(string);
  ByteString copy = Reserve(session, length, site);
  CopyBytes(session.machine.memory, string.offset, copy.offset, length);
  return copy;
}

void AppendString(ByteString& string, const ByteString& tail, const CallSite& site) {
  Session& session = TheSession();
  const std::uint16_t head = LiveLength(string);
  const std::uint16_t more = LiveLength(tail);
  // The old range is still held at this point, so appending 2 bytes to 3 needs a free range of 5
  // elsewhere. If that fails, the error leaves the string as it was; and since it is replaced only
  // after both copies, a string can be appended to itself.
  ByteString joined = Reserve(session, std::uint32_t{head} + more, site);
  CopyBytes(session.machine.memory, string.offset, joined.offset, head);
  CopyBytes(session.machine.memory, tail.offset, static_cast<std::uint16_t>(joined.offset + head),
            more);
  string = std::move(joined);
}

ByteString LongToBytes(const std::uint32_t& value, const CallSite& site) {
  ByteString bytes = NewString(4, site);
  for (std::int16_t i = 0; i < 4; ++i) {
    // The low byte goes first: 0x12345678 is stored as 78, 56, 34, 12.
    SetStringByte(bytes, i, static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF), site);
  }
  return bytes;
}

std::int16_t StringLength(const ByteString& string) {
  return static_cast<std::int16_t>(LiveLength(string));
}

std::uint8_t StringByte(const ByteString& string, const std::int16_t& index, const CallSite& site) {
  // Valid indexes run from 0 to length - 1. An empty string, or one from an earlier session, has
  // length 0, so every index raises the error.
  if (index < 0 || index >= StringLength(string)) RaiseError(IllegalFunctionCall, site);
  return pc::ReadByte(TheSession().machine.memory, pc::kProgramDataSegment,
                      static_cast<std::uint16_t>(string.offset + index));
}

void SetStringByte(ByteString& string, const std::int16_t& index, const std::uint8_t& value,
                   const CallSite& site) {
  if (index < 0 || index >= StringLength(string)) RaiseError(IllegalFunctionCall, site);
  pc::WriteByte(TheSession().machine.memory, pc::kProgramDataSegment,
                static_cast<std::uint16_t>(string.offset + index), value);
}

std::uint16_t StringAddress(const ByteString& string) {
  // The offset holds only while the string keeps this range: appending moves the contents to
  // another one.
  return LiveLength(string) == 0 ? 0 : string.offset;
}

std::string StringContents(const ByteString& string) {
  const std::uint16_t length = LiveLength(string);
  // Built by length, so zero bytes within the string are kept.
  std::string bytes(length, '\0');
  const pc::Memory& memory = TheSession().machine.memory;
  for (std::uint16_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>(pc::ReadByte(memory, pc::kProgramDataSegment,
                                              static_cast<std::uint16_t>(string.offset + i)));
  }
  return bytes;
}
