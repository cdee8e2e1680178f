// The character keys of a US 101-key keyboard: which scan code types each character, and
// the word the BIOS gives for a key held with Alt. Shared by the terminal's key decoder and
// the command line's key names.
#pragma once

#include <cstdint>

namespace host {

// The scan code of the key that types the character, plain or shifted (Esc and Tab
// included); 0 for a character no key types.
std::uint8_t ScanCodeOfCharacter(std::uint8_t character);

// The key word of a character key held with Alt: the digit row has scan codes of its own
// (Alt-1 7800h … Alt-= 8300h), the space bar keeps its character, the other keys give
// their scan code with character 0.
std::uint16_t AltKeyWord(std::uint8_t scan);

}  // namespace host
