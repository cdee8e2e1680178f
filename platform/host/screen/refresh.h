// The display's refresh: the PC's adapters put out 60 frames a second (in round figures),
// and the screen is looked at no more often than that.
#pragma once

#include <cstdint>

namespace host::screen {

inline constexpr std::int64_t kRefresh_ns = 1'000'000'000 / 60;

}  // namespace host::screen
