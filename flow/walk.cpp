#include "flow/walk.h"

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

WalkState walk;

namespace {

// One candidate probe: an open cell joins the candidate list.
void Probe(float& tx, float& ty) {
  if (IsOpenCell(tx, ty) != 0) {
    const std::int16_t slot = RoundToInt16(walk.count);
    walk.candX[slot] = RoundToInt16(tx);
    walk.candY[slot] = RoundToInt16(ty);
    walk.count = walk.count + 1;
  }
}

}  // namespace

void ResetWalk() {
  ClearScreen();
  walk.x = StartX;
  walk.y = StartY;
}

void WalkStep() {
  PlotPixel(walk.x, walk.y, TrailColour);
  walk.count = 0;
  float tx = walk.x - 1;  // west
  float ty = walk.y;
  Probe(tx, ty);
  tx = walk.x + 1;  // east
  Probe(tx, ty);
  tx = walk.x;  // north
  ty = walk.y - 1;
  Probe(tx, ty);
  ty = walk.y + 1;  // south
  Probe(tx, ty);
  if (walk.count > 0) {
    const float r = NextRandom();
    // r has 24 significant bits and count at most 4: the product is exact and below count.
    const std::int16_t index = RoundToInt16(FloorOf(static_cast<double>(r) * walk.count));
    walk.x = walk.candX[index];
    walk.y = walk.candY[index];
  } else {
    PlotPixel(walk.x, walk.y, DeadEndColour);
    FindTrailNeighbour(walk.x, walk.y, walk.x, walk.y);
    if (walk.x == -1) ResetWalk();
  }
}

float IsOpenCell(float& px, float& py) {
  // Each lit pixel adds the truth value -1; off the screen reads -1 and counts as lit.
  std::int16_t lit = 0;
  const auto add = [&lit](std::int16_t colour) {
    lit = static_cast<std::int16_t>(lit + (colour != BackgroundColour ? -1 : 0));
  };
  add(ReadPixel(px + 1, py));
  add(ReadPixel(px - 1, py));
  add(ReadPixel(px, py - 1));
  add(ReadPixel(px, py + 1));
  add(ReadPixel(px, py));
  return lit == -1 ? -1.0f : 0.0f;
}

void FindTrailNeighbour(float& px, float& py, float& qx, float& qy) {
  // qx is stored before qy is computed; when qx is px and qy is py the values are still
  // right, as each branch leaves one of the two unchanged.
  if (ReadPixel(px - 1, py) == TrailColour) {
    qx = px - 1;
    qy = py;
  } else if (ReadPixel(px + 1, py) == TrailColour) {
    qx = px + 1;
    qy = py;
  } else if (ReadPixel(px, py - 1) == TrailColour) {
    qx = px;
    qy = py - 1;
  } else if (ReadPixel(px, py + 1) == TrailColour) {
    qx = px;
    qy = py + 1;
  } else {
    qx = -1;
    qy = -1;
  }
}
