/*
 * Collects names from the option, adapter and mode tables and strings them together for messages;
 * the views returned point into those constant tables, so they stay valid for the whole run.
 */
#include "platform/host/option_table.h"

namespace host {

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
    // Also reached by a new choice option until it gets a case here; its help would then list no
    // choices.
    default:
      return {};
  }
}

std::string Listed(const std::vector<std::string_view>& names, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names give "a, b or c", two give "a or b", one stands alone.
    if (i > 0) text += i + 1 == names.size() ? last : ", ";
    text += names[i];
  }
  return text;
}

std::string Joined(const std::vector<std::string_view>& names, std::string_view between) {
  std::string text;
  for (const auto name : names) {
    if (!text.empty()) text += between;
    text += name;
  }
  return text;
}

std::vector<std::string_view> AdapterNames() {
  std::vector<std::string_view> names;
  for (const auto& facts : pc::kAdapters)
    names.push_back(facts.name);
  return names;
}

std::vector<std::string_view> TextModeNames(pc::ModeSet set) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < pc::kTextModes.size(); ++i) {
    // A mode's place in the table is its number in the set, so the table's order matters.
    if (pc::InSet(set, i)) names.push_back(pc::kTextModes[i].name);
  }
  return names;
}

std::vector<std::string_view> GraphicsModeNames(pc::ModeSet set) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < pc::kGraphicsModes.size(); ++i) {
    if (pc::InSet(set, i)) names.push_back(pc::kGraphicsModes[i].name);
  }
  return names;
}

}  // namespace host
