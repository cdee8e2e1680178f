#include "platform/host/terminal/key_decoder.h"

#include <array>
#include <cstddef>
#include <optional>

#include "platform/host/cp437.h"
#include "platform/host/key_caps.h"

namespace host::terminal {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
// Longest keystroke accepted; anything longer is garbage, not a key.
constexpr std::size_t kMaxKeyBytes = 32;

// Keys that do not stand for one ASCII byte, with the word the BIOS gives for each state
// of the modifiers. 0 means the PC has no word for that combination.
// clang-format off
enum class Named : std::uint8_t {
  kUp, kDown, kRight, kLeft, kCenter, kEnd, kHome,  // the order of the finals A-F, H
  kIns, kDel, kPgUp, kPgDn,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kTab, kEnter, kEsc, kBackspace,
  kPadEnter, kPadStar, kPadPlus, kPadMinus, kPadSlash, kPadDot,
  kPad0, kPad1, kPad2, kPad3, kPad4, kPad5, kPad6, kPad7, kPad8, kPad9,
};

struct Words {
  std::uint16_t plain = 0;
  std::uint16_t shift = 0;
  std::uint16_t ctrl = 0;
  std::uint16_t alt = 0;
};

constexpr std::array<Words, 43> kNamedWords = {{
    {0x48E0, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x50E0, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4C00, 0x4C35, 0x8F00, 0},       // keypad 5 with Num Lock off
    {0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x47E0, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x52E0, 0x52E0, 0x92E0, 0xA200},  // Insert
    {0x53E0, 0x53E0, 0x93E0, 0xA300},  // Delete
    {0x49E0, 0x49E0, 0x84E0, 0x9900},  // Page Up
    {0x51E0, 0x51E0, 0x76E0, 0xA100},  // Page Down
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0xE00D, 0xE00D, 0xE00A, 0xA600},  // keypad Enter
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // keypad +
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {0xE02F, 0xE02F, 0x9500, 0xA400},  // keypad /
    {0x532E, 0, 0, 0},                 // keypad . with Num Lock on
    {0x5230, 0, 0, 0}, {0x4F31, 0, 0, 0}, {0x5032, 0, 0, 0}, {0x5133, 0, 0, 0},  // keypad 0-3
    {0x4B34, 0, 0, 0}, {0x4C35, 0, 0, 0}, {0x4D36, 0, 0, 0}, {0x4737, 0, 0, 0},  // keypad 4-7
    {0x4838, 0, 0, 0}, {0x4939, 0, 0, 0},                                        // keypad 8-9
}};

// clang-format on

std::uint16_t Word(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>((scan << 8) | character);
}

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// What a keystroke was, before it becomes a key word: one ASCII byte, a named key with its
// modifiers, or a character of code page 437 outside ASCII.
enum class Kind : std::uint8_t { kAscii, kNamed, kCp437 };

struct Parsed {
  KeyDecodeStatus status = KeyDecodeStatus::kDiscard;
  Kind kind = Kind::kAscii;
  std::uint8_t byte = 0;
  Named named = Named::kEsc;
  Modifiers modifiers{};
};

Parsed Discard() {
  return {};
}
Parsed NeedMore() {
  return {KeyDecodeStatus::kNeedMore};
}
Parsed KeyOf(Named named, Modifiers modifiers = {}) {
  return {KeyDecodeStatus::kKey, Kind::kNamed, 0, named, modifiers};
}
Parsed AsciiKey(std::uint8_t byte, bool alt) {
  switch (byte) {
    case 0x08:
    case 0x7F:
      return KeyOf(Named::kBackspace, {.alt = alt});
    case 0x09:
      return KeyOf(Named::kTab, {.alt = alt});
    case 0x0D:
      return KeyOf(Named::kEnter, {.alt = alt});
    case kEscByte:
      return KeyOf(Named::kEsc, {.alt = alt});
    default:
      return {KeyDecodeStatus::kKey, Kind::kAscii, byte, Named::kEsc, {.alt = alt}};
  }
}

