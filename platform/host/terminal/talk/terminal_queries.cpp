#include "platform/host/terminal/talk/terminal_queries.h"

#include "platform/host/terminal/talk/escapes.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace host::terminal {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
// A reply longer than this is no reply this program asked for: it is dropped.
constexpr std::size_t kLongestString = 4096;
constexpr std::size_t kLongestControlSequence = 64;

std::vector<std::string_view> Fields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto at = text.find(separator);
    fields.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 1);
  }
}

int NumberOf(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// ESC _ G keys ; message ST: the graphics query's reply.
ReplyKind TakeApplicationString(std::string_view body, TerminalAnswers& answers) {
  if (!body.starts_with('G')) return ReplyKind::None;
  const auto semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return ReplyKind::None;
  const std::vector<std::string_view> keys = Fields(body.substr(1, semicolon - 1), ',');
  bool ours = false;
  for (const std::string_view key : keys)
    ours = ours || key == "i=31";
  if (!ours) return ReplyKind::None;
  if (body.substr(semicolon + 1).starts_with("OK")) answers.kittyGraphics = true;
  return ReplyKind::Kitty;
}

// ESC P ... ST: XTVERSION, DECRQSS and XTGETTCAP replies.
ReplyKind TakeDeviceControlString(std::string_view body, TerminalAnswers& answers) {
  if (body.starts_with(">|")) {
    answers.version = std::string(body.substr(2));
    return ReplyKind::Version;
  }
  if (body.starts_with("1$r") || body.starts_with("0$r")) {
    // The colour as set, with colons or semicolons, whatever else the terminal reports.
    if (Contains(body, "1:2:3m") || Contains(body, "1;2;3m")) answers.trueColour = true;
    return ReplyKind::Colour;
  }
  if (body.starts_with("1+r")) {
    for (const std::string_view capability : Fields(body.substr(3), ';')) {
      const std::string_view name = capability.substr(0, capability.find('='));
      if (name == "524742" || name == "5463") answers.trueColour = true;  // RGB, Tc
    }
    return ReplyKind::Capability;
  }
  if (body.starts_with("0+r")) return ReplyKind::Capability;
  return ReplyKind::None;
}

// CSI marker parameters final: the answers to CSI c, CSI ? S, CSI t and CSI 5 n.
ReplyKind TakeControlSequence(char marker, std::string_view parameters, char finalByte,
                              TerminalAnswers& answers) {
  const std::vector<std::string_view> fields = Fields(parameters, ';');
  if (marker == 0 && finalByte == 'n') {
    ++answers.statusReplies;  // 0: ready; 3: a fault, but read all the same
    answers.answered = true;
    return ReplyKind::Status;
  }
  if (marker == 0 && finalByte == 'R' && fields.size() == 2 && fields[0] == "2") {
    answers.utf8Columns = NumberOf(fields[1]) - 1;  // the probe's, after its one character
    return ReplyKind::Utf8Probe;
  }
  if (marker == 0 && finalByte == 'R') {  // a cursor report where a status reply was due
    ++answers.statusReplies;
    answers.answered = true;
    answers.statusByCursorReport = true;
    return ReplyKind::Status;
  }
  if (marker == '>' && finalByte == 'c') {
    answers.secondary = std::string(parameters);
    return ReplyKind::Secondary;
  }
  if (marker == '?' && finalByte == 'y' && parameters.ends_with('$')) {
    const std::vector<std::string_view> mode =
        Fields(parameters.substr(0, parameters.size() - 1), ';');
    if (mode.size() == 2 && mode[0] == "1049" && !mode[1].empty()) {
      answers.alternateScreen = NumberOf(mode[1]);
    }
    return ReplyKind::Mode;
  }
  if (marker == '?' && finalByte == 'c') {
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (fields[i] == "4") answers.sixel = true;
    }
    return ReplyKind::Attributes;
  }
  if (marker == '?' && finalByte == 'S') {
    if (fields.size() >= 3 && fields[1] == "0") {
      if (fields[0] == "1") answers.sixelColours = NumberOf(fields[2]);
      if (fields[0] == "2" && fields.size() >= 4) {
        answers.sixelWidth_px = NumberOf(fields[2]);
        answers.sixelHeight_px = NumberOf(fields[3]);
      }
    }
    return ReplyKind::Sixel;
  }
  if (marker == 0 && finalByte == 't' && fields.size() == 3) {
    const int height = NumberOf(fields[1]);
    const int width = NumberOf(fields[2]);
    if (fields[0] == "6") {
      answers.cellWidth_px = width;
      answers.cellHeight_px = height;
      return ReplyKind::CellSize;
    }
    if (fields[0] == "4") {
      answers.textWidth_px = width;
      answers.textHeight_px = height;
      return ReplyKind::TextArea;
    }
  }
  return ReplyKind::None;
}

