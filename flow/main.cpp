// mazewalk: an animated random maze on a virtual PC, until a key is pressed.
#include "flow/driver.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
  return RunProgram(argc, argv, RunDriver);
}
