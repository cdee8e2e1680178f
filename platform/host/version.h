// What --version says: the program's name, its version and the commit it was built from.
#pragma once

#include <string>

namespace host {

// One line, without the line end: "mazewalk 1.0.0 (commit 0123abcd4567)", the commit left
// out where the build did not know it.
std::string VersionLine();

}  // namespace host
