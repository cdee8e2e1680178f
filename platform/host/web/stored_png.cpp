// Palette PNGs without libpng or zlib, for the WebAssembly build: the image data in
// deflate's stored blocks (no compression), which every PNG reader takes. The captures of a
// run in node are for comparing pixels, not file sizes.
#include <array>

#include "platform/host/png_writer.h"

namespace host {
namespace {

// Entry n is the CRC-32 remainder of the byte n, so PutChunk can take a byte at a time instead of
// a bit.
std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void PutBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Appends length, type, data and CRC. The length counts data alone, while the CRC runs over type
// and data, so IEND with no data still gets one. type is four letters and a terminator, which is
// left out.
void PutChunk(std::string& png, const char (&type)[5], const std::string& data) {
  static const std::array<std::uint32_t, 256> kCrc = CrcTable();
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : body)
    crc = kCrc[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  PutBig32(png, crc ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks.
std::string Stored(const std::string& raw) {
  std::string out = "\x78\x01";
  constexpr std::size_t kMostBlock = 65535;
  std::size_t at = 0;
  // Runs once even for empty input, because the stream needs a final block. 70,000 bytes make
  // blocks of 65,535 and 4,465, and the second is marked last.
  do {
    const std::size_t size = std::min(kMostBlock, raw.size() - at);
    const bool last = at + size == raw.size();
    out.push_back(last ? '\x01' : '\x00');
    // Length low byte first, then its complement: 5 gives 05 00 FA FF.
    out.push_back(static_cast<char>(size & 0xFF));
    out.push_back(static_cast<char>(size >> 8));
    out.push_back(static_cast<char>(~size & 0xFF));
    out.push_back(static_cast<char>((~size >> 8) & 0xFF));
    out.append(raw, at, size);
    at += size;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, stored high byte first unlike the block lengths: a single
  // byte 97 gives a = 98 and b = 98.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : raw) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, b << 16 | a);
  return out;
}

}  // namespace

bool EncodePalettePng(int width, int height, std::span<const std::uint8_t> pixels, std::string& png,
                      const pc::Palette& palette, const PngEncoding& encoding) {
  png.clear();
  // On false png is left empty. The product is taken in size_t so that large sizes do not overflow
  // int.
  if (width <= 0 || height <= 0 || (encoding.bitDepth != 8 && encoding.bitDepth != 4) ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  const auto w = static_cast<std::size_t>(width);
  std::string raw;
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    raw.push_back('\0');  // each row as it is
    const std::uint8_t* row = pixels.data() + y * w;
    if (encoding.bitDepth == 8) {
      raw.append(reinterpret_cast<const char*>(row), w);
      continue;
    }
    // Two pixels a byte, the left one in the high half; an odd width pads with 0, so 1, 2, 3
    // become 12 30 in hex.
    for (std::size_t x = 0; x < w; x += 2) {
      const int right = x + 1 < w ? row[x + 1] & 15 : 0;
      raw.push_back(static_cast<char>((row[x] & 15) << 4 | right));
    }
  }
  std::string header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  header += static_cast<char>(encoding.bitDepth);
  // The length is given because the text holds zero bytes, at which a plain literal would be cut.
  header += std::string("\x03\x00\x00\x00", 4);  // palette colours, deflate, filters, no interlace
  std::string colours;
  for (const pc::Rgb& rgb : palette) {
    colours += static_cast<char>(rgb.red);
    colours += static_cast<char>(rgb.green);
    colours += static_cast<char>(rgb.blue);
  }
  png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "PLTE", colours);
  PutChunk(png, "IDAT", Stored(raw));
  PutChunk(png, "IEND", {});
  return true;
}

}  // namespace host
