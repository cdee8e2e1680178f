// The bookkeeping of the string space in the program's data segment: which ranges of it
// hold string data. Internal to the platform layer; the program sees platform/strings.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace platform {

struct StringSpace {
  std::map<std::uint16_t, std::uint16_t> used;  // data offset -> bytes, in offset order
  std::uint32_t usedBytes = 0;
};

// The data offset of a free range of that many bytes (the lowest that fits), now in use;
// nothing when no free range is large enough. Zero bytes take no space and give offset 0.
std::optional<std::uint16_t> ReserveStringData(StringSpace& space, std::uint16_t bytes);
// Gives a range back. Offset 0 (no data) is ignored.
void ReleaseStringData(StringSpace& space, std::uint16_t offset);

}  // namespace platform
