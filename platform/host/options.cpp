/*
 * Turns the command line into checked options for the host and writes the --help text, both from
 * one table of option rows. ParseCommandLine runs Parse, which finds the row of each option and
 * passes its value to ApplyOption, where a small parser per kind of value checks it alone.
 * CheckTogether then judges the values that depend on one another, so the order in which such
 * options are given does not matter. Bad input throws Failure, which ends the parse at the first
 * problem and becomes the error text of the result. HelpText walks the same table and takes
 * adapter and mode names from the pc tables that the parsers search.
 */
#include "platform/host/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <span>
#include <string_view>
#include <utility>

#include "platform/host/key_names.h"
#include "platform/host/pacing.h"
#include "platform/host/quoted.h"
#include "platform/host/start_screen.h"
#include "platform/pc/adapters.h"

namespace host {
namespace {

// Thrown for bad input with the whole message for the user. It does not derive from
// std::exception, so ParseCommandLine needs its own handler for it.
struct Failure {
  std::string message;
};

// The options, in the order --help lists them. The parser finds an option's row by its
// name and reads its value with the parser for its id (ApplyOption).
enum class OptionId {
  Display,
  Pixels,
  Cells,
  Fullscreen,
  WindowId,
  Speed,
  Clock,
  Press,
  Maze,
  Capture,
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

// Decides two things: whether Parse consumes the next argument as the value, and what HelpText
// prints after the option's name.
enum class Takes {
  Nothing,  // a flag
  Value,    // the value placeholder says what
  Choice,   // one of the names of the option's choices (ChoiceNames)
};

// A new option needs an id, a row and a case in ApplyOption. One with Takes::Choice also needs a
// case in ChoiceNames, or --help shows no names for it.
struct OptionRow {
  OptionId id;
  std::string_view name;
  std::string_view shortName;  // empty when there is none
  Takes takes;
  std::string_view value;         // the placeholder of Takes::Value
  std::string_view help;          // one paragraph; --help wraps it
  std::string_view heading = {};  // starts a group of --help
};

// Row order is the order of --help, and a row without a heading belongs to the group begun above
// it. The texts of --adapter and --start-mode end in a colon because HelpText appends generated
// lists to them.
constexpr OptionRow kOptions[] = {
    {OptionId::Display, "--display", "", Takes::Choice, "",
     "where the virtual screen is shown: this terminal, a window of its own, or nowhere "
     "(default: a window when XSCREENSAVER_WINDOW or --window-id gives one, else the terminal "
     "when one is attached, else none)",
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
    {OptionId::WindowId, "--window-id", "", Takes::Value, "ID",
     "the window display draws into this existing X window (decimal or 0x hex)"},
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

// Sizes Pending::given, which is indexed by OptionId. The ids run from 0 without gaps, so each
// must have exactly one row here; an id without a row would push the last index past the end of
// the array.
constexpr std::size_t kOptionCount = std::size(kOptions);

// Pairs a spelling on the command line with its value. Choose and --help both read these tables,
// so a name added to one is accepted and listed at once.
template <typename T>
struct Choice {
  std::string_view name;
  T value;
};

constexpr Choice<DisplayKind> kDisplays[] = {
    {"terminal", DisplayKind::Terminal},
    {"none", DisplayKind::None},
    {"window", DisplayKind::Window},
};
constexpr Choice<PixelProtocol> kPixelProtocols[] = {
    {"auto", PixelProtocol::Auto},   {"kitty", PixelProtocol::Kitty},
    {"sixel", PixelProtocol::Sixel}, {"iterm", PixelProtocol::Iterm},
    {"cells", PixelProtocol::Cells},
};
constexpr Choice<CellStyle> kCellStyles[] = {
    {"auto", CellStyle::Auto},         {"halfblock", CellStyle::HalfBlock},
    {"quadrant", CellStyle::Quadrant}, {"braille", CellStyle::Braille},
    {"ascii", CellStyle::Ascii},
};
constexpr Choice<ClockMode> kClocks[] = {
    {"real", ClockMode::Real},
    {"virtual", ClockMode::Virtual},
};

// The views point into the constant tables, so they stay valid after the vector is gone.
template <typename T, std::size_t N>
std::vector<std::string_view> NamesOf(const Choice<T> (&choices)[N]) {
  std::vector<std::string_view> names;
  for (const auto& choice : choices)
    names.push_back(choice.name);
  return names;
}

// Serves --help only; Choose gets its table directly from ApplyOption. Options that are not a
// choice give an empty list.
std::vector<std::string_view> ChoiceNames(OptionId id) {
  switch (id) {
    case OptionId::Display:
      return NamesOf(kDisplays);
    case OptionId::Pixels:
      return NamesOf(kPixelProtocols);
    case OptionId::Cells:
      return NamesOf(kCellStyles);
    case OptionId::Clock:
      return NamesOf(kClocks);
    default:
      return {};
  }
}

// "a, b or c"
std::string Listed(const std::vector<std::string_view>& names, std::string_view last = " or ") {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // `last` goes before the final name only: three names give "a, b or c", two give "a or b", and
    // one stands alone. Passing ", " as `last` makes a plain comma list.
    if (i > 0) text += i + 1 == names.size() ? last : ", ";
    text += names[i];
  }
  return text;
}

// The separator is added once there is some text, so this relies on the first name not being
// empty.
std::string Joined(const std::vector<std::string_view>& names, std::string_view between) {
  std::string text;
  for (const auto name : names) {
    if (!text.empty()) text += between;
    text += name;
  }
  return text;
}

// Matches the exact spelling, with no abbreviations or other case. The error lists the names from
// the same table that was searched.
template <typename T, std::size_t N>
T Choose(const OptionRow& row, std::string_view value, const Choice<T> (&choices)[N]) {
  for (const auto& choice : choices) {
    if (choice.name == value) return choice.value;
  }
  throw Failure{std::string(row.name) + ": expected " + Listed(NamesOf(choices)) + ", got " +
                Quoted(value)};
}

// Numbers of the command line are written without a sign: none of them can be below 0,
// and from_chars would take "-0" for 0.
bool Unsigned(std::string_view text) {
  return !text.empty() && text.front() != '-' && text.front() != '+';
}

// Takes the text only if all of it is a number: "1.5" and "1e3" pass, "1.5x" and the empty string
// do not. Callers check the range themselves.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const auto* const end = text.data() + text.size();
  if (!Unsigned(text)) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan". A NaN would slip through range checks written as `< low
  // || > high`, since both comparisons are false for it, so it is stopped here.
  if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Decimal digits only. A value too large for int comes back as nullopt through `ec`, like any
// other bad text.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto* const end = text.data() + text.size();
  if (!Unsigned(text)) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Keeps unlimitedSpeed in step with the returned pace. "max" returns 1.0 as a placeholder pace
// beside the flag.
double Speed(std::string_view value, Options& options) {
  if (value == "max") {
    options.unlimitedSpeed = true;
    return 1.0;
  }
  const auto speed = ParseNumber(value);
  if (!speed || *speed < 0.1 || *speed > 1000) {
    throw Failure{"--speed: expected a number from 0.1 to 1000 or 'max', got " + Quoted(value)};
  }
  // Clears what an earlier "--speed max" set, so that the last --speed given wins.
  options.unlimitedSpeed = false;
  return *speed;
}

// Splits at the first colon, so "3::" means the colon key at 3 seconds. Without a colon, substr
// takes the whole value as the seconds and the key stays space.
ScheduledKey Press(std::string_view value) {
  const auto colon = value.find(':');
  const auto seconds = ParseNumber(value.substr(0, colon));
  if (!seconds || *seconds < 0 || *seconds > 86400) {
    throw Failure{"--press: expected SECONDS[:KEY] with SECONDS from 0 to 86400, got " +
                  Quoted(value)};
  }
  std::uint16_t word = 0x3920;  // space
  if (colon != std::string_view::npos) {
    const auto key = KeyWordForName(value.substr(colon + 1));
    if (!key) throw Failure{"--press: unknown key " + Quoted(value.substr(colon + 1))};
    word = *key;
  }
  // Seconds become whole nanoseconds: 1.5 gives 1500000000. The limit of 86400 s gives 8.64e13,
  // far inside 64 bits.
  return {std::llround(*seconds * 1e9), word};
}

// "0x1a" and "26" give the same id. The prefix has to be removed first because from_chars does not
// accept it, even with base 16.
std::uint64_t WindowId(std::string_view value) {
  std::uint64_t id = 0;
  std::string_view digits = value;
  int base = 10;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  const auto* const end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, id, base);
  // A bare "0x" leaves no digits and is refused by Unsigned, a number beyond 64 bits sets `ec`,
  // and 0 is refused as an id.
  if (!Unsigned(digits) || ec != std::errc{} || ptr != end || id == 0) {
    throw Failure{"--window-id: expected an X window's id, decimal or 0x hex, got " +
                  Quoted(value)};
  }
  return id;
}

std::vector<std::string_view> AdapterNames() {
  std::vector<std::string_view> names;
  for (const auto& facts : pc::kAdapters)
    names.push_back(facts.name);
  return names;
}

// Bit i of the set stands for entry i of pc::kTextModes. The default has every bit set, which
// gives the full list for --start-mode's error before an adapter is settled.
std::vector<std::string_view> TextModeNames(pc::ModeSet set = ~pc::ModeSet{0}) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < pc::kTextModes.size(); ++i) {
    if (pc::InSet(set, i)) names.push_back(pc::kTextModes[i].name);
  }
  return names;
}

// Here the bits count along pc::kGraphicsModes, so a set of text modes must not be passed in.
std::vector<std::string_view> GraphicsModeNames(pc::ModeSet set) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < pc::kGraphicsModes.size(); ++i) {
    if (pc::InSet(set, i)) names.push_back(pc::kGraphicsModes[i].name);
  }
  return names;
}

