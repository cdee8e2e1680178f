#include "platform/host/key_names.h"

#include <cctype>
#include <string>

#include "platform/pc/key_table.h"

namespace host {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A key by its name or (one character) by the character it types plain or with Shift.
pc::KeyStroke Stroke(std::string_view name) {
  if (name.size() != 1) return {pc::FindKeyCap(Lower(name))};
  const pc::KeyStroke stroke = pc::FindKeyTyping(static_cast<std::uint8_t>(name[0]));
  if (stroke.modifier == pc::KeyModifier::Ctrl) return {};
  return stroke;
}

struct Prefix {
  std::string_view text;
  pc::KeyModifier modifier;
};

constexpr Prefix kPrefixes[] = {
    {"shift-", pc::KeyModifier::Shift},
    {"ctrl-", pc::KeyModifier::Ctrl},
    {"alt-", pc::KeyModifier::Alt},
};

}  // namespace

std::optional<std::uint16_t> KeyWordForName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "ctrl-break") return pc::kCtrlBreakWord;
  std::optional<pc::KeyModifier> modifier;
  for (const Prefix& prefix : kPrefixes) {
    if (lower.size() > prefix.text.size() && lower.starts_with(prefix.text)) {
      modifier = prefix.modifier;
      name.remove_prefix(prefix.text.size());
      break;
    }
  }
  const pc::KeyStroke stroke = Stroke(name);
  if (stroke.key == nullptr) return std::nullopt;
  const std::uint16_t word = pc::WordOf(*stroke.key, modifier.value_or(stroke.modifier));
  if (word == 0) return std::nullopt;
  return word;
}

}  // namespace host
