#include "platform/host/window/key_map.h"

#include <array>
#include <string_view>

#include "platform/pc/key_table.h"

namespace host::window {
namespace {

struct Place {
  SDL_Scancode scancode;
  std::string_view name;         // the PC key, by its name in the key table
  std::string_view numLockName;  // the keypad's digit keys with Num Lock on, else empty
};

// Keys that are not a letter, a digit of the main block or a function key.
constexpr std::array kPlaces = {
    Place{SDL_SCANCODE_RETURN, "enter", {}},
    Place{SDL_SCANCODE_ESCAPE, "esc", {}},
    Place{SDL_SCANCODE_BACKSPACE, "backspace", {}},
    Place{SDL_SCANCODE_TAB, "tab", {}},
    Place{SDL_SCANCODE_SPACE, "space", {}},
    Place{SDL_SCANCODE_MINUS, "-", {}},
    Place{SDL_SCANCODE_EQUALS, "=", {}},
    Place{SDL_SCANCODE_LEFTBRACKET, "[", {}},
    Place{SDL_SCANCODE_RIGHTBRACKET, "]", {}},
    Place{SDL_SCANCODE_BACKSLASH, "\\", {}},
    Place{SDL_SCANCODE_NONUSHASH, "\\", {}},
    Place{SDL_SCANCODE_SEMICOLON, ";", {}},
    Place{SDL_SCANCODE_APOSTROPHE, "'", {}},
    Place{SDL_SCANCODE_GRAVE, "`", {}},
    Place{SDL_SCANCODE_COMMA, ",", {}},
    Place{SDL_SCANCODE_PERIOD, ".", {}},
    Place{SDL_SCANCODE_SLASH, "/", {}},
    Place{SDL_SCANCODE_PRINTSCREEN, "prtsc", {}},
    Place{SDL_SCANCODE_INSERT, "ins", {}},
    Place{SDL_SCANCODE_DELETE, "del", {}},
    Place{SDL_SCANCODE_HOME, "home", {}},
    Place{SDL_SCANCODE_END, "end", {}},
    Place{SDL_SCANCODE_PAGEUP, "pgup", {}},
    Place{SDL_SCANCODE_PAGEDOWN, "pgdn", {}},
    Place{SDL_SCANCODE_UP, "up", {}},
    Place{SDL_SCANCODE_DOWN, "down", {}},
    Place{SDL_SCANCODE_LEFT, "left", {}},
    Place{SDL_SCANCODE_RIGHT, "right", {}},
    Place{SDL_SCANCODE_KP_DIVIDE, "kp-slash", {}},
    Place{SDL_SCANCODE_KP_MULTIPLY, "kp-star", {}},
    Place{SDL_SCANCODE_KP_MINUS, "kp-minus", {}},
    Place{SDL_SCANCODE_KP_PLUS, "kp-plus", {}},
    Place{SDL_SCANCODE_KP_ENTER, "kp-enter", {}},
    Place{SDL_SCANCODE_KP_0, "kp-ins", "kp-0"},
    Place{SDL_SCANCODE_KP_1, "kp-end", "kp-1"},
    Place{SDL_SCANCODE_KP_2, "kp-down", "kp-2"},
    Place{SDL_SCANCODE_KP_3, "kp-pgdn", "kp-3"},
    Place{SDL_SCANCODE_KP_4, "kp-left", "kp-4"},
    Place{SDL_SCANCODE_KP_5, "kp-center", "kp-5"},
    Place{SDL_SCANCODE_KP_6, "kp-right", "kp-6"},
    Place{SDL_SCANCODE_KP_7, "kp-home", "kp-7"},
    Place{SDL_SCANCODE_KP_8, "kp-up", "kp-8"},
    Place{SDL_SCANCODE_KP_9, "kp-pgup", "kp-9"},
    Place{SDL_SCANCODE_KP_PERIOD, "kp-del", "kp-dot"},
};

constexpr std::array<std::string_view, 10> kDigitNames = {"1", "2", "3", "4", "5",
                                                          "6", "7", "8", "9", "0"};
constexpr std::array<std::string_view, 12> kFunctionNames = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                                             "f7", "f8", "f9", "f10", "f11", "f12"};

struct Found {
  std::string_view name;
  bool letter = false;
  bool digitWithNumLock = false;
};

Found PcKeyAt(SDL_Scancode scancode, bool numLock) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
    return {kLetters.substr(static_cast<std::size_t>(scancode - SDL_SCANCODE_A), 1), true, false};
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return {kDigitNames[static_cast<std::size_t>(scancode - SDL_SCANCODE_1)], false, false};
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return {kFunctionNames[static_cast<std::size_t>(scancode - SDL_SCANCODE_F1)], false, false};
  }
  for (const Place& place : kPlaces) {
    if (place.scancode != scancode) continue;
    if (numLock && !place.numLockName.empty()) return {place.numLockName, false, true};
    return {place.name, false, false};
  }
  return {};
}

}  // namespace

std::optional<std::uint16_t> KeyWordOf(SDL_Scancode scancode, std::uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if (scancode == SDL_SCANCODE_PAUSE) {
    if (ctrl && !alt) return pc::kCtrlBreakWord;
    return std::nullopt;
  }
  Found found = PcKeyAt(scancode, (modifiers & KMOD_NUM) != 0);
  if (found.name.empty()) return std::nullopt;
  pc::KeyModifier modifier = pc::StrongestModifier(shift, ctrl, alt);
  if (found.digitWithNumLock && modifier != pc::KeyModifier::None) {
    // With Num Lock on, Shift gives the keypad's cursor keys back; with Ctrl or Alt they
    // are the cursor keys whatever Num Lock says.
    found = PcKeyAt(scancode, false);
    if (modifier == pc::KeyModifier::Shift) modifier = pc::KeyModifier::None;
  }
  if (found.letter && (modifiers & KMOD_CAPS) != 0) {
    if (modifier == pc::KeyModifier::None) {
      modifier = pc::KeyModifier::Shift;
    } else if (modifier == pc::KeyModifier::Shift) {
      modifier = pc::KeyModifier::None;
    }
  }
  const pc::KeyCap* key = pc::FindKeyCap(found.name);
  if (key == nullptr) return std::nullopt;
  const std::uint16_t word = pc::WordOf(*key, modifier);
  if (word == 0) return std::nullopt;
  return word;
}

bool SwitchesFullScreen(SDL_Scancode scancode, std::uint16_t modifiers) {
  return scancode == SDL_SCANCODE_RETURN && (modifiers & KMOD_ALT) != 0;
}

}  // namespace host::window