pc::Adapter AdapterNamed(std::string_view value) {
  for (const auto& facts : pc::kAdapters) {
    if (value == facts.name) return facts.adapter;
  }
  throw Failure{"--adapter: expected " + Listed(AdapterNames()) + ", got " + Quoted(value)};
}

// The name for messages, found by mode number and row count together, since the two make up the
// start mode. A pair outside the table gives "?" instead of failing while an error is being built.
std::string StartModeNameOf(std::uint8_t bios, int rows) {
  for (const auto& mode : pc::kTextModes) {
    if (mode.bios == bios && mode.rows == rows) return std::string(mode.name);
  }
  return "?";
}

// Sets mode number and rows together, as CheckTogether looks them up as a pair. Whether the
// adapter has the mode is left to CheckTogether, because --adapter may still follow.
void StartMode(std::string_view value, pc::MachineConfig& machine) {
  for (const auto& mode : pc::kTextModes) {
    if (value == mode.name) {
      machine.startMode = mode.bios;
      machine.startRows = mode.rows;
      return;
    }
  }
  throw Failure{"--start-mode: expected " + Listed(TextModeNames()) + ", got " + Quoted(value)};
}

// The command line counts from 1 and the machine from 0, so "5,10" becomes row 4, column 9. Only
// the lower bound is checked here; the upper one depends on the start mode.
pc::CursorPosition StartCursor(std::string_view value) {
  const auto comma = value.find(',');
  const auto row = ParseInt(value.substr(0, comma));
  // Without a comma there is no column, and the value is refused. A second comma stays in the
  // column's text, where ParseInt rejects it.
  const auto column =
      comma == std::string_view::npos ? std::nullopt : ParseInt(value.substr(comma + 1));
  if (!row || !column || *row < 1 || *column < 1) {
    throw Failure{"--start-cursor: expected ROW,COL counted from 1, got " + Quoted(value)};
  }
  return {*row - 1, *column - 1};
}

