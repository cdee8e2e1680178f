/*
 * Builds the line from two build macros; MAZEWALK_VERSION must be a string literal, joined at
 * compile time.
 */
#include "platform/host/version.h"

namespace host {

std::string VersionLine() {
  std::string line = "mazewalk " MAZEWALK_VERSION;
  if (const std::string commit = MAZEWALK_COMMIT; !commit.empty()) {
    line += " (commit " + commit + ")";
  }
  return line;
}

}  // namespace host
