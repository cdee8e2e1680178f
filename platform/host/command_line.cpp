/*
 * Turns the argument list into checked options in two passes. Parse walks the arguments, finds
 * each one's row in the option table and has ApplyOption convert and store its value; whatever
 * depends on other options waits in Pending. CheckTogether then fills in the start mode, tests the
 * combinations and loads the start screen. The helpers report a bad value by throwing Failure,
 * which ParseCommandLine turns into the error line, so the first problem found is the one
 * reported.
 */
#include "platform/host/command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host/key_names.h"
#include "platform/host/number_text.h"
#include "platform/host/option_table.h"
#include "platform/host/quoted.h"
#include "platform/host/start_screen.h"

namespace host {
namespace {

// Carries the finished error line from any depth of the parser to ParseCommandLine, which catches
// it; it does not derive from std::exception and so needs its own handler there.
struct Failure {
  std::string message;
};

// Looks for an exact match in a table whose length is deduced from the array. The error text lists
// the names of that same table, so a new choice shows up in the message by itself.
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

// Succeeds only when the whole text is one finite number: "1.5x" leaves characters over and is
// refused, and "inf" and "nan", which from_chars accepts, fail the isfinite test.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  if (!Unsigned(text)) return std::nullopt;
#if defined(__cpp_lib_to_chars)
  const auto* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
#else
  // A library without floating-point from_chars (libc++ before 17): our own reading of
  // the decimal digits, point and exponent from_chars takes, the nearest double as it
  // gives it (no strtod, which brings its long double arithmetic into the WebAssembly
  // build).
  const auto read = ReadDecimal(text);
  if (!read) return std::nullopt;
  value = *read;
#endif
  return value;
}

// Empty text, trailing characters and values too large for an int all give nullopt, so callers
// need to test only their own range. Leading zeros are accepted: "08" is 8.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto* const end = text.data() + text.size();
  if (!Unsigned(text)) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

Speed SpeedOf(std::string_view value) {
  // The empty factor stands for max. It has to be caught before ParseNumber, which would refuse
  // the word.
  if (value == "max") return {std::nullopt};
  const auto factor = ParseNumber(value);
  if (!factor || *factor < kLeastSpeed || *factor > kMostSpeed) {
    throw Failure{"--speed: expected a number from 0.1 to 1000 or 'max', got " + Quoted(value)};
  }
  return {*factor};
}

int FramesPerSecondOf(std::string_view value) {
  const auto fps = ParseInt(value);
  if (!fps || *fps < 1 || *fps > kMostFramesPerSecond) {
    throw Failure{"--fps: expected a whole number from 1 to " +
                  std::to_string(kMostFramesPerSecond) + ", got " + Quoted(value)};
  }
  return *fps;
}

ScheduledKey Press(std::string_view value) {
  const auto colon = value.find(':');
  // Without a colon, find returns npos and substr takes the whole value as the seconds. With one,
  // everything after the first colon is the key's name, so "2::" looks up the name ":".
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
  // 1.5 seconds becomes 1500000000 ns. The limit of 86400 seconds keeps the product at or below
  // 8.64e13, which fits 64 bits and which a double holds to the nanosecond.
  return {std::llround(*seconds * 1e9), word};
}

std::uint64_t WindowId(std::string_view value) {
  std::uint64_t id = 0;
  std::string_view digits = value;
  int base = 10;
  // from_chars does not accept a 0x prefix even in base 16, so it is removed here and only selects
  // the base: "0x1A" is read as "1A", giving 26.
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  const auto* const end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, id, base);
  // Unsigned looks at the digits left after the prefix, so a sign is refused there as well. An id
  // of 0 counts as an error too.
  if (!Unsigned(digits) || ec != std::errc{} || ptr != end || id == 0) {
    throw Failure{"--window-id: expected an X window's id, decimal or 0x hex, got " +
                  Quoted(value)};
  }
  return id;
}

pc::Adapter AdapterNamed(std::string_view value) {
  for (const auto& facts : pc::kAdapters) {
    if (value == facts.name) return facts.adapter;
  }
  throw Failure{"--adapter: expected " + Listed(AdapterNames()) + ", got " + Quoted(value)};
}