// 0 to 7 is the limit for any adapter. CheckTogether narrows it to the pages that the chosen
// adapter has in the start mode.
int StartPage(std::string_view value) {
  const auto page = ParseInt(value);
  if (!page || *page < 0 || *page > 7) {
    throw Failure{"--start-page: expected a page from 0 to 7, got " + Quoted(value)};
  }
  return *page;
}

// Returns seconds since midnight, below 86400: "12:34:56.5" gives 43200 + 2040 + 56.5 = 45296.5.
double StartTime(std::string_view value) {
  // HH:MM:SS[.FFF]
  const auto hours = ParseInt(value.substr(0, 2));
  // The size tests keep substr from throwing std::out_of_range on a short value, which would
  // replace the message below with a general one.
  const auto minutes = value.size() >= 5 ? ParseInt(value.substr(3, 2)) : std::nullopt;
  const auto seconds = value.size() >= 8 ? ParseNumber(value.substr(6)) : std::nullopt;
  // The size test must come first, as it guards the reads of value[2] and value[5]. The last test
  // wants a dot right after two digits of seconds, so "12:34:5.25" is refused although 5.25 is a
  // number.
  if (value.size() < 8 || value[2] != ':' || value[5] != ':' || !hours || !minutes || !seconds ||
      *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59 || *seconds < 0 ||
      *seconds >= 60 || (value.size() > 8 && value[8] != '.')) {
    throw Failure{"--start-time: expected HH:MM:SS[.FFF], got " + Quoted(value)};
  }
  return *hours * 3600.0 + *minutes * 60.0 + *seconds;
}

