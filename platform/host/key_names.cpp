/*
 * Turns a key's name into the 16-bit word that stands for it in the keyboard buffer.
 * KeyWordForName tries a single character first, then the fixed names, the function keys and last
 * the ctrl- and alt- forms. The helpers return an empty optional for no match, because the word 0
 * is itself a valid result (ctrl-break).
 */
#include "platform/host/key_names.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/host/key_caps.h"

namespace host {
namespace {

// Scan code in the high byte, character in the low one: 1Ch and 0Dh make 1C0Dh, Enter.
std::uint16_t Word(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>((scan << 8) | character);
}

// Names in the table must be lower case, as they are compared with the lowered input.
struct Named {
  std::string_view name;
  std::uint16_t word;
};

// Ctrl-Break is the all-zero word the keyboard interrupt leaves in the buffer.
constexpr std::array kNamed = {
    Named{"space", 0x3920},      Named{"enter", 0x1C0D},     Named{"esc", 0x011B},
    Named{"tab", 0x0F09},        Named{"backspace", 0x0E08}, Named{"up", 0x48E0},
    Named{"down", 0x50E0},       Named{"left", 0x4BE0},      Named{"right", 0x4DE0},
    Named{"home", 0x47E0},       Named{"end", 0x4FE0},       Named{"pgup", 0x49E0},
    Named{"pgdn", 0x51E0},       Named{"ins", 0x52E0},       Named{"del", 0x53E0},
    Named{"ctrl-break", 0x0000},
};

std::optional<std::uint16_t> FunctionKey(std::string_view name) {
  if (name.size() < 2 || name[0] != 'f') return std::nullopt;
  int n = 0;
  for (char c : name.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > 12) return std::nullopt;  // before the number can outgrow an int
  }
  // The scan codes come in two runs: f1 to f10 give 3B00h to 4400h, f11 and f12 give 8500h and
  // 8600h. f0 falls through to none.
  if (n >= 1 && n <= 10) return Word(static_cast<std::uint8_t>(0x3A + n), 0);
  if (n == 11 || n == 12) return Word(static_cast<std::uint8_t>(0x85 + n - 11), 0);
  return std::nullopt;
}

std::optional<std::uint16_t> Character(char c) {
  const auto scan = ScanCodeOfCharacter(static_cast<std::uint8_t>(c));
  if (scan == 0) return std::nullopt;
  return Word(scan, static_cast<std::uint8_t>(c));
}

std::optional<std::uint16_t> Ctrl(char c) {
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c < 'a' || c > 'z') return std::nullopt;
  // Letters count from 1, so ctrl-c has character 3 and ctrl-z 26.
  return Word(ScanCodeOfCharacter(static_cast<std::uint8_t>(c)),
              static_cast<std::uint8_t>(c - 'a' + 1));
}

std::optional<std::uint16_t> Alt(char c) {
  const auto scan = ScanCodeOfCharacter(static_cast<std::uint8_t>(c));
  if (scan == 0 || c == ' ') return std::nullopt;
  return AltKeyWord(scan);
}

}  // namespace

std::optional<std::uint16_t> KeyWordForName(std::string_view name) {
  // Taken before lowering, so that "A" and "a" keep their different characters.
  if (name.size() == 1) return Character(name[0]);
  std::string lower(name);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& named : kNamed) {
    if (lower == named.name) return named.word;
  }
  if (const auto f = FunctionKey(lower)) return f;
  if (lower.size() == 6 && lower.starts_with("ctrl-")) return Ctrl(name[5]);
  if (lower.size() == 5 && lower.starts_with("alt-")) return Alt(name[4]);
  return std::nullopt;
}

}  // namespace host
