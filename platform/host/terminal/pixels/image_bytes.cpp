#include "platform/host/terminal/pixels/image_bytes.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cstddef>

#include "platform/host/png_writer.h"
#include "platform/host/terminal/talk/escapes.h"

namespace host::terminal {
namespace {

constexpr long long kSmallPicture_px = 256 * 256;

}  // namespace

std::string PalettePng(std::vector<std::uint8_t> pixels, int width, int height,
                       const pc::Palette& palette, int transparentIndex) {
  // Rows come in runs of the same (a pixel is several rows tall): each row as the
  // difference from the one above compresses best. A small picture (a frame's few changes)
  // is compressed hard; a large one quickly, lest it keep the machine waiting.
  const bool small = static_cast<long long>(width) * height <= kSmallPicture_px;
  // Only the colours the picture has, the transparent one first: a frame's few changes
  // are in two or three, a pixel then one or two bits, and the palette a few bytes.
  std::array<int, 16> slot{};
  slot.fill(-1);
  pc::Palette colours{};
  int count = 0;
  if (transparentIndex >= 0 && transparentIndex < 16) {
    slot[static_cast<std::size_t>(transparentIndex)] = count;
    colours[static_cast<std::size_t>(count++)] =
        palette[static_cast<std::size_t>(transparentIndex)];
  }
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto colour = static_cast<std::size_t>(pixels[i] & 0x0F);
    if (slot[colour] < 0) {
      slot[colour] = count;
      colours[static_cast<std::size_t>(count++)] = palette[colour];
    }
    pixels[i] = static_cast<std::uint8_t>(slot[colour]);
  }
  std::string png;
  EncodePalettePng(width, height, pixels, png, colours,
                   {.bitDepth = count <= 2   ? 1
                                : count <= 4 ? 2
                                             : 4,
                    .compressionLevel = small ? Z_BEST_COMPRESSION : Z_BEST_SPEED,
                    .filterUp = true,
                    .transparentIndex = transparentIndex >= 0 ? 0 : -1,
                    .paletteSize = std::max(count, 1)});
  return png;
}

void AppendCursorTo(std::string& out, int column, int row) {
  out += kCsi;
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

void AppendNumber(std::string& out, long long value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
  };
  const std::size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* next = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    *next++ = kDigits[group >> 18];
    *next++ = kDigits[group >> 12 & 63];
    *next++ = kDigits[group >> 6 & 63];
    *next++ = kDigits[group & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned group = byte(i) << 16 | (two ? byte(i + 1) << 8 : 0U);
    *next++ = kDigits[group >> 18];
    *next++ = kDigits[group >> 12 & 63];
    *next++ = two ? kDigits[group >> 6 & 63] : '=';
    *next++ = '=';
  }
}

}  // namespace host::terminal