// Major runs from 1 to 9 and the minor part has one or two digits. "6.22" gives 6 and 22, "2.1"
// and "2.10" both give 2 and 10, and "2.01" gives 2 and 1.
pc::DosVersion DosVersionOf(std::string_view value) {
  const auto dot = value.find('.');
  const auto major = ParseInt(value.substr(0, dot));
  const auto minor = dot == std::string_view::npos ? std::nullopt : ParseInt(value.substr(dot + 1));
  // The digits are counted from the text because the parsed number cannot tell "1" from "01",
  // which mean 10 and 1 hundredths.
  const auto minorDigits = dot == std::string_view::npos ? 0 : value.size() - dot - 1;
  if (!major || !minor || *major < 1 || *major > 9 || *minor < 0 ||
      (minorDigits != 1 && minorDigits != 2)) {
    throw Failure{"--dos-version: expected X.Y such as 6.22 or 2.1, got " + Quoted(value)};
  }
  // DOS counts the minor version in hundredths: 2.1 is 2.10.
  const int hundredths = minorDigits == 1 ? *minor * 10 : *minor;
  return {*major, hundredths};
}

// What the parser keeps besides the options until every option is known.
struct Pending {
  bool startModeGiven = false;  // else the adapter's power-on mode
  // Kept until CheckTogether because the file can only be read against the final start mode. Empty
  // means that no start screen was asked for.
  std::string startScreenPath;
  std::array<bool, kOptionCount> given{};
};

// Stores one value, checked only by itself. Later calls for the same option overwrite the field,
// except that each --press appends a key. The switch has no default, so a compiler can warn about
// an id without a case.
void ApplyOption(const OptionRow& row, std::string_view value, ParsedCommandLine& parsed,
                 Pending& pending) {
  Options& options = parsed.options;
  switch (row.id) {
    case OptionId::Display:
      options.display = Choose(row, value, kDisplays);
      break;
    case OptionId::Pixels:
      options.pixels = Choose(row, value, kPixelProtocols);
      break;
    case OptionId::Cells:
      options.cells = Choose(row, value, kCellStyles);
      break;
    case OptionId::Fullscreen:
      options.fullscreen = true;
      break;
    case OptionId::WindowId:
      options.windowId = WindowId(value);
      break;
    case OptionId::Speed:
      options.speed = Speed(value, options);
      break;
    case OptionId::Clock:
      options.clock = Choose(row, value, kClocks);
      break;
    case OptionId::Press:
      options.presses.push_back(Press(value));
      break;
    // Anything that fits 32 bits is taken here. The real upper limit depends on --speed, which may
    // come later, so CheckTogether applies it. The field is optional because 0 is a valid maze.
    case OptionId::Maze: {
      std::uint32_t number = 0;
      const auto* const end = value.data() + value.size();
      const auto [ptr, ec] = std::from_chars(value.data(), end, number);
      if (!Unsigned(value) || ec != std::errc{} || ptr != end) {
        throw Failure{"--maze: expected a whole number, got " + Quoted(value)};
      }
      options.maze = number;
      break;
    }
    case OptionId::Capture:
      // "--capture=" arrives here with an empty value. Storing it would look the same as the
      // option not being given, so it is an error; --trace and --start-screen do likewise.
      if (value.empty()) throw Failure{"--capture: needs a directory"};
      options.captureDir = value;
      break;
    case OptionId::Trace:
      if (value.empty()) throw Failure{"--trace: needs a file name"};
      options.tracePath = value;
      break;
    case OptionId::Adapter:
      options.machine.adapter = AdapterNamed(value);
      break;
    case OptionId::StartMode:
      StartMode(value, options.machine);
      pending.startModeGiven = true;
      break;
    case OptionId::StartCursor:
      options.machine.startCursor = StartCursor(value);
      break;
    case OptionId::StartPage:
      options.machine.startPage = StartPage(value);
      break;
    case OptionId::StartScreen:
      if (value.empty()) throw Failure{"--start-screen: needs a file name"};
      pending.startScreenPath = value;
      break;
    case OptionId::StartTime:
      options.machine.startSeconds = StartTime(value);
      // The flag is needed because the number cannot show that it was given: "--start-time
      // 00:00:00" is a valid 0.
      options.startTimeGiven = true;
      break;
    case OptionId::DosVersion:
      options.machine.dos = DosVersionOf(value);
      break;
    case OptionId::Version:
      parsed.version = true;
      break;
    case OptionId::Help:
      parsed.help = true;
      break;
  }
}