char MarkerOf(std::string_view csi) {
  return csi.size() > 2 && (csi[2] == '?' || csi[2] == '>') ? csi[2] : 0;
}

// Whether a whole control sequence (marker-less, ending in R) is a cursor report: two
// numbers, and not those of F3 with a modifier (CSI 1 ; 2..16 R).
bool IsCursorReport(std::string_view csi) {
  const std::vector<std::string_view> fields = Fields(csi.substr(2, csi.size() - 3), ';');
  if (fields.size() != 2 || fields[0].empty() || fields[1].empty()) return false;
  for (const std::string_view field : fields) {
    for (const char c : field) {
      if (c < '0' || c > '9') return false;
    }
  }
  const int row = NumberOf(fields[0]);
  const int column = NumberOf(fields[1]);
  return !(row == 1 && column >= 2 && column <= 16);
}

// Whether a whole control sequence is a reply rather than a key: no key a terminal sends
// has a private marker or ends in 't', 'n' or '$y', or is a cursor report.
bool IsReply(std::string_view csi) {
  const char last = csi.back();
  return MarkerOf(csi) != 0 || last == 't' || last == 'n' ||
         (last == 'y' && csi.size() >= 2 && csi[csi.size() - 2] == '$') ||
         (last == 'R' && IsCursorReport(csi));
}

// What is held goes to the keys: behind a sequence cut, only the bytes after it.
void Release(InputSplitter& splitter, std::deque<std::uint8_t>& keys) {
  for (const char c : std::string_view(splitter.held).substr(splitter.restFrom))
    keys.push_back(static_cast<std::uint8_t>(c));
  splitter.held.clear();
  splitter.inString = false;
  splitter.restFrom = 0;
}

void Drop(InputSplitter& splitter) {
  splitter.held.clear();
  splitter.inString = false;
  splitter.restFrom = 0;
}

void EndString(InputSplitter& splitter, std::size_t terminatorBytes, TerminalAnswers& answers) {
  const std::string_view whole = splitter.held;
  const std::string_view body = whole.substr(2, whole.size() - 2 - terminatorBytes);
  const ReplyKind kind = whole[1] == '_' ? TakeApplicationString(body, answers)
                                         : TakeDeviceControlString(body, answers);
  Drop(splitter);
  splitter.taken = kind == ReplyKind::None ? ReplyKind::Other : kind;
}

void EndControlSequence(InputSplitter& splitter, TerminalAnswers& answers,
                        std::deque<std::uint8_t>& keys) {
  const std::string_view csi = splitter.held;
  if (!IsReply(csi)) {
    Release(splitter, keys);
    return;
  }
  const char marker = MarkerOf(csi);
  const std::size_t first = marker != 0 ? 3 : 2;
  const ReplyKind kind =
      TakeControlSequence(marker, csi.substr(first, csi.size() - 1 - first), csi.back(), answers);
  Drop(splitter);
  splitter.taken = kind == ReplyKind::None ? ReplyKind::Other : kind;
}

}  // namespace

const char* ReplyName(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Kitty:
      return "kitty";
    case ReplyKind::Version:
      return "version";
    case ReplyKind::Secondary:
      return "secondary";
    case ReplyKind::Mode:
      return "mode";
    case ReplyKind::Sixel:
      return "sixel";
    case ReplyKind::CellSize:
      return "cellSize";
    case ReplyKind::TextArea:
      return "textArea";
    case ReplyKind::Colour:
      return "colour";
    case ReplyKind::Capability:
      return "capability";
    case ReplyKind::Attributes:
      return "attributes";
    case ReplyKind::Utf8Probe:
      return "utf8";
    case ReplyKind::Status:
      return "status";
    case ReplyKind::Other:
      return "other";
    case ReplyKind::None:
      break;
  }
  return "none";
}

