// The command line's one table of options, read by both the parser (command_line.cpp) and
// --help (help.cpp): each option's names, what it takes and its paragraph of help; the names
// of each option's choices; and the lists of names that the errors and the help both write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/options.h"
#include "platform/pc/adapters.h"

namespace host {

// The options, in the order --help lists them. The parser finds an option's row by its
// name and reads its value with the parser for its id.
enum class OptionId {
  Display,
  Pixels,
  Cells,
  Fullscreen,
  Window,
  WindowId,
  Root,
  Fps,
  Speed,
  Clock,
  Press,
  Maze,
  Capture,
  Record,
  Trace,
  Adapter,
  StartMode,
  StartCursor,
  StartPage,
  StartScreen,
  StartTime,
  DosVersion,
  Version,
  Help,
};

enum class Takes {
  Nothing,  // a flag
  Value,    // the value placeholder says what
  // A value after '=', or the next argument when it is no option (does not begin with
  // '-'); else none, as a flag.
  MaybeValue,
  Choice,  // one of the names of the option's choices (ChoiceNames)
};

struct OptionRow {
  OptionId id;
  std::string_view name;
  std::string_view
      shortName;  // a single-dash name (-h, or -root as X's hacks have); empty when none
  Takes takes;
  std::string_view value;         // the placeholder of Takes::Value
  std::string_view help;          // one paragraph; --help wraps it
  std::string_view heading = {};  // starts a group of --help
};

inline constexpr OptionRow kOptions[] = {
    {OptionId::Display, "--display", "", Takes::Choice, "",
     "where the virtual screen is shown: this terminal, a window of its own, or nowhere "
     "(default: a window when XSCREENSAVER_WINDOW, --window-id or --root gives one, else the "
     "terminal when one is attached, else a window when DISPLAY or WAYLAND_DISPLAY names a "
     "window system, else none)",
     "Display and pace:"},
    {OptionId::Pixels, "--pixels", "", Takes::Choice, "",
     "how the terminal draws pixels (default auto: the best the terminal answers for, cells "
     "under tmux or screen); cells: in character cells"},
    {OptionId::Cells, "--cells", "", Takes::Choice, "",
     "how graphics modes are drawn in character cells where there are no pixel graphics: "
     "halfblock (two colours a cell, top and bottom), quadrant (2x2 blocks in two colours), "
     "braille (2x4 dots in one colour on another), ascii (# and space in colour, for any "
     "terminal); auto (default): half blocks where every pixel fits, else quadrants, and half "
     "blocks on the Linux console"},
    {OptionId::Fullscreen, "--fullscreen", "", Takes::Nothing, "",
     "the window display fills the screen"},
    {OptionId::Window, "--window", "-window", Takes::Nothing, "",
     "a window of its own, as --display window"},
    {OptionId::WindowId, "--window-id", "-window-id", Takes::Value, "ID",
     "the window display draws into this existing X window (decimal or 0x hex)"},
    {OptionId::Root, "--root", "-root", Takes::Nothing, "",
     "the window display draws on the root window: the screensaver's when XSCREENSAVER_WINDOW "
     "names one, else a virtual root (__SWM_VROOT), else the screen's own"},
    {OptionId::Fps, "--fps", "-fps", Takes::MaybeValue, "[N]",
     "frames a second at most, 1 to 60, in the terminal and the window (default 24: the maze "
     "grows as one movement, at less than half the terminal's work at 60); alone, as "
     "xscreensaver's hacks take it, the default rate (no frame rate is drawn)"},
    {OptionId::Speed, "--speed", "", Takes::Value, "F|max",
     "pace, 0.1 to 1000 times a fast PC of the period (default 1: a maze in about 30 s); max: "
     "as fast as this machine can (real clock only)"},
    {OptionId::Clock, "--clock", "", Takes::Choice, "",
     "real keeps emulated time with the wall clock; virtual never sleeps nor reads it, so a "
     "run is the same on every machine (default real)"},
    {OptionId::Press, "--press", "", Takes::Value, "SECONDS[:KEY]",
     "the key enters the keyboard buffer at that emulated time (repeatable; KEY: a character, "
     "space (default), enter, esc, tab, backspace, f1-f12, up, down, left, right, home, end, "
     "pgup, pgdn, ins, del, ctrl-X, alt-X, ctrl-break). With no --press a redirected standard "
     "input gives one byte a key poll, and its end ends the run",
     "Keyboard:"},
    {OptionId::Maze, "--maze", "", Takes::Value, "N",
     "the maze by its number: the start time is set within its timer tick so that the "
     "program's speed calibration counts N, its seed (0 to 3230 at --speed 1, more when "
     "faster; not with --speed max). The same N and --speed give the same maze on either "
     "clock; --start-time picks the tick, and alone picks the maze on the virtual clock",
     "The maze:"},
    {OptionId::Capture, "--capture", "", Takes::Value, "DIR",
     "the screen before each mode change and at the end: NNN-MMh.png (graphics), NNN-MMh.cells "
     "and .txt (text)",
     "Watching a run:"},
    {OptionId::Record, "--record", "", Takes::Value, "FILE.gif",
     "the graphics screen as an animated GIF, 320x200 in the captures' colours, a frame for "
     "each of the display's frames that changed (--fps a second of emulated time), looping "
     "for ever; the text screens before and after are not recorded"},
    {OptionId::Trace, "--trace", "", Takes::Value, "FILE",
     "one JSON object a line for each platform event"},
    {OptionId::Adapter, "--adapter", "", Takes::Value, "NAME",
     "the display adapter (default vga), with the 16-colour graphics modes and the text modes "
     "at start it has:",
     "The machine:"},
    {OptionId::StartMode, "--start-mode", "", Takes::Value, "MODE", "text mode at start:"},
    {OptionId::StartCursor, "--start-cursor", "", Takes::Value, "ROW,COL",
     "cursor at start, from 1,1 (default 1,1)"},
    {OptionId::StartPage, "--start-page", "", Takes::Value, "N",
     "active text page at start (default 0); as many as the adapter's memory holds for the "
     "mode, at most 8"},
    {OptionId::StartScreen, "--start-screen", "", Takes::Value, "FILE",
     "the start page's contents: either exactly its raw cells (rows x columns x 2 bytes of "
     "character and attribute) or UTF-8 text of up to 25 lines, each of at most the mode's "
     "columns, shown with attribute 07h"},
    {OptionId::StartTime, "--start-time", "", Takes::Value, "HH:MM:SS[.FFF]",
     "BIOS time of day at start (default: the host's local time, or midnight under --clock "
     "virtual)"},
    {OptionId::DosVersion, "--dos-version", "", Takes::Value, "X.Y",
     "the DOS version reported (default 6.22); before 2.10 the program does not run"},
    {OptionId::Version, "--version", "", Takes::Nothing, "",
     "the name, the version and the build's commit, in one line"},
    {OptionId::Help, "--help", "-h", Takes::Nothing, "", "this text"},
};

template <typename T>
struct Choice {
  std::string_view name;
  T value;
};

inline constexpr Choice<DisplayKind> kDisplays[] = {
    {"terminal", DisplayKind::Terminal},
    {"none", DisplayKind::None},
    {"window", DisplayKind::Window},
#ifdef __EMSCRIPTEN__
    {"web", DisplayKind::Web},
#endif
};
inline constexpr Choice<PixelProtocol> kPixelProtocols[] = {
    {"auto", PixelProtocol::Auto},   {"kitty", PixelProtocol::Kitty},
    {"sixel", PixelProtocol::Sixel}, {"iterm", PixelProtocol::Iterm},
    {"cells", PixelProtocol::Cells},
};
inline constexpr Choice<CellStyle> kCellStyles[] = {
    {"auto", CellStyle::Auto},         {"halfblock", CellStyle::HalfBlock},
    {"quadrant", CellStyle::Quadrant}, {"braille", CellStyle::Braille},
    {"ascii", CellStyle::Ascii},
};
inline constexpr Choice<ClockMode> kClocks[] = {
    {"real", ClockMode::Real},
    {"virtual", ClockMode::Virtual},
};

template <typename T, std::size_t N>
std::vector<std::string_view> NamesOf(const Choice<T> (&choices)[N]) {
  std::vector<std::string_view> names;
  for (const auto& choice : choices)
    names.push_back(choice.name);
  return names;
}

// The names of the option's choices (none for an option that takes no choice).
std::vector<std::string_view> ChoiceNames(OptionId id);

// "a, b or c"
std::string Listed(const std::vector<std::string_view>& names, std::string_view last = " or ");
// "a b c" with `between` " "
std::string Joined(const std::vector<std::string_view>& names, std::string_view between);

std::vector<std::string_view> AdapterNames();
std::vector<std::string_view> TextModeNames(pc::ModeSet set = ~pc::ModeSet{0});
std::vector<std::string_view> GraphicsModeNames(pc::ModeSet set);

}  // namespace host
