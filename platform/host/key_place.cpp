/*
 * Builds PC key positions from an index and turns a position, with the modifiers and locks held,
 * into a keyboard word. KeyWordAt lets the locks change the name or the modifier first, then makes
 * one lookup in the PC key table.
 */
#include "platform/host/key_place.h"

#include <array>

#include "platform/pc/key_table.h"

namespace host {

// The index must be 0 to 25: 26 gives an empty name, which KeyWordAt takes as no key, and beyond
// that substr throws.
KeyPlace LetterPlace(int index) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  return {kLetters.substr(static_cast<std::size_t>(index), 1), {}, true, false};
}

KeyPlace DigitPlace(int index) {
  static constexpr std::array<std::string_view, 10> kDigitNames = {"1", "2", "3", "4", "5",
                                                                   "6", "7", "8", "9", "0"};
  return PlaceNamed(kDigitNames[static_cast<std::size_t>(index)]);
}

KeyPlace FunctionKeyPlace(int index) {
  static constexpr std::array<std::string_view, 12> kFunctionNames = {
      "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"};
  return PlaceNamed(kFunctionNames[static_cast<std::size_t>(index)]);
}

std::optional<std::uint16_t> KeyWordAt(const KeyPlace& place, const HeldKeys& held) {
  // Answered ahead of the table, because the Ctrl-Break word is 0000h and a zero from WordOf means
  // no word below.
  if (place.pause) {
    if (held.ctrl && !held.alt) return pc::kCtrlBreakWord;
    return std::nullopt;
  }
  if (place.name.empty()) return std::nullopt;
  std::string_view name = place.name;
  pc::KeyModifier modifier = pc::StrongestModifier(held.shift, held.ctrl, held.alt);
  if (held.numLock && !place.numLockName.empty()) {
    // With Num Lock on, Shift gives the keypad's cursor keys back; with Ctrl or Alt they
    // are the cursor keys whatever Num Lock says.
    if (modifier == pc::KeyModifier::None) {
      name = place.numLockName;
    } else if (modifier == pc::KeyModifier::Shift) {
      modifier = pc::KeyModifier::None;
    }
  }
  // Caps Lock and Shift cancel out, while Ctrl and Alt stay as they are.
  if (place.letter && held.capsLock) {
    if (modifier == pc::KeyModifier::None) {
      modifier = pc::KeyModifier::Shift;
    } else if (modifier == pc::KeyModifier::Shift) {
      modifier = pc::KeyModifier::None;
    }
  }
  const pc::KeyCap* key = pc::FindKeyCap(name);
  if (key == nullptr) return std::nullopt;
  const std::uint16_t word = pc::WordOf(*key, modifier);
  if (word == 0) return std::nullopt;
  return word;
}

}  // namespace host
