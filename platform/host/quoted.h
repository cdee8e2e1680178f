// Values from the command line and the file system as messages show them.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The text in single quotes, safe on one line of a terminal: control characters (C0, DEL
// and C1) and bytes that are not UTF-8 are escaped as \n, \r, \t or \xHH; the rest is kept.
std::string Quoted(std::string_view text);

}  // namespace host
