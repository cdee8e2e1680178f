#include "platform/host/terminal/talk/key_decoder.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/host/cp437.h"
#include "platform/pc/key_table.h"

namespace host::terminal {
namespace {

using pc::KeyCap;
using pc::KeyModifier;

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kDelByte = 0x7F;
// Longest keystroke accepted; anything longer is garbage, not a key.
constexpr std::size_t kMaxKeyBytes = 32;

// The PC's key of that name, looked up as this file compiles: a name the key table lacks
// does not compile.
consteval const KeyCap* PcKey(std::string_view name) {
  for (const KeyCap& key : pc::KeyCaps()) {
    if (key.name == name) return &key;
  }
  throw "no key of that name in the PC's key table";
}

// A byte of a control sequence and the key it stands for.
struct KeyOfByte {
  std::uint8_t byte;
  const KeyCap* key;
};

// The finals of xterm's cursor keys and F1-F4, after CSI or SS3 (E is the keypad's 5 with
// Num Lock off).
constexpr KeyOfByte kCursorFinals[] = {
    {'A', PcKey("up")},        {'B', PcKey("down")}, {'C', PcKey("right")}, {'D', PcKey("left")},
    {'E', PcKey("kp-center")}, {'F', PcKey("end")},  {'H', PcKey("home")},  {'P', PcKey("f1")},
    {'Q', PcKey("f2")},        {'R', PcKey("f3")},   {'S', PcKey("f4")},
};

// The keypad in application mode, after SS3.
constexpr KeyOfByte kKeypadFinals[] = {
    {'M', PcKey("kp-enter")}, {'j', PcKey("kp-star")}, {'k', PcKey("kp-plus")},
    {'m', PcKey("kp-minus")}, {'n', PcKey("kp-dot")},  {'o', PcKey("kp-slash")},
    {'p', PcKey("kp-0")},     {'q', PcKey("kp-1")},    {'r', PcKey("kp-2")},
    {'s', PcKey("kp-3")},     {'t', PcKey("kp-4")},    {'u', PcKey("kp-5")},
    {'v', PcKey("kp-6")},     {'w', PcKey("kp-7")},    {'x', PcKey("kp-8")},
    {'y', PcKey("kp-9")},
};

// rxvt's arrows with Shift (after CSI) or Ctrl (after SS3).
constexpr KeyOfByte kRxvtArrowFinals[] = {
    {'a', PcKey("up")},
    {'b', PcKey("down")},
    {'c', PcKey("right")},
    {'d', PcKey("left")},
};

// The Linux console's F1-F5: ESC [ [ A … ESC [ [ E.
constexpr KeyOfByte kConsoleFunctionFinals[] = {
    {'A', PcKey("f1")}, {'B', PcKey("f2")}, {'C', PcKey("f3")},
    {'D', PcKey("f4")}, {'E', PcKey("f5")},
};

// The numbers before '~' (and rxvt's $ ^ @) of the editing and function keys.
struct KeyOfCode {
  int code;
  const KeyCap* key;
};

constexpr KeyOfCode kTildeCodes[] = {
    {1, PcKey("home")}, {2, PcKey("ins")},  {3, PcKey("del")},  {4, PcKey("end")},
    {5, PcKey("pgup")}, {6, PcKey("pgdn")}, {7, PcKey("home")}, {8, PcKey("end")},
    {11, PcKey("f1")},  {12, PcKey("f2")},  {13, PcKey("f3")},  {14, PcKey("f4")},
    {15, PcKey("f5")},  {17, PcKey("f6")},  {18, PcKey("f7")},  {19, PcKey("f8")},
    {20, PcKey("f9")},  {21, PcKey("f10")}, {23, PcKey("f11")}, {24, PcKey("f12")},
};

const KeyCap* Find(std::span<const KeyOfByte> table, std::uint8_t byte) {
  for (const KeyOfByte& entry : table) {
    if (entry.byte == byte) return entry.key;
  }
  return nullptr;
}

const KeyCap* FindTildeCode(int code) {
  for (const KeyOfCode& entry : kTildeCodes) {
    if (entry.code == code) return entry.key;
  }
  return nullptr;
}

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// What a keystroke was, before it becomes a key word: a key of the PC with its modifiers,
// or (no key) a character of code page 437 outside ASCII.
struct Parsed {
  KeyDecodeStatus status = KeyDecodeStatus::Discard;
  const KeyCap* key = nullptr;
  std::uint8_t cp437 = 0;
  Modifiers modifiers{};
};

Parsed DiscardAll() {
  return {};
}
Parsed AskForMore() {
  return {KeyDecodeStatus::NeedMore};
}
Parsed KeyOf(const KeyCap* key, Modifiers modifiers = {}) {
  return {KeyDecodeStatus::Key, key, 0, modifiers};
}

// One ASCII byte: the key that types it, a control byte being Ctrl with a letter or symbol.
// Terminals send DEL for Backspace, and NUL for Ctrl-2 (Ctrl-@, Ctrl-Space).
Parsed AsciiKey(std::uint8_t byte, bool alt) {
  if (byte == kDelByte) return KeyOf(PcKey("backspace"), {.alt = alt});
  if (byte == 0x00) return KeyOf(PcKey("2"), {.ctrl = true, .alt = alt});
  const pc::KeyStroke stroke = pc::FindKeyTyping(byte);
  if (stroke.key == nullptr) return DiscardAll();
  return KeyOf(stroke.key, {.shift = stroke.modifier == KeyModifier::Shift,
                            .ctrl = stroke.modifier == KeyModifier::Ctrl,
                            .alt = alt});
}

// The xterm modifier parameter: 1 + shift 1 + alt 2 + ctrl 4 + meta 8 (meta counts as alt).
std::optional<Modifiers> FromParameter(int parameter) {
  if (parameter <= 1) return Modifiers{};
  if (parameter > 16) return std::nullopt;
  const int bits = parameter - 1;
  return Modifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

KeyDecode ToKeyWord(const Parsed& parsed) {
  if (parsed.status != KeyDecodeStatus::Key) return {parsed.status, 0};
  const Modifiers& m = parsed.modifiers;
  std::uint16_t word = 0;
  if (parsed.key != nullptr) {
    word = pc::WordOf(*parsed.key, pc::StrongestModifier(m.shift, m.ctrl, m.alt));
  } else if (!m.alt) {
    word = pc::KeyWord(0, parsed.cp437);
  }
  if (word == 0) return {KeyDecodeStatus::Discard, 0};
  return {KeyDecodeStatus::Key, word};
}

Parsed Utf8Character(std::span<const std::uint8_t> bytes, bool alt) {
  const Utf8Step step = DecodeUtf8(bytes);
  if (step.status == Utf8Status::Incomplete) return AskForMore();
  if (step.status == Utf8Status::Invalid || step.length != bytes.size()) return DiscardAll();
  const std::optional<std::uint8_t> byte = UnicodeToCp437(step.codePoint);
  if (!byte) return DiscardAll();
  return {KeyDecodeStatus::Key, nullptr, *byte, {.alt = alt}};
}

// Numeric parameters of a control sequence; nullopt when they hold anything else.
struct Parameters {
  std::array<int, 4> values{};
  std::size_t count = 0;
};

std::optional<Parameters> ParseParameters(std::span<const std::uint8_t> text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (const std::uint8_t c : text) {
    if (c == ';') {
      if (p.count == p.values.size()) return std::nullopt;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& v = p.values[p.count - 1];
      v = v * 10 + (c - '0');
      if (v > 9999) return std::nullopt;
    } else {
      return std::nullopt;  // private markers, sub-parameters: nothing a key sends us here
    }
  }
  return p;
}

// The modifier of a cursor or function key: "1;m", "m" or nothing.
std::optional<Modifiers> CursorModifiers(const Parameters& p) {
  if (p.count == 0) return Modifiers{};
  if (p.count == 1) return FromParameter(p.values[0]);
  if (p.count == 2 && p.values[0] <= 1) return FromParameter(p.values[1]);
  return std::nullopt;
}

Parsed WithModifiers(const KeyCap* key, std::optional<Modifiers> modifiers) {
  if (key == nullptr || !modifiers) return DiscardAll();
  return KeyOf(key, *modifiers);
}

Parsed CsiKey(std::uint8_t finalByte, const Parameters& p) {
  if (const KeyCap* key = Find(kCursorFinals, finalByte)) {
    return WithModifiers(key, CursorModifiers(p));
  }
  if (const KeyCap* arrow = Find(kRxvtArrowFinals, finalByte)) {
    return p.count == 0 ? KeyOf(arrow, {.shift = true}) : DiscardAll();
  }
  switch (finalByte) {
    case 'Z': {
      std::optional<Modifiers> m = CursorModifiers(p);
      if (m) m->shift = true;
      return WithModifiers(PcKey("tab"), m);
    }
    case '~':
      if (p.count == 0 || p.count > 2) return DiscardAll();
      return WithModifiers(FindTildeCode(p.values[0]),
                           p.count == 2 ? FromParameter(p.values[1]) : Modifiers{});
    case '$':  // rxvt: Shift
    case '^':  // rxvt: Ctrl
    case '@':  // rxvt: Ctrl and Shift
      if (p.count != 1) return DiscardAll();
      return WithModifiers(FindTildeCode(p.values[0]),
                           Modifiers{finalByte != '^', finalByte != '$', false});
    default:
      return DiscardAll();
  }
}

Parsed Ss3Key(std::uint8_t finalByte, const Parameters& p) {
  // Old xterms put the modifier alone before the final (ESC O 5 A); newer ones send 1;5.
  const std::optional<Modifiers> m = CursorModifiers(p);
  if (const KeyCap* key = Find(kCursorFinals, finalByte)) return WithModifiers(key, m);
  if (const KeyCap* pad = Find(kKeypadFinals, finalByte)) return WithModifiers(pad, m);
  if (const KeyCap* arrow = Find(kRxvtArrowFinals, finalByte)) {
    return p.count == 0 ? KeyOf(arrow, {.ctrl = true}) : DiscardAll();
  }
  return DiscardAll();
}

// `body` is what follows ESC [ (csi) or ESC O: parameter bytes, intermediate bytes, a final.
Parsed ControlSequence(std::span<const std::uint8_t> body, bool csi) {
  if (csi && !body.empty() && body[0] == '[') {
    if (body.size() == 1) return AskForMore();
    if (body.size() != 2) return DiscardAll();
    return WithModifiers(Find(kConsoleFunctionFinals, body[1]), Modifiers{});
  }
  std::size_t parametersEnd = 0;
  while (parametersEnd < body.size() && body[parametersEnd] >= 0x30 &&
         body[parametersEnd] <= 0x3F) {
    ++parametersEnd;
  }
  // rxvt's '$' (Shift) ends its sequences though it is an intermediate byte elsewhere.
  const bool rxvtDollar = csi && parametersEnd < body.size() && body[parametersEnd] == '$';
  std::size_t finalAt = parametersEnd;
  if (!rxvtDollar) {
    while (finalAt < body.size() && body[finalAt] >= 0x20 && body[finalAt] <= 0x2F) {
      ++finalAt;
    }
  }
  if (finalAt == body.size()) return AskForMore();
  const std::uint8_t finalByte = body[finalAt];
  const bool isFinal = rxvtDollar || (finalByte >= 0x40 && finalByte <= 0x7E);
  if (!isFinal || finalAt + 1 != body.size() || finalAt != parametersEnd) return DiscardAll();
  const std::optional<Parameters> parameters = ParseParameters(body.first(parametersEnd));
  if (!parameters) return DiscardAll();
  return csi ? CsiKey(finalByte, *parameters) : Ss3Key(finalByte, *parameters);
}

Parsed Parse(std::span<const std::uint8_t> bytes, bool moreWaiting) {
  if (bytes.empty()) return AskForMore();
  if (bytes.size() > kMaxKeyBytes) return DiscardAll();
  const std::uint8_t first = bytes[0];
  if (first >= 0x80) return Utf8Character(bytes, false);
  if (first != kEscByte) return bytes.size() == 1 ? AsciiKey(first, false) : DiscardAll();

  if (bytes.size() == 1) return moreWaiting ? AskForMore() : KeyOf(PcKey("esc"));
  const std::uint8_t second = bytes[1];
  if ((second == '[' || second == 'O') && (bytes.size() > 2 || moreWaiting)) {
    return ControlSequence(bytes.subspan(2), second == '[');
  }
  if (second == kEscByte) {
    // ESC before a whole keystroke is Alt with it (rxvt sends Alt-Up as ESC ESC [ A).
    Parsed inner = Parse(bytes.subspan(1), moreWaiting);
    inner.modifiers.alt = true;
    return inner;
  }
  if (second >= 0x80) return Utf8Character(bytes.subspan(1), true);
  return bytes.size() == 2 ? AsciiKey(second, true) : DiscardAll();
}

}  // namespace

KeyDecode DecodeKey(std::span<const std::uint8_t> bytes, bool moreWaiting) {
  return ToKeyWord(Parse(bytes, moreWaiting));
}

}  // namespace host::terminal
