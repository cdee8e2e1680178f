// The window an X screensaver host gives the program it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::window {

// The window a screensaver gives its hack in XSCREENSAVER_WINDOW, when set to a window id.
std::optional<std::uint64_t> ScreensaverWindow();
// The window an X screensaver's hack draws on with -root: the screensaver's own
// (XSCREENSAVER_WINDOW), else a virtual root that a top-level window names in its
// __SWM_VROOT property (as some window managers have), else the screen's root window.
// nullopt, with a line saying why, when there is no X display.
std::optional<std::uint64_t> HackRootWindow(std::string& error);
// A window id, decimal or 0x hexadecimal; nullopt when it is not one.
std::optional<std::uint64_t> ParseWindowId(std::string_view text);

}  // namespace host::window
