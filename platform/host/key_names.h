// Key names of the command line (--press) and the key words of the PC's keyboard that they
// stand for (platform/pc/key_table.h), as the enhanced BIOS functions deliver them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// A key of the table by its name ("a", "1", "space", "enter", "esc", "f1".."f12", "up",
// "pgdn", "kp-enter", ...; any case) or a character that a key types ("A" is Shift-A),
// optionally after "shift-", "ctrl-" or "alt-" ("ctrl-c", "alt-x", "shift-tab"); or
// "ctrl-break" (the word 0000h). None for any other name, and for a key that gives no word
// with that modifier ("ctrl-1").
std::optional<std::uint16_t> KeyWordForName(std::string_view name);

}  // namespace host