// Returns a pointer into the constant table, or null for an unknown name. The test for an empty
// short name keeps an empty argument from matching a row that has none.
const OptionRow* RowNamed(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (name == row.name || (!row.shortName.empty() && name == row.shortName)) return &row;
  }
  return nullptr;
}

// Checks what can only be judged once every option is known, and reads the start screen.
void CheckTogether(Options& options, const Pending& pending) {
  pc::MachineConfig& machine = options.machine;
  // Only a --display given explicitly can conflict. With it unset, --window-id passes.
  if (options.windowId && options.display && *options.display != DisplayKind::Window) {
    throw Failure{"--window-id: draws into a window; it cannot go with another --display"};
  }
  if (options.unlimitedSpeed && options.clock == ClockMode::Virtual) {
    throw Failure{"--speed max: needs --clock real; the virtual clock paces by the work done"};
  }
  if (options.maze) {
    // Comes before the range check because under "max" options.speed holds only the placeholder
    // 1.0, from which no true limit could be worked out.
    if (options.unlimitedSpeed) {
      throw Failure{"--maze: needs a --speed other than max, where the count is this machine's"};
    }
    if (const std::uint32_t largest = LargestMazeNumber(options); *options.maze > largest) {
      throw Failure{"--maze: expected a number from 0 to " + std::to_string(largest) +
                    " at this --speed, got " + std::to_string(*options.maze)};
    }
  }
  // The default mode depends on the adapter, so it can only be filled in now. It must be set
  // before the checks below, which all use the start mode and rows.
  if (!pending.startModeGiven) {
    machine.startMode = pc::PowerOnMode(machine.adapter);
    machine.startRows = 25;
  }
  const pc::AdapterFacts& facts = pc::FactsOf(machine.adapter);
  const std::string adapter(facts.name);
  const std::string modeName = StartModeNameOf(machine.startMode, machine.startRows);
  // The checks from here on build on each other: the mode must exist on the adapter before its
  // size, its pages and the start screen's contents are judged by it.
  if (!pc::CanShow(machine.adapter, machine.startMode, machine.startRows)) {
    throw Failure{"--start-mode: the " + adapter + " adapter has no " + modeName + " (it has " +
                  Listed(TextModeNames(facts.textModes), ", ") + ")"};
  }
  const auto mode = pc::DescribeMode(machine.startMode, machine.startRows);
  // The position counts from 0 by now, hence >=. On an 80x25 screen "25,80" is 24,79 and passes,
  // while "26,1" is row 25 and fails. The message adds 1 to show the numbers as typed.
  if (machine.startCursor.row >= mode.rows || machine.startCursor.column >= mode.columns) {
    throw Failure{"--start-cursor: " + std::to_string(machine.startCursor.row + 1) + "," +
                  std::to_string(machine.startCursor.column + 1) + " is outside the " +
                  std::to_string(mode.columns) + "x" + std::to_string(mode.rows) +
                  " start-up screen"};
  }
  // The count depends on both adapter and mode. With 4 pages, page 3 is the last one accepted.
  const int pages = pc::TextPages(machine.adapter, mode);
  if (machine.startPage >= pages) {
    throw Failure{"--start-page: " + modeName + " on the " + adapter + " adapter has " +
                  (pages == 1 ? "only page 0" : "pages 0 to " + std::to_string(pages - 1)) +
                  ", got " + std::to_string(machine.startPage)};
  }
  if (!pending.startScreenPath.empty()) {
    // The file is read last, after the cheaper checks have passed, and needs `mode` for the size
    // its contents must fit. Its errors come back as text and are turned into a Failure here.
    StartScreen screen = ReadStartScreen(pending.startScreenPath, mode);
    if (!screen.error.empty()) throw Failure{"--start-screen: " + screen.error};
    machine.startCells = std::move(screen.cells);
  }
  // Options promises the keys in time order. The sort is stable so that keys set for the same
  // moment keep their order on the command line: 2:b, 1:a, 2:c becomes a, b, c.
  std::stable_sort(options.presses.begin(), options.presses.end(),
                   [](const ScheduledKey& a, const ScheduledKey& b) { return a.at_ns < b.at_ns; });
}