// The reverse of StartMode, used for error messages. A mode number alone does not settle the name,
// so the row count must match as well; a pair that is not in the table gives "?".
std::string StartModeNameOf(std::uint8_t bios, int rows) {
  for (const auto& mode : pc::kTextModes) {
    if (mode.bios == bios && mode.rows == rows) return std::string(mode.name);
  }
  return "?";
}

// One name sets both the mode number and the row count, which belong together. Whether the adapter
// can show that pair is left to CheckTogether, since --adapter may still follow.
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

// The user counts from 1 and the machine from 0, so "5,10" is stored as row 4, column 9. A missing
// comma leaves the column empty and is refused. The upper limits depend on the start mode and are
// tested in CheckTogether.
pc::CursorPosition StartCursor(std::string_view value) {
  const auto comma = value.find(',');
  const auto row = ParseInt(value.substr(0, comma));
  const auto column =
      comma == std::string_view::npos ? std::nullopt : ParseInt(value.substr(comma + 1));
  if (!row || !column || *row < 1 || *column < 1) {
    throw Failure{"--start-cursor: expected ROW,COL counted from 1, got " + Quoted(value)};
  }
  return {*row - 1, *column - 1};
}

// This is only the outer range; how many pages there really are depends on the adapter and mode,
// which CheckTogether looks at.
int StartPage(std::string_view value) {
  const auto page = ParseInt(value);
  if (!page || *page < 0 || *page > 7) {
    throw Failure{"--start-page: expected a page from 0 to 7, got " + Quoted(value)};
  }
  return *page;
}

double StartTime(std::string_view value) {
  // HH:MM:SS[.FFF]
  const auto hours = ParseInt(value.substr(0, 2));
  // The fields are cut out at fixed positions. substr throws when its start lies past the end, so
  // the length is tested before each later field is taken; a short value then gets the ordinary
  // message.
  const auto minutes = value.size() >= 5 ? ParseInt(value.substr(3, 2)) : std::nullopt;
  const auto seconds = value.size() >= 8 ? ParseNumber(value.substr(6)) : std::nullopt;
  // The test of character 8 forces two places for the seconds: "00:00:5.25" is refused although
  // its last part reads as a number.
  if (value.size() < 8 || value[2] != ':' || value[5] != ':' || !hours || !minutes || !seconds ||
      *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59 || *seconds < 0 ||
      *seconds >= 60 || (value.size() > 8 && value[8] != '.')) {
    throw Failure{"--start-time: expected HH:MM:SS[.FFF], got " + Quoted(value)};
  }
  // "07:05:09.5" gives 25200 + 300 + 9.5 = 25509.5 seconds since midnight.
  return *hours * 3600.0 + *minutes * 60.0 + *seconds;
}

pc::DosVersion DosVersionOf(std::string_view value) {
  const auto dot = value.find('.');
  const auto major = ParseInt(value.substr(0, dot));
  const auto minor = dot == std::string_view::npos ? std::nullopt : ParseInt(value.substr(dot + 1));
  // The digits are counted in the text because ParseInt drops leading zeros: "3.05" and "3.5" both
  // read as minor 5, but become 5 and 50 hundredths.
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
  std::string startScreenPath;
  std::optional<std::string> maze;  // --maze's value as given
};