std::string FirstQueries(Utf8Probe utf8Probe) {
  std::string queries(kFirstQueries);
  if (utf8Probe == Utf8Probe::Yes) {
    queries.insert(queries.size() - kHomeStatusRequest.size(), kUtf8Probe);
  }
  return queries;
}

std::string_view SecondQueries() {
  return kSecondQueries;
}

std::string_view CellSizeQuery() {
  return kCellSizeQuery;
}

std::string_view StatusRequest(bool homeFirst) {
  return homeFirst ? kHomeStatusRequest : kStatusRequest;
}

void SplitInput(InputSplitter& splitter, std::uint8_t byte, TerminalAnswers& answers,
                std::deque<std::uint8_t>& keys) {
  std::string& held = splitter.held;
  const char c = static_cast<char>(byte);
  if (held.empty() && !splitter.cut.empty() && byte >= 0x20 && byte <= 0x7E) {
    // Perhaps the rest of the sequence cut: held behind it, as a control sequence's bytes.
    held = std::move(splitter.cut);
    splitter.cut.clear();
    splitter.restFrom = held.size();
  } else if (held.empty()) {
    splitter.cut.clear();  // anything else: the rest of what was cut is not coming
    if (byte == kEsc) {
      held.push_back(c);
    } else {
      keys.push_back(byte);
    }
    return;
  }
  if (held.size() == 1) {  // ESC
    if (byte == '[' || byte == 'P' || byte == '_') {
      held.push_back(c);
      splitter.inString = byte != '[';
    } else if (byte == kEsc) {
      keys.push_back(kEsc);  // Alt with the keystroke that follows, or Esc twice
    } else {
      held.push_back(c);
      Release(splitter, keys);
    }
    return;
  }
  if (splitter.inString) {
    if (held.back() == static_cast<char>(kEsc)) {
      if (byte == '\\') {
        held.push_back(c);
        EndString(splitter, 2, answers);
        return;
      }
      // Not a string terminator: the string was broken off. Its ESC begins anew.
      Drop(splitter);
      held.push_back(static_cast<char>(kEsc));
      SplitInput(splitter, byte, answers, keys);
      return;
    }
    held.push_back(c);
    if (byte == kBel || byte == 0x9C) {
      EndString(splitter, 1, answers);
    } else if (held.size() > kLongestString) {
      Drop(splitter);
    }
    return;
  }
  // A control sequence: parameter and intermediate bytes, then a final byte.
  if (byte >= 0x40 && byte <= 0x7E) {
    held.push_back(c);
    EndControlSequence(splitter, answers, keys);
  } else if (byte >= 0x20 && byte < 0x40 && held.size() < kLongestControlSequence) {
    held.push_back(c);
  } else {
    // Not part of a control sequence: an introducer alone was a key (Alt-[); anything
    // longer is a broken piece, dropped. This byte starts afresh.
    InputTimedOut(splitter, keys);
    SplitInput(splitter, byte, answers, keys);
  }
}

bool HoldsIntroducer(const InputSplitter& splitter) {
  return !splitter.held.empty() && (splitter.held.size() <= 2 || splitter.restFrom > 0);
}

void InputPaused(InputSplitter& splitter, std::deque<std::uint8_t>& keys) {
  if (HoldsIntroducer(splitter)) Release(splitter, keys);
}

void InputTimedOut(InputSplitter& splitter, std::deque<std::uint8_t>& keys) {
  if (HoldsIntroducer(splitter)) {
    Release(splitter, keys);
    return;
  }
  if (!splitter.inString && splitter.held.starts_with(kCsi) &&
      splitter.held.size() < kLongestControlSequence) {
    splitter.cut = splitter.held;
  }
  Drop(splitter);
}

TerminalEnvironment EnvironmentOfProcess() {
  const auto text = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value == nullptr ? "" : value);
  };
  // The locale the environment names, asked of without making it the process's own.
  std::string codeset = "ANSI_X3.4-1968";
  if (const locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    codeset = nl_langinfo_l(CODESET, named);
    freelocale(named);
  } else {
    // A locale named and not installed here (passed on by ssh): its name's character set.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const std::string value = text(name);
      if (value.empty()) continue;
      const auto dot = value.find('.');
      if (dot != std::string::npos) codeset = value.substr(dot + 1, value.find('@') - dot - 1);
      break;
    }
  }
  return {text("TERM"), text("TERM_PROGRAM"), std::getenv("TMUX") != nullptr,
          std::getenv("STY") != nullptr, codeset};
}

