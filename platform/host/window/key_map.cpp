/*
 * Turns an SDL key press into the PC's key word in two steps: PlaceOf finds the key's place from
 * its scancode alone, then KeyWordOf hands that place and the modifiers held to KeyWordAt.
 * Letters, digits and function keys are found by arithmetic on the scancode, the other keys by a
 * search of kPlaces. Nothing here keeps state between calls. TakeKey asks SwitchesFullScreen
 * first, so Alt+Enter never reaches KeyWordOf from there.
 */
#include "platform/host/window/key_map.h"

#include <array>

#include "platform/host/key_place.h"

namespace host::window {
namespace {

// One row of kPlaces. Two scancodes may share a place, as BACKSLASH and NONUSHASH do, but a
// scancode listed twice would only ever give its first row.
struct Place {
  SDL_Scancode scancode;
  KeyPlace place;
};

// Keys that are not a letter, a digit of the main block or a function key.
constexpr std::array kPlaces = {
    Place{SDL_SCANCODE_RETURN, PlaceNamed("enter")},
    Place{SDL_SCANCODE_ESCAPE, PlaceNamed("esc")},
    Place{SDL_SCANCODE_BACKSPACE, PlaceNamed("backspace")},
    Place{SDL_SCANCODE_TAB, PlaceNamed("tab")},
    Place{SDL_SCANCODE_SPACE, PlaceNamed("space")},
    Place{SDL_SCANCODE_MINUS, PlaceNamed("-")},
    Place{SDL_SCANCODE_EQUALS, PlaceNamed("=")},
    Place{SDL_SCANCODE_LEFTBRACKET, PlaceNamed("[")},
    Place{SDL_SCANCODE_RIGHTBRACKET, PlaceNamed("]")},
    Place{SDL_SCANCODE_BACKSLASH, PlaceNamed("\\")},
    Place{SDL_SCANCODE_NONUSHASH, PlaceNamed("\\")},
    Place{SDL_SCANCODE_SEMICOLON, PlaceNamed(";")},
    Place{SDL_SCANCODE_APOSTROPHE, PlaceNamed("'")},
    Place{SDL_SCANCODE_GRAVE, PlaceNamed("`")},
    Place{SDL_SCANCODE_COMMA, PlaceNamed(",")},
    Place{SDL_SCANCODE_PERIOD, PlaceNamed(".")},
    Place{SDL_SCANCODE_SLASH, PlaceNamed("/")},
    Place{SDL_SCANCODE_PRINTSCREEN, PlaceNamed("prtsc")},
    Place{SDL_SCANCODE_INSERT, PlaceNamed("ins")},
    Place{SDL_SCANCODE_DELETE, PlaceNamed("del")},
    Place{SDL_SCANCODE_HOME, PlaceNamed("home")},
    Place{SDL_SCANCODE_END, PlaceNamed("end")},
    Place{SDL_SCANCODE_PAGEUP, PlaceNamed("pgup")},
    Place{SDL_SCANCODE_PAGEDOWN, PlaceNamed("pgdn")},
    Place{SDL_SCANCODE_UP, PlaceNamed("up")},
    Place{SDL_SCANCODE_DOWN, PlaceNamed("down")},
    Place{SDL_SCANCODE_LEFT, PlaceNamed("left")},
    Place{SDL_SCANCODE_RIGHT, PlaceNamed("right")},
    Place{SDL_SCANCODE_KP_DIVIDE, PlaceNamed("kp-slash")},
    Place{SDL_SCANCODE_KP_MULTIPLY, PlaceNamed("kp-star")},
    Place{SDL_SCANCODE_KP_MINUS, PlaceNamed("kp-minus")},
    Place{SDL_SCANCODE_KP_PLUS, PlaceNamed("kp-plus")},
    Place{SDL_SCANCODE_KP_ENTER, PlaceNamed("kp-enter")},
    Place{SDL_SCANCODE_KP_0, PlaceNamed("kp-ins", "kp-0")},
    Place{SDL_SCANCODE_KP_1, PlaceNamed("kp-end", "kp-1")},
    Place{SDL_SCANCODE_KP_2, PlaceNamed("kp-down", "kp-2")},
    Place{SDL_SCANCODE_KP_3, PlaceNamed("kp-pgdn", "kp-3")},
    Place{SDL_SCANCODE_KP_4, PlaceNamed("kp-left", "kp-4")},
    Place{SDL_SCANCODE_KP_5, PlaceNamed("kp-center", "kp-5")},
    Place{SDL_SCANCODE_KP_6, PlaceNamed("kp-right", "kp-6")},
    Place{SDL_SCANCODE_KP_7, PlaceNamed("kp-home", "kp-7")},
    Place{SDL_SCANCODE_KP_8, PlaceNamed("kp-up", "kp-8")},
    Place{SDL_SCANCODE_KP_9, PlaceNamed("kp-pgup", "kp-9")},
    Place{SDL_SCANCODE_KP_PERIOD, PlaceNamed("kp-del", "kp-dot")},
    Place{SDL_SCANCODE_PAUSE, kPausePlace},
};

KeyPlace PlaceOf(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    // Counts from A as 0: C is scancode 6 and A is 4, so C gives 2.
    return LetterPlace(scancode - SDL_SCANCODE_A);
  }
  // SDL numbers the digits 1 to 9 and then 0, as they lie on the keyboard, so the range ends at 0:
  // key 1 gives index 0, key 9 gives 8 and key 0 gives 9.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return DigitPlace(scancode - SDL_SCANCODE_1);
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return FunctionKeyPlace(scancode - SDL_SCANCODE_F1);
  }
  for (const Place& place : kPlaces) {
    if (place.scancode == scancode) return place.place;
  }
  // A key found nowhere above, such as F13 or Shift itself, gets an empty place.
  return {};
}

}  // namespace

std::optional<std::uint16_t> KeyWordOf(SDL_Scancode scancode, std::uint16_t modifiers) {
  // The five flags go by position: Shift, Ctrl, Alt, Caps Lock, Num Lock. All are bool, so two
  // swapped would still compile. Each of the first three masks covers the left and the right key.
  return KeyWordAt(PlaceOf(scancode), {(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                                       (modifiers & KMOD_ALT) != 0, (modifiers & KMOD_CAPS) != 0,
                                       (modifiers & KMOD_NUM) != 0});
}

bool SwitchesFullScreen(SDL_Scancode scancode, std::uint16_t modifiers) {
  // Other modifiers don't matter, so Ctrl+Alt+Enter switches too; the keypad's Enter has its own
  // scancode and does not.
  return scancode == SDL_SCANCODE_RETURN && (modifiers & KMOD_ALT) != 0;
}

}  // namespace host::window