// The xterm modifier parameter: 1 + shift 1 + alt 2 + ctrl 4 + meta 8 (meta counts as alt).
std::optional<Modifiers> FromParameter(int parameter) {
  if (parameter <= 1) return Modifiers{};
  if (parameter > 16) return std::nullopt;
  const int bits = parameter - 1;
  return Modifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

// The word for an ASCII byte (a control byte is the Ctrl key with a letter or symbol).
std::uint16_t AsciiWord(std::uint8_t byte, bool alt) {
  std::uint8_t scan = 0;
  if (byte >= 0x20 && byte < 0x7F) {
    scan = ScanCodeOfCharacter(byte);
    return alt ? AltKeyWord(scan) : Word(scan, byte);
  }
  switch (byte) {
    case 0x00:  // Ctrl-2 (Ctrl-@, Ctrl-Space)
      return alt ? AltKeyWord(0x03) : Word(0x03, 0x00);
    case 0x1C:  // Ctrl-Backslash
      scan = 0x2B;
      break;
    case 0x1D:  // Ctrl-]
      scan = 0x1B;
      break;
    case 0x1E:  // Ctrl-6 (Ctrl-^)
      return alt ? AltKeyWord(0x07) : Word(0x07, 0x1E);
    case 0x1F:  // Ctrl-- (Ctrl-_)
      return alt ? AltKeyWord(0x0C) : Word(0x0C, 0x1F);
    default:  // Ctrl-A … Ctrl-Z
      scan = ScanCodeOfCharacter(static_cast<std::uint8_t>(byte + 0x60));
      break;
  }
  return alt ? Word(scan, 0) : Word(scan, byte);
}

KeyDecode ToKeyWord(const Parsed& parsed) {
  if (parsed.status != KeyDecodeStatus::kKey) return {parsed.status, 0};
  std::uint16_t word = 0;
  switch (parsed.kind) {
    case Kind::kAscii:
      word = AsciiWord(parsed.byte, parsed.modifiers.alt);
      break;
    case Kind::kCp437:
      word = parsed.modifiers.alt ? 0 : parsed.byte;
      break;
    case Kind::kNamed: {
      const Words& words = kNamedWords[static_cast<std::size_t>(parsed.named)];
      const Modifiers& m = parsed.modifiers;
      word = m.alt ? words.alt : m.ctrl ? words.ctrl : m.shift ? words.shift : words.plain;
      break;
    }
  }
  if (word == 0) return {KeyDecodeStatus::kDiscard, 0};
  return {KeyDecodeStatus::kKey, word};
}

Parsed Utf8Character(std::span<const std::uint8_t> bytes, bool alt) {
  const Utf8Step step = DecodeUtf8(bytes);
  if (step.status == Utf8Status::kIncomplete) return NeedMore();
  if (step.status == Utf8Status::kInvalid || step.length != bytes.size()) return Discard();
  const std::optional<std::uint8_t> byte = UnicodeToCp437(step.code_point);
  if (!byte) return Discard();
  return {KeyDecodeStatus::kKey, Kind::kCp437, *byte, Named::kEsc, {.alt = alt}};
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

std::optional<Named> CursorFinal(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return Named::kUp;
    case 'B':
      return Named::kDown;
    case 'C':
      return Named::kRight;
    case 'D':
      return Named::kLeft;
    case 'E':
      return Named::kCenter;
    case 'F':
      return Named::kEnd;
    case 'H':
      return Named::kHome;
    case 'P':
      return Named::kF1;
    case 'Q':
      return Named::kF2;
    case 'R':
      return Named::kF3;
    case 'S':
      return Named::kF4;
    default:
      return std::nullopt;
  }
}

std::optional<Named> TildeCode(int code) {
  switch (code) {
    case 1:
    case 7:
      return Named::kHome;
    case 2:
      return Named::kIns;
    case 3:
      return Named::kDel;
    case 4:
    case 8:
      return Named::kEnd;
    case 5:
      return Named::kPgUp;
    case 6:
      return Named::kPgDn;
    case 11:
      return Named::kF1;
    case 12:
      return Named::kF2;
    case 13:
      return Named::kF3;
    case 14:
      return Named::kF4;
    case 15:
      return Named::kF5;
    case 17:
      return Named::kF6;
    case 18:
      return Named::kF7;
    case 19:
      return Named::kF8;
    case 20:
      return Named::kF9;
    case 21:
      return Named::kF10;
    case 23:
      return Named::kF11;
    case 24:
      return Named::kF12;
    default:
      return std::nullopt;
  }
}

std::optional<Named> KeypadFinal(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'M':
      return Named::kPadEnter;
    case 'j':
      return Named::kPadStar;
    case 'k':
      return Named::kPadPlus;
    case 'm':
      return Named::kPadMinus;
    case 'n':
      return Named::kPadDot;
    case 'o':
      return Named::kPadSlash;
    default:
      break;
  }
  if (final_byte >= 'p' && final_byte <= 'y') {
    return static_cast<Named>(static_cast<int>(Named::kPad0) + (final_byte - 'p'));
  }
  return std::nullopt;
}

// rxvt sends a, b, c, d for Shift (after CSI) or Ctrl (after SS3) with the arrows.
std::optional<Named> RxvtArrow(std::uint8_t final_byte) {
  if (final_byte < 'a' || final_byte > 'd') return std::nullopt;
  return static_cast<Named>(static_cast<int>(Named::kUp) + (final_byte - 'a'));
}

Parsed WithModifiers(std::optional<Named> named, std::optional<Modifiers> modifiers) {
  if (!named || !modifiers) return Discard();
  return KeyOf(*named, *modifiers);
}