// valueGiven: a value came with the option (always, but for Takes::MaybeValue).
void ApplyOption(const OptionRow& row, std::string_view value, bool valueGiven,
                 ParsedCommandLine& parsed, Pending& pending) {
  Options& options = parsed.options;
  // A case judges its value alone and stores it, mostly over an earlier one. A conflict with
  // another option must not be reported here, since a later argument may still change either side.
  switch (row.id) {
    case OptionId::Display:
      options.display = Choose(row, value, kDisplays);
      break;
    case OptionId::Pixels:
      options.pixelProtocol = Choose(row, value, kPixelProtocols);
      break;
    case OptionId::Cells:
      options.cells = Choose(row, value, kCellStyles);
      break;
    case OptionId::Fullscreen:
      options.fullscreen = true;
      break;
    // Of --window, --window-id and --root, the last given says where the window is.
    case OptionId::Window:
      // --window sets the display kind itself and so replaces an earlier --display. --window-id
      // and --root leave the kind alone, which lets CheckTogether notice when a different one was
      // asked for.
      options.display = DisplayKind::Window;
      options.windowId.reset();
      options.root = false;
      break;
    case OptionId::WindowId:
      options.windowId = WindowId(value);
      options.root = false;
      break;
    case OptionId::Root:
      options.root = true;
      options.windowId.reset();
      break;
    case OptionId::Speed:
      options.speed = SpeedOf(value);
      break;
    case OptionId::Fps:
      // Alone (xscreensaver's -fps, which asks hacks to show their rate): the default.
      if (valueGiven) options.framesPerSecond = FramesPerSecondOf(value);
      break;
    case OptionId::Clock:
      options.clock = Choose(row, value, kClocks);
      break;
    case OptionId::Press:
      // Presses are kept in the order given here; CheckTogether sorts them by time.
      options.presses.push_back(Press(value));
      break;
    case OptionId::Maze:
      // Read once the speed is known, which sets its range.
      pending.maze = std::string(value);
      break;
    case OptionId::Capture:
      if (value.empty()) throw Failure{"--capture: needs a directory"};
      options.outputs.captureDir = value;
      break;
    case OptionId::Record:
      if (value.empty()) throw Failure{"--record: needs a file name"};
      options.outputs.recordPath = value;
      break;
    case OptionId::Trace:
      if (value.empty()) throw Failure{"--trace: needs a file name"};
      options.outputs.tracePath = value;
      break;
    case OptionId::Adapter:
      options.machine.adapter = AdapterNamed(value);
      break;
    case OptionId::StartMode:
      StartMode(value, options.machine);
      // Keeps CheckTogether from replacing the chosen mode with the adapter's power-on mode.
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

const OptionRow* RowNamed(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    // The test for an empty short name matters for an empty argument, which would otherwise match
    // the first option that has no short name.
    if (name == row.name || (!row.shortName.empty() && name == row.shortName)) return &row;
  }
  return nullptr;
}

// Checks what can only be judged once every option is known, and reads the start screen.
void CheckTogether(Options& options, const Pending& pending) {
  // The order of the steps counts: max speed is ruled out before the maze range is computed from
  // the speed, and the start mode is settled before the cursor, page and start screen are measured
  // against it.
  pc::MachineConfig& machine = options.machine;
  if (options.windowId && options.display && *options.display != DisplayKind::Window) {
    throw Failure{"--window-id: draws into a window; it cannot go with another --display"};
  }
  if (options.root && options.display && *options.display != DisplayKind::Window) {
    throw Failure{"--root: draws on a window; it cannot go with another --display"};
  }
  if (IsMax(options.speed) && options.clock == ClockMode::Virtual) {
    throw Failure{"--speed max: needs --clock real; the virtual clock paces by the work done"};
  }
  if (pending.maze) {
    if (IsMax(options.speed)) {
      throw Failure{"--maze: needs a --speed other than max, where the count is this machine's"};
    }
    const std::string& value = *pending.maze;
    const std::uint32_t largest = LargestMazeNumber(options.speed);
    // A number too large for 32 bits fails in from_chars with an error code, so it gets the same
    // message as one above the limit.
    std::uint32_t number = 0;
    const auto* const end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, number);
    if (!Unsigned(value) || ec != std::errc{} || ptr != end || number > largest) {
      throw Failure{"--maze: expected a whole number from 0 to " + std::to_string(largest) +
                    " at this --speed, got " + Quoted(value)};
    }
    options.maze = number;
  }
  if (!pending.startModeGiven) {
    // Done only after all arguments are read, because the default follows from the adapter. The
    // default then passes through the same checks as a mode the user named.
    machine.startMode = pc::PowerOnMode(machine.adapter);
    machine.startRows = 25;
  }
  const pc::AdapterFacts& facts = pc::FactsOf(machine.adapter);
  const std::string adapter(facts.name);
  const std::string modeName = StartModeNameOf(machine.startMode, machine.startRows);
  if (!pc::CanShow(machine.adapter, machine.startMode, machine.startRows)) {
    throw Failure{"--start-mode: the " + adapter + " adapter has no " + modeName + " (it has " +
                  Listed(TextModeNames(facts.textModes), ", ") + ")"};
  }
  const auto mode = pc::DescribeMode(machine.startMode, machine.startRows);
  // The stored position counts from 0, so on 25 rows a typed row 25 is 24 and passes, while 26 is
  // 25 and fails. The message adds the 1 back to show what was typed.
  if (machine.startCursor.row >= mode.rows || machine.startCursor.column >= mode.columns) {
    throw Failure{"--start-cursor: " + std::to_string(machine.startCursor.row + 1) + "," +
                  std::to_string(machine.startCursor.column + 1) + " is outside the " +
                  std::to_string(mode.columns) + "x" + std::to_string(mode.rows) +
                  " start-up screen"};
  }
  const int pages = pc::TextPages(machine.adapter, mode);
  // Pages count from 0: with 4 pages, 3 is the last one accepted.
  if (machine.startPage >= pages) {
    throw Failure{"--start-page: " + modeName + " on the " + adapter + " adapter has " +
                  (pages == 1 ? "only page 0" : "pages 0 to " + std::to_string(pages - 1)) +
                  ", got " + std::to_string(machine.startPage)};
  }
  if (!pending.startScreenPath.empty()) {
    // The file is read for the final mode, and last of the checks, so a conflict among the options
    // is reported before the file is touched.
    StartScreen screen = ReadStartScreen(pending.startScreenPath, mode);
    if (!screen.error.empty()) throw Failure{"--start-screen: " + screen.error};
    machine.startCells = std::move(screen.cells);
  }
  // The stable sort keeps presses with equal times in command-line order: times 5, 2, 5 come out
  // as the second, the first, then the third.
  std::stable_sort(options.presses.begin(), options.presses.end(),
                   [](const ScheduledKey& a, const ScheduledKey& b) { return a.at_ns < b.at_ns; });
}

