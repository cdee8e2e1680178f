// Font files read from the host's disk, gzip-compressed or not (zlib reads both).
#include <zlib.h>

#include "platform/host/screen/psf_font.h"

namespace host::screen {

std::optional<std::vector<std::uint8_t>> ReadFontFile(const std::string& path) {
  // zlib reads a file that is not compressed as it is.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  constexpr std::size_t kMostBytes = 8 << 20;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0 || bytes.size() > kMostBytes) {
      gzclose(file);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  gzclose(file);
  return bytes;
}

}  // namespace host::screen
