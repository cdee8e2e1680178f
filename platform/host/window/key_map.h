// The host's keys as the PC's: each key of the window's keyboard is the PC key in the same
// place (SDL's scancodes are places on a US layout), and its word comes from the PC's key
// table (platform/pc/key_table.h) with the strongest modifier held.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace host::window {

// The key word of the key pressed with these modifiers (SDL_Keymod bits): Caps Lock shifts
// the letters, Num Lock turns the keypad into digits, Ctrl with Pause is Ctrl-Break (0000h).
// nullopt for a key the PC has not, or no word for the combination.
std::optional<std::uint16_t> KeyWordOf(SDL_Scancode scancode, std::uint16_t modifiers);

// Alt+Enter switches the window between full screen and not: the window's own key, not
// the PC's.
bool SwitchesFullScreen(SDL_Scancode scancode, std::uint16_t modifiers);

}  // namespace host::window
