// The console fonts of the window's character generator, built into the WebAssembly build
// (a page has no /usr/share/consolefonts): decompressed when it is built, by
// embed_fonts.cmake, into built_in_font_data.cpp.
#include <string_view>

#include "platform/host/screen/psf_font.h"
#include "platform/host/web/built_in_fonts.h"

namespace host::screen {

std::optional<std::vector<std::uint8_t>> ReadFontFile(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
  for (const web::BuiltInFont& font : web::BuiltInFonts()) {
    if (font.name == name) return std::vector<std::uint8_t>(font.bytes.begin(), font.bytes.end());
  }
  return std::nullopt;
}

}  // namespace host::screen
