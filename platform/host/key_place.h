// A key of the host's keyboard as the PC key in the same place, and the word it gives with
// the modifiers and locks held: the window's keys (SDL's scancodes) and the page's
// (KeyboardEvent.code) both come to the PC through here and the PC's one key table
// (platform/pc/key_table.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct KeyPlace {
  std::string_view name;         // the PC key, by its name in the key table; empty: none
  std::string_view numLockName;  // the keypad's digit keys with Num Lock on, else empty
  bool letter = false;           // Caps Lock shifts it
  bool pause = false;            // the Pause key: with Ctrl, Ctrl-Break
};

// A key other than a letter, by its PC name (and the keypad digit it is with Num Lock on).
constexpr KeyPlace PlaceNamed(std::string_view name, std::string_view numLockName = {}) {
  return {name, numLockName, false, false};
}
inline constexpr KeyPlace kPausePlace{{}, {}, false, true};

struct HeldKeys {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
};

// The letters, the digits of the main block and the function keys, by their index: a to z,
// 1 to 9 then 0, F1 to F12.
KeyPlace LetterPlace(int index);
KeyPlace DigitPlace(int index);
KeyPlace FunctionKeyPlace(int index);

// The key word of the key pressed with these modifiers: Caps Lock shifts the letters, Num
// Lock turns the keypad into digits, Ctrl with Pause is Ctrl-Break (0000h). nullopt for a
// key the PC has not, or no word for the combination.
std::optional<std::uint16_t> KeyWordAt(const KeyPlace& place, const HeldKeys& held);

}  // namespace host
