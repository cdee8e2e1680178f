// What the page around the WebAssembly build reads of its run (web/page.js): the run's
// emulated seconds and key polls so far, for the tests and the benchmark, and the largest
// maze number at a speed, for its maze field. Exported to the page by cmake/web.cmake;
// plain C names, read between the run's turns.
#include <emscripten.h>

#include "platform/host/pace.h"
#include "platform/session.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE double mazewalk_emulated_s() {
  return static_cast<double>(platform::gSession.machine.timer.now_ns) / 1e9;
}

EMSCRIPTEN_KEEPALIVE double mazewalk_polls() {
  return static_cast<double>(platform::gSession.polls);
}

// 0 for a factor outside the speeds the command line takes.
EMSCRIPTEN_KEEPALIVE double mazewalk_largest_maze(double factor) {
  if (!(factor >= host::kLeastSpeed && factor <= host::kMostSpeed)) return 0;
  return host::LargestMazeNumber(host::Speed{factor});
}
}
