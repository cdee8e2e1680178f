// The window an X screensaver host gives the program it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host::window {

// The window a screensaver gives its hack in XSCREENSAVER_WINDOW, when set to a window id.
std::optional<std::uint64_t> ScreensaverWindow();
// A window id, decimal or 0x hexadecimal; nullopt when it is not one.
std::optional<std::uint64_t> ParseWindowId(std::string_view text);

}  // namespace host::window
