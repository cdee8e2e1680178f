// The shape of the PC's monitor, which every frontend keeps its picture to whatever the
// mode's pixels: 4 wide for 3 high.
#pragma once

namespace host {

inline constexpr int kMonitorWidth = 4;
inline constexpr int kMonitorHeight = 3;

}  // namespace host
