// --help: the options' text, laid out from the same table of options the parser reads.
#pragma once

#include <string>

namespace host {

std::string HelpText();

}  // namespace host
