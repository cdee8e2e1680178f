// The BIOS keyboard buffer (16 words in the data area, 15 keys) and the INT 16h
// functions that read it: 00h/01h for the original keyboard, 10h/11h enhanced.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/memory.h"

namespace pc {

enum class KeyboardFunctions { Original, Enhanced };  // 00h/01h or 10h/11h

void ResetKeyboardBuffer(Memory& memory);
// Stores a key word (scan code high, character low) as the keyboard interrupt would.
// False when the buffer is full, where the BIOS would beep and drop the key.
bool PushKey(Memory& memory, std::uint16_t keyWord);
int KeysWaiting(const Memory& memory);
// No key stored: the head has caught up with the tail.
inline bool KeyBufferEmpty(const Memory& memory) {
  return bda::Word(memory, bda::kKeyboardBufferHead) == bda::Word(memory, bda::kKeyboardBufferTail);
}
// Function 01h/11h: the next key word, left in the buffer; none when empty.
std::optional<std::uint16_t> CheckKey(Memory& memory, KeyboardFunctions functions);
// Function 00h/10h: the next key word, removed; none when empty (the BIOS would wait).
std::optional<std::uint16_t> ReadKey(Memory& memory, KeyboardFunctions functions);
void FlushKeyboard(Memory& memory);

}  // namespace pc
