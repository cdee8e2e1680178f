// The console fonts built into the WebAssembly build, uncompressed, by their file names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host::web {

struct BuiltInFont {
  std::string_view name;  // as in /usr/share/consolefonts: "Uni2-VGA16.psf.gz"
  std::span<const std::uint8_t> bytes;
};

std::span<const BuiltInFont> BuiltInFonts();

}  // namespace host::web