bool IsUtf8(std::string_view codeset) {
  std::string letters;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return letters == "utf8";
}

const TerminalRow* RecogniseTerminal(const TerminalAnswers& answers,
                                     const TerminalEnvironment& environment) {
  for (const TerminalRow& row : kTerminals) {
    if (!row.version.empty() && answers.version.starts_with(row.version)) return &row;
  }
  for (const TerminalRow& row : kTerminals) {
    if (!row.secondary.empty() && answers.secondary.starts_with(row.secondary)) return &row;
  }
  const auto named = [](std::string_view name) -> const TerminalRow* {
    for (const TerminalRow& row : kTerminals) {
      if (row.name == name) return &row;
    }
    return nullptr;
  };
  if (answers.statusByCursorReport) return named(kEmacsTerm);
  // The environment only where the terminal answered for no row: TERM is passed on through
  // ssh, sudo and multiplexers, and is often not the terminal's own.
  if (environment.tmux) return named("tmux");
  if (environment.screen) return named("screen");
  const std::string_view term = environment.term;
  for (const TerminalRow& row : kTerminals) {
    if (!row.term.empty() && term.starts_with(row.term)) return &row;
  }
  return nullptr;
}

TerminalQuirks QuirksOf(const TerminalAnswers& answers, const TerminalEnvironment& environment) {
  const TerminalRow* row = RecogniseTerminal(answers, environment);
  TerminalQuirks quirks = row != nullptr ? row->quirks : TerminalQuirks{};
  // A multiplexer's environment, even where something else answered: an APC or DCS string
  // must not reach a multiplexer that passed the queries' answers on from outside.
  const std::string_view term = environment.term;
  if (environment.tmux || environment.screen || term.starts_with("screen") ||
      term.starts_with("tmux")) {
    quirks.multiplexer = true;
  }
  if (answers.alternateScreen == 0 || answers.alternateScreen == 4) quirks.noAlternateScreen = true;
  if (answers.statusByCursorReport) quirks.statusByCursorReport = true;
  if (!IsUtf8(environment.codeset) || answers.utf8Columns > 1) quirks.noUtf8 = true;
  return quirks;
}

bool SecondRound(const TerminalAnswers& answers, const TerminalEnvironment& environment) {
  return !QuirksOf(answers, environment).multiplexer;
}

PixelProtocol ChoosePixelProtocol(PixelProtocol requested, const TerminalAnswers& answers,
                                  const TerminalEnvironment& environment) {
  if (requested != PixelProtocol::Auto) return requested;
  const std::string_view term = environment.term;
  // A multiplexer answers for itself and passes no images on.
  if (QuirksOf(answers, environment).multiplexer) return PixelProtocol::Cells;
  if (answers.kittyGraphics) return PixelProtocol::Kitty;
  if (answers.sixel) return PixelProtocol::Sixel;
  // iTerm2's images have no query of their own: the terminal's name tells, from XTVERSION
  // when it answered, else from the environment.
  const std::string_view version = answers.version;
  const bool iterm = !version.empty()
                         ? version.starts_with("iTerm2") || version.starts_with("WezTerm")
                         : environment.termProgram == "iTerm.app" ||
                               environment.termProgram == "WezTerm" || term == "wezterm";
  return iterm ? PixelProtocol::Iterm : PixelProtocol::Cells;
}

CellSize CellSizeOf(int columns, int rows, int windowWidth_px, int windowHeight_px,
                    const TerminalAnswers& answers) {
  if (columns <= 0 || rows <= 0) return {};
  if (windowWidth_px >= columns && windowHeight_px >= rows) {
    return {windowWidth_px / columns, windowHeight_px / rows};
  }
  if (answers.cellWidth_px > 0 && answers.cellHeight_px > 0) {
    return {answers.cellWidth_px, answers.cellHeight_px};
  }
  if (answers.textWidth_px >= columns && answers.textHeight_px >= rows) {
    return {answers.textWidth_px / columns, answers.textHeight_px / rows};
  }
  return {};
}

}  // namespace host::terminal