void Parse(int argc, const char* const* argv, ParsedCommandLine& parsed) {
  Pending pending;
  // Index 0 is the program's name. The index also moves inside the loop when an option takes the
  // following argument as its value.
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    // A lone -- ends the options, and mazewalk takes no other arguments.
    if (name == "--") {
      if (i + 1 < argc) {
        throw Failure{"unexpected argument " + Quoted(argv[i + 1]) +
                      " after -- (mazewalk takes no arguments)"};
      }
      break;
    }
    std::string_view value;
    bool hasValue = false;
    // Only names with two dashes are split, and at the first equals sign, so "--capture=a=b" has
    // the value "a=b". A single-dash argument is looked up whole, equals sign included.
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    const OptionRow* const row = RowNamed(name);
    if (row == nullptr) throw Failure{"unknown option " + Quoted(argv[i]) + " (see --help)"};
    // An option given again overrides the earlier value (--press adds a key each time), so
    // that a value set in an alias or a script can be changed after it.
    if (row->takes == Takes::Nothing) {
      if (hasValue) throw Failure{std::string(row->name) + ": takes no value"};
    } else if (row->takes == Takes::MaybeValue) {
      // The next argument is taken only if it does not start with a dash: "--fps 30" uses 30,
      // while in "--fps --root" the second stays an option of its own.
      if (!hasValue && i + 1 < argc && !std::string_view(argv[i + 1]).starts_with('-')) {
        value = argv[++i];
        hasValue = true;
      }
    } else if (!hasValue) {
      if (i + 1 >= argc) throw Failure{std::string(row->name) + ": needs a value"};
      // A required value is taken even when it starts with a dash, so "--speed -1" is refused by
      // the speed check with its own message.
      value = argv[++i];
    }
    ApplyOption(*row, value, hasValue, parsed, pending);
  }
  // Help and version need no workable combination, so neither the joint checks nor the start
  // screen can get in their way. A bad single value has already thrown by now.
  if (!parsed.help && !parsed.version) CheckTogether(parsed.options, pending);
}

}  // namespace

// After a failure the options keep whatever was stored before it, so a caller has to look at error
// before using them. The two general handlers turn exceptions from the library, such as a failed
// allocation, into an error line as well.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  try {
    Parse(argc, argv, parsed);
  } catch (const Failure& failure) {
    parsed.error = failure.message;
  } catch (const std::exception& failure) {
    parsed.error = std::string("cannot read the command line: ") + failure.what();
  } catch (...) {
    parsed.error = "cannot read the command line";
  }
  return parsed;
}

}  // namespace host
