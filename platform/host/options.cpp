#include "platform/host/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/host/cp437.h"
#include "platform/host/key_names.h"

namespace host {
namespace {

struct Failure {
  std::string message;
};

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const auto* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

double Speed(std::string_view value, Options& options) {
  if (value == "max") {
    options.unlimitedSpeed = true;
    return 1.0;
  }
  const auto speed = ParseNumber(value);
  if (!speed || *speed < 0.1 || *speed > 1000) {
    throw Failure{"--speed: expected a number from 0.1 to 1000 or 'max', got '" +
                  std::string(value) + "'"};
  }
  options.unlimitedSpeed = false;
  return *speed;
}

ScheduledKey Press(std::string_view value) {
  const auto colon = value.find(':');
  const auto seconds = ParseNumber(value.substr(0, colon));
  if (!seconds || *seconds < 0 || *seconds > 86400) {
    throw Failure{"--press: expected SECONDS[:KEY] with SECONDS from 0 to 86400, got '" +
                  std::string(value) + "'"};
  }
  std::uint16_t word = 0x3920;  // space
  if (colon != std::string_view::npos) {
    const auto key = KeyWordForName(value.substr(colon + 1));
    if (!key) throw Failure{"--press: unknown key '" + std::string(value.substr(colon + 1)) + "'"};
    word = *key;
  }
  return {std::llround(*seconds * 1e9), word};
}

struct AdapterName {
  std::string_view name;
  pc::Adapter adapter;
};
constexpr AdapterName kAdapters[] = {
    {"vga", pc::Adapter::Vga},   {"ega", pc::Adapter::Ega}, {"ega200", pc::Adapter::Ega200},
    {"mcga", pc::Adapter::Mcga}, {"cga", pc::Adapter::Cga}, {"hercules", pc::Adapter::Hercules},
    {"mda", pc::Adapter::Mda},
};

struct StartModeName {
  std::string_view name;
  std::uint8_t bios;
  int rows;
};
constexpr StartModeName kStartModes[] = {
    {"01h", pc::kMode40x25, 25},    {"03h", pc::kMode80x25, 25},    {"07h", pc::kModeMono80x25, 25},
    {"03h-43", pc::kMode80x25, 43}, {"03h-50", pc::kMode80x25, 50},
};

pc::Adapter AdapterNamed(std::string_view value) {
  for (const auto& [name, adapter] : kAdapters) {
    if (value == name) return adapter;
  }
  throw Failure{"--adapter: expected vga, ega, ega200, mcga, cga, hercules or mda, got '" +
                std::string(value) + "'"};
}

std::string NameOf(pc::Adapter adapter) {
  for (const auto& [name, each] : kAdapters) {
    if (each == adapter) return std::string(name);
  }
  return "?";
}

std::string StartModeNameOf(std::uint8_t bios, int rows) {
  for (const auto& [name, mode, modeRows] : kStartModes) {
    if (mode == bios && modeRows == rows) return std::string(name);
  }
  return "?";
}

void StartMode(std::string_view value, pc::MachineConfig& machine) {
  for (const auto& [name, mode, rows] : kStartModes) {
    if (value == name) {
      machine.startMode = mode;
      machine.startRows = rows;
      return;
    }
  }
  throw Failure{"--start-mode: expected 01h, 03h, 07h, 03h-43 or 03h-50, got '" +
                std::string(value) + "'"};
}

// The start modes the adapter has, for a message: "01h, 03h".
std::string StartModesOf(pc::Adapter adapter) {
  std::string names;
  for (const auto& [name, mode, rows] : kStartModes) {
    if (!pc::CanShow(adapter, mode, rows)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

pc::CursorPosition StartCursor(std::string_view value) {
  const auto comma = value.find(',');
  const auto row = ParseInt(value.substr(0, comma));
  const auto column =
      comma == std::string_view::npos ? std::nullopt : ParseInt(value.substr(comma + 1));
  if (!row || !column || *row < 1 || *column < 1) {
    throw Failure{"--start-cursor: expected ROW,COL counted from 1, got '" + std::string(value) +
                  "'"};
  }
  return {*row - 1, *column - 1};
}

double StartTime(std::string_view value) {
  // HH:MM:SS[.FFF]
  const auto hours = ParseInt(value.substr(0, 2));
  const auto minutes = value.size() >= 5 ? ParseInt(value.substr(3, 2)) : std::nullopt;
  const auto seconds = value.size() >= 8 ? ParseNumber(value.substr(6)) : std::nullopt;
  if (value.size() < 8 || value[2] != ':' || value[5] != ':' || !hours || !minutes || !seconds ||
      *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59 || *seconds < 0 ||
      *seconds >= 60 || (value.size() > 8 && value[8] != '.')) {
    throw Failure{"--start-time: expected HH:MM:SS[.FFF], got '" + std::string(value) + "'"};
  }
  return *hours * 3600.0 + *minutes * 60.0 + *seconds;
}

pc::DosVersion DosVersionOf(std::string_view value) {
  const auto dot = value.find('.');
  const auto major = ParseInt(value.substr(0, dot));
  const auto minor = dot == std::string_view::npos ? std::nullopt : ParseInt(value.substr(dot + 1));
  const auto minorDigits = dot == std::string_view::npos ? 0 : value.size() - dot - 1;
  if (!major || !minor || *major < 1 || *major > 9 || *minor < 0 ||
      (minorDigits != 1 && minorDigits != 2)) {
    throw Failure{"--dos-version: expected X.Y such as 6.22 or 2.1, got '" + std::string(value) +
                  "'"};
  }
  // DOS counts the minor version in hundredths: 2.1 is 2.10.
  const int hundredths = minorDigits == 1 ? *minor * 10 : *minor;
  return {*major, hundredths};
}

// UTF-8 text as a page of cells: at most 25 lines of at most mode.columns characters,
// each line ended by LF or CR LF (the last may lack it), attribute 07h throughout.
std::vector<std::uint8_t> CellsOfText(std::string_view text, const pc::VideoMode& mode,
                                      const std::string& problemPrefix) {
  const auto problem = [&problemPrefix](const std::string& what) {
    return Failure{problemPrefix + what};
  };
  std::vector<std::uint8_t> cells;
  for (int i = 0; i < mode.rows * mode.columns; ++i) {
    cells.push_back(' ');
    cells.push_back(pc::kTextFillAttribute);
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  constexpr int kMostLines = 25;
  int line = 0;
  int column = 0;
  while (!text.empty()) {
    if (line >= kMostLines) throw problem("more than " + std::to_string(kMostLines) + " lines");
    if (text.starts_with("\r\n") || text.front() == '\n') {
      text.remove_prefix(text.front() == '\r' ? 2 : 1);
      ++line;
      column = 0;
      continue;
    }
    const std::string where =
        "line " + std::to_string(line + 1) + ", column " + std::to_string(column + 1);
    const auto step = DecodeUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (step.status != Utf8Status::kComplete) throw problem("not UTF-8 at " + where);
    text.remove_prefix(step.length);
    const char32_t c = step.code_point;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // Control characters other than the line ends have no place on a screen of text.
    if (c < 0x20 || c == 0x7F) {
      throw problem("control character " + std::string(code) + " at " + where);
    }
    const auto character = UnicodeToCp437(c);
    if (!character) {
      throw problem(std::string(code) + " at " + where + " has no code page 437 character");
    }
    if (column >= mode.columns) {
      throw problem("line " + std::to_string(line + 1) + " is longer than " +
                    std::to_string(mode.columns) + " characters");
    }
    const auto cell = static_cast<std::size_t>((line * mode.columns + column) * 2);
    cells[cell] = *character;
    ++column;
  }
  return cells;
}

// --start-screen: the start page from a file, either its raw cells (exactly rows x columns
// x 2 bytes of character and attribute) or text.
std::vector<std::uint8_t> StartScreenCells(const std::string& path, const pc::VideoMode& mode) {
  std::error_code error;
  std::ifstream file(path, std::ios::binary);
  if (!std::filesystem::is_regular_file(path, error) || !file.is_open()) {
    throw Failure{"--start-screen: cannot read the file '" + path + "'"};
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw Failure{"--start-screen: cannot read the file '" + path + "'"};
  const auto rawBytes = static_cast<std::size_t>(mode.rows * mode.columns * 2);
  if (bytes.size() == rawBytes) return {bytes.begin(), bytes.end()};
  return CellsOfText(bytes, mode,
                     "--start-screen: '" + path + "' is neither raw cells (" +
                         std::to_string(rawBytes) + " bytes for " + std::to_string(mode.columns) +
                         "x" + std::to_string(mode.rows) + ") nor text for the screen: ");
}

// Checks what can only be judged once every option is known, and reads the start screen.
void CheckTogether(Options& options, bool startModeGiven, const std::string& startScreenPath) {
  pc::MachineConfig& machine = options.machine;
  if (options.unlimitedSpeed && options.clock == ClockMode::Virtual) {
    throw Failure{"--speed max: needs --clock real; the virtual clock paces by the work done"};
  }
  if (!startModeGiven) {
    machine.startMode = pc::PowerOnMode(machine.adapter);
    machine.startRows = 25;
  }
  const std::string adapter = NameOf(machine.adapter);
  const std::string modeName = StartModeNameOf(machine.startMode, machine.startRows);
  if (!pc::CanShow(machine.adapter, machine.startMode, machine.startRows)) {
    throw Failure{"--start-mode: the " + adapter + " adapter has no " + modeName + " (it has " +
                  StartModesOf(machine.adapter) + ")"};
  }
  const auto mode = pc::DescribeMode(machine.startMode, machine.startRows);
  if (machine.startCursor.row >= mode.rows || machine.startCursor.column >= mode.columns) {
    throw Failure{"--start-cursor: " + std::to_string(machine.startCursor.row + 1) + "," +
                  std::to_string(machine.startCursor.column + 1) + " is outside the " +
                  std::to_string(mode.columns) + "x" + std::to_string(mode.rows) +
                  " start-up screen"};
  }
  const int pages = pc::TextPages(machine.adapter, mode);
  if (machine.startPage >= pages) {
    throw Failure{"--start-page: " + modeName + " on the " + adapter + " adapter has " +
                  (pages == 1 ? "only page 0" : "pages 0 to " + std::to_string(pages - 1)) +
                  ", got " + std::to_string(machine.startPage)};
  }
  if (!startScreenPath.empty()) machine.startCells = StartScreenCells(startScreenPath, mode);
  std::stable_sort(options.presses.begin(), options.presses.end(),
                   [](const ScheduledKey& a, const ScheduledKey& b) { return a.at_ns < b.at_ns; });
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  bool startModeGiven = false;  // else the adapter's power-on mode
  std::string startScreenPath;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string_view arg = argv[i];
      std::string_view value;
      bool hasValue = false;
      if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
      const auto needValue = [&]() -> std::string_view {
        if (hasValue) return value;
        if (i + 1 >= argc) throw Failure{std::string(arg) + ": needs a value"};
        return argv[++i];
      };
      if (arg == "--help" || arg == "-h") {
        parsed.help = true;
      } else if (arg == "--display") {
        const auto v = needValue();
        if (v == "terminal") {
          options.display = DisplayKind::Terminal;
        } else if (v == "none") {
          options.display = DisplayKind::None;
        } else {
          throw Failure{"--display: expected terminal or none, got '" + std::string(v) + "'"};
        }
      } else if (arg == "--cells") {
        const auto v = needValue();
        constexpr std::pair<std::string_view, CellStyle> kStyles[] = {
            {"auto", CellStyle::Auto},
            {"halfblock", CellStyle::HalfBlock},
            {"quadrant", CellStyle::Quadrant},
            {"braille", CellStyle::Braille},
            {"ascii", CellStyle::Ascii}};
        const auto* const named = std::find_if(std::begin(kStyles), std::end(kStyles),
                                               [&](const auto& style) { return style.first == v; });
        if (named == std::end(kStyles)) {
          throw Failure{"--cells: expected auto, halfblock, quadrant, braille or ascii, got '" +
                        std::string(v) + "'"};
        }
        options.cells = named->second;
      } else if (arg == "--clock") {
        const auto v = needValue();
        if (v == "real") {
          options.clock = ClockMode::Real;
        } else if (v == "virtual") {
          options.clock = ClockMode::Virtual;
        } else {
          throw Failure{"--clock: expected real or virtual, got '" + std::string(v) + "'"};
        }
      } else if (arg == "--speed") {
        options.speed = Speed(needValue(), options);
      } else if (arg == "--press") {
        options.presses.push_back(Press(needValue()));
      } else if (arg == "--capture") {
        options.captureDir = needValue();
        if (options.captureDir.empty()) throw Failure{"--capture: needs a directory"};
      } else if (arg == "--trace") {
        options.tracePath = needValue();
        if (options.tracePath.empty()) throw Failure{"--trace: needs a file name"};
      } else if (arg == "--adapter") {
        options.machine.adapter = AdapterNamed(needValue());
      } else if (arg == "--start-mode") {
        StartMode(needValue(), options.machine);
        startModeGiven = true;
      } else if (arg == "--start-screen") {
        startScreenPath = needValue();
        if (startScreenPath.empty()) throw Failure{"--start-screen: needs a file name"};
      } else if (arg == "--start-cursor") {
        options.machine.startCursor = StartCursor(needValue());
      } else if (arg == "--start-page") {
        const auto v = needValue();
        const auto page = ParseInt(v);
        if (!page || *page < 0 || *page > 7) {
          throw Failure{"--start-page: expected a page from 0 to 7, got '" + std::string(v) + "'"};
        }
        options.machine.startPage = *page;
      } else if (arg == "--start-time") {
        options.machine.startSeconds = StartTime(needValue());
        options.startTimeGiven = true;
      } else if (arg == "--dos-version") {
        options.machine.dos = DosVersionOf(needValue());
      } else {
        throw Failure{"unknown option '" + std::string(argv[i]) + "' (see --help)"};
      }
    }
    if (!parsed.help) CheckTogether(options, startModeGiven, startScreenPath);
  } catch (const Failure& failure) {
    parsed.error = failure.message;
  }
  return parsed;
}

std::string HelpText() {
  return R"(usage: mazewalk [options]

Grows an animated maze on a virtual PC until a key is pressed, then gives the
screen back as it was. With no options it runs as on the PC, in this terminal.

Display and pace:
  --display terminal|none   where the virtual screen is shown (default: terminal
                            when one is attached, else none)
  --speed F|max             pace, 0.1 to 1000 times a fast PC of the period
                            (default 1: a maze in about 30 s); max: as fast as
                            this machine can (real clock only)
  --cells auto|halfblock|quadrant|braille|ascii
                            how graphics modes are drawn in character cells:
                            halfblock (two colours a cell, top and bottom),
                            quadrant (2x2 blocks in two colours), braille (2x4
                            dots in one colour on another), ascii (# and space
                            in colour, for any terminal); auto (default): half
                            blocks where every pixel fits, else quadrants, and
                            half blocks on the Linux console
  --clock real|virtual      real keeps emulated time with the wall clock;
                            virtual never sleeps nor reads it, so a run is the
                            same on every machine (default real)
Keyboard:
  --press SECONDS[:KEY]     the key enters the keyboard buffer at that emulated
                            time (repeatable; KEY: a character, space (default),
                            enter, esc, tab, backspace, f1-f12, up, down, left,
                            right, home, end, pgup, pgdn, ins, del, ctrl-X,
                            alt-X, ctrl-break). With no --press a redirected
                            standard input gives one byte a key poll, and its
                            end ends the run
Watching a run:
  --capture DIR             the screen before each mode change and at the end:
                            NNN-MMh.png (graphics), NNN-MMh.cells and .txt (text)
  --trace FILE              one JSON object a line for each platform event
The machine:
  --adapter NAME            the display adapter (default vga); of the 16-colour
                            modes 0Dh (320x200) and 10h (640x350) it has:
                              vga, ega       both
                              ega200         0Dh only (EGA, 200-line display)
                              mcga, cga      neither
                              hercules, mda  neither; text mode 07h at B000h
  --start-mode MODE         text mode at start: 01h (40x25), 03h (80x25), 07h
                            (monochrome), 03h-43 (EGA, VGA), 03h-50 (VGA only)
                            (default 07h on hercules and mda, else 03h)
  --start-cursor ROW,COL    cursor at start, from 1,1 (default 1,1)
  --start-page N            active text page at start (default 0); as many as
                            the adapter's memory holds for the mode, at most 8
  --start-screen FILE       the start page's contents: either exactly its raw
                            cells (rows x columns x 2 bytes of character and
                            attribute) or UTF-8 text of up to 25 lines, each of
                            at most the mode's columns, shown with attribute 07h
  --start-time HH:MM:SS[.FFF]  BIOS time of day at start (default: the host's
                            local time, or midnight under --clock virtual)
  --dos-version X.Y         the DOS version reported (default 6.22); before 2.10
                            the program does not run
  --help                    this text

Exit status: 0 after a normal end or the end of redirected input, 1 after the
program's error report or when the DOS is too old, 2 for a bad command line
(reported in one line before the run starts).
)";
}

}  // namespace host
