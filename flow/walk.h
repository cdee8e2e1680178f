// The maze walk: a walker grows a tree of one-pixel corridors from the centre of the
// screen, reading the picture back to decide where it may go. The screen is the maze's
// only record.
#pragma once

#include <cstdint>

struct WalkState {
  float x = 0;      // walker column, 0 = left edge
  float y = 0;      // walker row, 0 = top edge
  float count = 0;  // candidates found in the current step
  std::int16_t candX[4] = {};
  std::int16_t candY[4] = {};
};

inline constexpr float StartX = 160;
inline constexpr float StartY = 100;
inline constexpr std::int16_t TrailColour = 14;
inline constexpr std::int16_t DeadEndColour = 9;
inline constexpr std::int16_t BackgroundColour = 0;

extern WalkState walk;

void ResetWalk();
void WalkStep();
float IsOpenCell(float& px, float& py);
void FindTrailNeighbour(float& px, float& py, float& qx, float& qy);