// Fills `parsed` as it goes, so when a Failure is thrown the options read before it are already
// set. Starts at 1 to pass over the program's name.
void Parse(int argc, const char* const* argv, ParsedCommandLine& parsed) {
  Pending pending;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    std::string_view value;
    bool hasValue = false;
    // Splits at the first '=', so a value may contain more of them: "--trace=a=b" names the file
    // "a=b". Only long names are split; "-h=x" is looked up whole and is unknown.
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    const OptionRow* const row = RowNamed(name);
    if (row == nullptr) throw Failure{"unknown option " + Quoted(argv[i]) + " (see --help)"};
    // An option given again overrides the earlier value (--press adds a key each time), so
    // that a value set in an alias or a script can be changed after it.
    pending.given[static_cast<std::size_t>(row->id)] = true;
    if (row->takes == Takes::Nothing) {
      // hasValue is true even for an empty value, so "--fullscreen=" is refused too.
      if (hasValue) throw Failure{std::string(row->name) + ": takes no value"};
    } else if (!hasValue) {
      if (i + 1 >= argc) throw Failure{std::string(row->name) + ": needs a value"};
      // Takes the next argument whatever it looks like, even one starting with "--", and moves `i`
      // past it so that it is not read as an option.
      value = argv[++i];
    }
    ApplyOption(*row, value, parsed, pending);
  }
  // With --help or --version the joint checks are skipped, so conflicting options cannot get in
  // their way and no start screen is read. A value that is bad by itself has already thrown by
  // now.
  if (!parsed.help && !parsed.version) CheckTogether(parsed.options, pending);
}

// --help's layout: the option and its value from column 2, the text from column 28,
// wrapped before column 80.
constexpr std::size_t kTextColumn = 28;
constexpr std::size_t kLineWidth = 79;

// Appends the paragraph wrapped, its first line going on from `column` on the current line,
// the others from `indent`.
void AppendWrapped(std::string& out, std::string_view paragraph, std::size_t column,
                   std::size_t indent = kTextColumn) {
  // `at` is the number of characters already on the line, so the caller must have written exactly
  // `column` of them. It counts bytes, which equals columns for ASCII text only.
  std::size_t at = column;
  bool lineEmpty = true;
  while (!paragraph.empty()) {
    const auto space = paragraph.find(' ');
    const std::string_view word = paragraph.substr(0, space);
    paragraph.remove_prefix(space == std::string_view::npos ? paragraph.size() : space + 1);
    // The 1 is the space before the word: at 70, a word of 8 ends at 79 and stays, one of 9 moves
    // down. A word too long for any line is put on a line of its own, never split.
    if (!lineEmpty && at + 1 + word.size() > kLineWidth) {
      out += '\n';
      out.append(indent, ' ');
      at = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    lineEmpty = false;
  }
  out += '\n';
}

// Text as long as the width or longer comes back unchanged, with no gap after it, so entries in
// AdapterLines' columns of 10 need to be shorter than 10 to stay apart.
std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

// Under --adapter: each adapter with its graphics and start-up text modes.
std::string AdapterLines() {
  // The table stands two columns further in than the help text. It is built from lines of its own
  // because AppendWrapped would break its columns.
  const std::string indent(kTextColumn + 2, ' ');
  std::string lines = indent + Padded("", 10) + Padded("graphics", 10) + "text\n";
  for (const auto& facts : pc::kAdapters) {
    const auto graphics = GraphicsModeNames(facts.graphicsModes);
    // The "-" keeps the graphics column visibly filled for an adapter without such modes.
    lines += indent + Padded(facts.name, 10) +
             Padded(graphics.empty() ? "-" : Joined(graphics, " "), 10) +
             Joined(TextModeNames(facts.textModes), " ") + "\n";
  }
  std::vector<std::string> sizes;
  for (const auto& mode : pc::kGraphicsModes) {
    const auto shape = pc::DescribeMode(mode.bios);
    sizes.push_back(std::string(mode.name) + " is " + std::to_string(shape.width) + "x" +
                    std::to_string(shape.height));
  }
  // The views refer to the strings in `sizes`, so they are made only after the last push_back,
  // which could move those strings.
  std::vector<std::string_view> views(sizes.begin(), sizes.end());
  lines.append(kTextColumn, ' ');
  AppendWrapped(lines, Listed(views, " and ") + ", in 16 colours", kTextColumn);
  return lines;
}

// After --start-mode's text: each start mode with its size.
std::string StartModeList() {
  // Owns the composed texts, such as a name followed by "80x25", that the views below point to; it
  // must be complete before they are made.
  std::vector<std::string> modes;
  for (const auto& name : pc::kTextModes) {
    const auto mode = pc::DescribeMode(name.bios, name.rows);
    modes.push_back(std::string(name.name) + " " + std::to_string(mode.columns) + "x" +
                    std::to_string(mode.rows) + (mode.monochrome ? " monochrome" : ""));
  }
  std::vector<std::string_view> monochrome;
  for (const auto& facts : pc::kAdapters) {
    if (facts.monochrome) monochrome.push_back(facts.name);
  }
  const std::vector<std::string_view> views(modes.begin(), modes.end());
  // Begins with a space because it continues the help sentence. The defaults named here are
  // wording only: CheckTogether takes the real one from pc::PowerOnMode, and the two must agree.
  return " " + Listed(views, ", ") + " (default 07h on " + Listed(monochrome, " and ") +
         ", else 03h)";
}

}  // namespace

