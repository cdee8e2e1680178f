/*
 * Builds the byte strings that image output is made of: a 16-colour PNG in memory, and decimal
 * numbers, cursor moves and base64 text added to the end of a string. PalettePng packs the pixels
 * two to a byte, and WritePng has libpng compress them into a vector through AppendBytes.
 */
#include "platform/host/terminal/image_bytes.h"

#include <png.h>
#include <zlib.h>

#include <charconv>
#include <cstddef>

namespace host::terminal {
namespace {

constexpr long long kSmallPicture_px = 256 * 256;

// Owns both libpng structs and frees them on every way out, a failed write included. Either
// pointer may be null after construction, so check both before use. A copy would free them twice,
// hence none is allowed.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWrite() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  PngWrite(const PngWrite&) = delete;
  PngWrite& operator=(const PngWrite&) = delete;
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The vector needs no flush, but given none libpng would use its default, which takes the io
// pointer for a FILE.
void Flush(png_structp) {}

// libpng reports failures by longjmp; kept in a function of its own with no objects that
// need destroying between the setjmp and the writes. `rows` are packed four bits a pixel.
bool WritePng(PngWrite& write, std::vector<std::uint8_t>& out, int width, int height,
              const std::uint8_t* rows, std::size_t stride, const png_color* colours) {
  // A failure in any libpng call below comes back here, possibly with part of the PNG already in
  // `out`.
  if (setjmp(png_jmpbuf(write.png))) return false;
  png_set_write_fn(write.png, &out, AppendBytes, Flush);
  // Rows come in runs of the same (a pixel is several rows tall): each row as the
  // difference from the one above compresses best. A small picture (a frame's few changes)
  // is compressed hard; a large one quickly, lest it keep the machine waiting.
  const bool small = static_cast<long long>(width) * height <= kSmallPicture_px;
  png_set_compression_level(write.png, small ? Z_BEST_COMPRESSION : Z_BEST_SPEED);
  // A row equal to the one above becomes all zeros.
  png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(write.png, write.info, colours, 16);
  png_write_info(write.png, write.info);
  for (int y = 0; y < height; ++y) {
    png_write_row(write.png, rows + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(write.png, nullptr);
  return true;
}

}  // namespace

// `pixels` holds one palette index a byte, width times height of them, each below 16: a larger one
// at an odd x would spill into its neighbour's half. A failure gives an empty vector, never a
// partial PNG.
std::vector<std::uint8_t> PalettePng(const std::vector<std::uint8_t>& pixels, int width, int height,
                                     const pc::Palette& palette) {
  const auto w = static_cast<std::size_t>(width);
  // Rounded up for odd widths: 5 pixels take 3 bytes, the last low half staying 0.
  const std::size_t stride = (w + 1) / 2;
  std::vector<std::uint8_t> packed(stride * static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t* in = pixels.data() + y * w;
    std::uint8_t* row = packed.data() + y * stride;
    for (std::size_t x = 0; x < w; ++x) {
      // The left pixel takes the high half, as PNG orders them: 3 then 10 pack to 3Ah.
      row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | in[x] << (x % 2 == 0 ? 4 : 0));
    }
  }
  png_color colours[16];
  for (std::size_t i = 0; i < 16; ++i) {
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  std::vector<std::uint8_t> png;
  PngWrite write;
  if (write.png == nullptr || write.info == nullptr ||
      !WritePng(write, png, width, height, packed.data(), stride, colours)) {
    return {};
  }
  return png;
}

// Takes positions from 0, while the terminal counts from 1 and wants the row first: column 4, row
// 2 gives 3;5 between the bracket and the H.
void AppendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

void AppendNumber(std::string& out, long long value) {
  // Ample for a 64-bit value, 19 digits and a sign, so the conversion cannot run out of room. It
  // writes no terminator; result.ptr marks the end.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  // Four characters for each three bytes begun: 4 bytes take 8. The pointer is taken after this,
  // as resizing may move the string.
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* next = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = static_cast<unsigned>(bytes[i]) << 16 |
                           static_cast<unsigned>(bytes[i + 1]) << 8 | bytes[i + 2];
    *next++ = kDigits[group >> 18];
    *next++ = kDigits[group >> 12 & 63];
    *next++ = kDigits[group >> 6 & 63];
    *next++ = kDigits[group & 63];
  }
  // One or two bytes are left over, padded to a full group of four: 4Dh alone gives TQ==, 4Dh 61h
  // gives TWE=.
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned group = static_cast<unsigned>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned>(bytes[i + 1]) << 8 : 0U);
    *next++ = kDigits[group >> 18];
    *next++ = kDigits[group >> 12 & 63];
    *next++ = two ? kDigits[group >> 6 & 63] : '=';
    *next++ = '=';
  }
}

}  // namespace host::terminal
