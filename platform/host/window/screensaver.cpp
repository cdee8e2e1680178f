#include <charconv>
#include <cstdlib>

#include "platform/host/window/screensaver.h"

namespace host::window {

std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const std::string_view digits = hex ? text.substr(2) : text;
  std::uint64_t id = 0;
  const auto* const end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, id, hex ? 16 : 10);
  if (digits.empty() || ec != std::errc{} || ptr != end || id == 0) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> ScreensaverWindow() {
  const char* value = std::getenv("XSCREENSAVER_WINDOW");
  if (value == nullptr) return std::nullopt;
  return ParseWindowId(value);
}

}  // namespace host::window
