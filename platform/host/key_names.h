// Key names of the command line (--press) and the key words of a 101-key keyboard that
// they stand for, as the enhanced BIOS functions deliver them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// "a", "A", "space", "enter", "esc", "f1".."f12", "up", "ctrl-c", "alt-x", "ctrl-break"
// (the word 0000h), ...
std::optional<std::uint16_t> KeyWordForName(std::string_view name);

}  // namespace host
