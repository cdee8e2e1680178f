/*
 * Hands out ranges of the string space first-fit, walking the used ranges in offset order; a
 * release just erases the map entry, so neighbouring gaps merge by themselves.
 */
#include "platform/string_space.h"

#include "platform/pc/program_memory.h"

namespace platform {

std::optional<std::uint16_t> ReserveStringData(StringSpace& space, std::uint16_t bytes) {
  if (bytes == 0) return std::uint16_t{0};
  std::uint32_t start = pc::kStringSpaceStart;
  for (const auto& [offset, size] : space.used) {
    // With a range at start + 10, a request for 10 bytes fits before it, while one for 11 moves
    // start past that range.
    if (offset - start >= bytes) break;
    start = static_cast<std::uint32_t>(offset) + size;
  }
  if (start + bytes > pc::kStringSpaceEnd) return std::nullopt;
  const auto offset = static_cast<std::uint16_t>(start);
  space.used.emplace(offset, bytes);
  space.usedBytes += bytes;
  return offset;
}

void ReleaseStringData(StringSpace& space, std::uint16_t offset) {
  if (offset == 0) return;
  const auto found = space.used.find(offset);
  if (found == space.used.end()) return;
  space.usedBytes -= found->second;
  space.used.erase(found);
}

}  // namespace platform