Parsed CsiKey(std::uint8_t final_byte, const Parameters& p) {
  if (const std::optional<Named> named = CursorFinal(final_byte)) {
    return WithModifiers(named, CursorModifiers(p));
  }
  if (const std::optional<Named> arrow = RxvtArrow(final_byte)) {
    return p.count == 0 ? KeyOf(*arrow, {.shift = true}) : Discard();
  }
  switch (final_byte) {
    case 'Z': {
      std::optional<Modifiers> m = CursorModifiers(p);
      if (m) m->shift = true;
      return WithModifiers(Named::kTab, m);
    }
    case '~':
      if (p.count == 0 || p.count > 2) return Discard();
      return WithModifiers(TildeCode(p.values[0]),
                           p.count == 2 ? FromParameter(p.values[1]) : Modifiers{});
    case '$':  // rxvt: Shift
    case '^':  // rxvt: Ctrl
    case '@':  // rxvt: Ctrl and Shift
      if (p.count != 1) return Discard();
      return WithModifiers(TildeCode(p.values[0]),
                           Modifiers{final_byte != '^', final_byte != '$', false});
    default:
      return Discard();
  }
}

Parsed Ss3Key(std::uint8_t final_byte, const Parameters& p) {
  // Old xterms put the modifier alone before the final (ESC O 5 A); newer ones send 1;5.
  const std::optional<Modifiers> m = CursorModifiers(p);
  if (const std::optional<Named> named = CursorFinal(final_byte)) return WithModifiers(named, m);
  if (const std::optional<Named> pad = KeypadFinal(final_byte)) return WithModifiers(pad, m);
  if (const std::optional<Named> arrow = RxvtArrow(final_byte)) {
    return p.count == 0 ? KeyOf(*arrow, {.ctrl = true}) : Discard();
  }
  return Discard();
}

// `body` is what follows ESC [ (csi) or ESC O: parameter bytes, intermediate bytes, a final.
Parsed ControlSequence(std::span<const std::uint8_t> body, bool csi) {
  // The Linux console's F1-F5: ESC [ [ A … ESC [ [ E.
  if (csi && !body.empty() && body[0] == '[') {
    if (body.size() == 1) return NeedMore();
    if (body.size() == 2 && body[1] >= 'A' && body[1] <= 'E') {
      return KeyOf(static_cast<Named>(static_cast<int>(Named::kF1) + (body[1] - 'A')));
    }
    return Discard();
  }
  std::size_t parameters_end = 0;
  while (parameters_end < body.size() && body[parameters_end] >= 0x30 &&
         body[parameters_end] <= 0x3F) {
    ++parameters_end;
  }
  // rxvt's '$' (Shift) ends its sequences though it is an intermediate byte elsewhere.
  const bool rxvt_dollar = csi && parameters_end < body.size() && body[parameters_end] == '$';
  std::size_t final_at = parameters_end;
  if (!rxvt_dollar) {
    while (final_at < body.size() && body[final_at] >= 0x20 && body[final_at] <= 0x2F) {
      ++final_at;
    }
  }
  if (final_at == body.size()) return NeedMore();
  const std::uint8_t final_byte = body[final_at];
  const bool is_final = rxvt_dollar || (final_byte >= 0x40 && final_byte <= 0x7E);
  if (!is_final || final_at + 1 != body.size() || final_at != parameters_end) return Discard();
  const std::optional<Parameters> parameters = ParseParameters(body.first(parameters_end));
  if (!parameters) return Discard();
  return csi ? CsiKey(final_byte, *parameters) : Ss3Key(final_byte, *parameters);
}

Parsed Parse(std::span<const std::uint8_t> bytes, bool more_waiting) {
  if (bytes.empty()) return NeedMore();
  if (bytes.size() > kMaxKeyBytes) return Discard();
  const std::uint8_t first = bytes[0];
  if (first >= 0x80) return Utf8Character(bytes, false);
  if (first != kEscByte) return bytes.size() == 1 ? AsciiKey(first, false) : Discard();

  if (bytes.size() == 1) return more_waiting ? NeedMore() : KeyOf(Named::kEsc);
  const std::uint8_t second = bytes[1];
  if ((second == '[' || second == 'O') && (bytes.size() > 2 || more_waiting)) {
    return ControlSequence(bytes.subspan(2), second == '[');
  }
  if (second == kEscByte) {
    // ESC before a whole keystroke is Alt with it (rxvt sends Alt-Up as ESC ESC [ A).
    Parsed inner = Parse(bytes.subspan(1), more_waiting);
    inner.modifiers.alt = true;
    return inner;
  }
  if (second >= 0x80) return Utf8Character(bytes.subspan(1), true);
  return bytes.size() == 2 ? AsciiKey(second, true) : Discard();
}

}  // namespace

KeyDecode DecodeKey(std::span<const std::uint8_t> bytes, bool more_waiting) {
  return ToKeyWord(Parse(bytes, more_waiting));
}

}  // namespace host::terminal