// Exceptions from Parse end here, so a caller tests `error` instead of catching. On failure help
// or version may already be true, if that option came before the bad one.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  try {
    Parse(argc, argv, parsed);
  } catch (const Failure& failure) {
    parsed.error = failure.message;
  } catch (const std::exception& failure) {
    // Reached by library exceptions, such as running out of memory, rather than by the parsers'
    // own refusals.
    parsed.error = std::string("cannot read the command line: ") + failure.what();
  } catch (...) {
    parsed.error = "cannot read the command line";
  }
  return parsed;
}

// Lays out each row as a left part and a wrapped help text. Placeholders come from the row, choice
// names from the tables that Choose searches.
std::string HelpText() {
  std::string text = R"(usage: mazewalk [options]

Grows an animated maze on a virtual PC until a key is pressed, then gives the
screen back as it was. With no options it runs as on the PC, in this terminal.
)";
  for (const OptionRow& row : kOptions) {
    if (!row.heading.empty()) text += "\n" + std::string(row.heading) + "\n";
    // Both outcomes below leave the line at column 28, where AppendWrapped is told to go on. At
    // least two spaces must separate the parts: "  --clock real|virtual" has 22 characters and is
    // padded, while "  --start-time HH:MM:SS[.FFF]" has 29 and puts its text on the next line.
    std::string left = "  ";
    if (!row.shortName.empty()) left += std::string(row.shortName) + ", ";
    left += row.name;
    if (row.takes == Takes::Value) left += " " + std::string(row.value);
    if (row.takes == Takes::Choice) left += " " + Joined(ChoiceNames(row.id), "|");
    // A long option and value have the text on the next line.
    left = left.size() + 2 <= kTextColumn ? Padded(left, kTextColumn)
                                          : left + "\n" + std::string(kTextColumn, ' ');
    text += left;
    std::string help(row.help);
    // The mode list joins the paragraph before wrapping, so it flows on as one text. The adapter
    // table is added after wrapping, to keep its line breaks.
    if (row.id == OptionId::StartMode) help += StartModeList();
    AppendWrapped(text, help, kTextColumn);
    if (row.id == OptionId::Adapter) text += AdapterLines();
  }
  text += "\n";
  // Column and indent 0 make this paragraph use the full width from the left edge.
  AppendWrapped(text,
                "Exit status: 0 after a normal end or the end of redirected input, 1 after the "
                "program's error report, when the DOS is too old or when an output (trace, "
                "capture) failed, 2 for a bad command line (reported in one line before the run "
                "starts).",
                0, 0);
  return text;
}

}  // namespace host
