/*
 * Encodes a picture of colour numbers as a PNG held in a string. EncodePalettePng checks the size
 * and copies the palette, WriteRows drives libpng, and libpng hands the encoded bytes back through
 * Append. Failures travel by two routes that meet in the result: libpng's own jump back into
 * WriteRows, those of the growing string are kept as a flag in Output.
 */
#include "platform/host/png_writer.h"

#include <png.h>

#include <algorithm>
#include <iterator>

namespace host {
namespace {

struct Output {
  std::string* bytes = nullptr;
  bool failed = false;  // no exception may pass through libpng's frames
};

// After one failed append the later bytes are dropped, so the string never has a gap in its
// middle.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* const out = static_cast<Output*>(png_get_io_ptr(png));
  if (out->failed) return;
  try {
    out->bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    out->failed = true;
  }
}

void Flush(png_structp) {}

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWrite() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  PngWrite(const PngWrite&) = delete;
  PngWrite& operator=(const PngWrite&) = delete;
  // Either pointer may still be null when creation failed; libpng accepts that.
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// libpng reports failures by longjmp; kept in a function of its own with no objects that
// need destroying between the setjmp and the writes.
bool WriteRows(PngWrite& write, Output* out, int width, int height, const std::uint8_t* pixels,
               const png_color* palette, const PngEncoding& encoding) {
  // Returns zero when first called; an error in a later libpng call comes back here with another
  // value.
  if (setjmp(png_jmpbuf(write.png))) return false;
  png_set_write_fn(write.png, out, Append, Flush);
  if (encoding.compressionLevel >= 0) {
    png_set_compression_level(write.png, encoding.compressionLevel);
  }
  if (encoding.filterUp) png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), encoding.bitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(write.png, write.info, palette, std::clamp(encoding.paletteSize, 1, 16));
  if (encoding.transparentIndex >= 0 && encoding.transparentIndex < 16) {
    png_byte alpha[16];
    std::fill(std::begin(alpha), std::end(alpha), png_byte{255});
    alpha[encoding.transparentIndex] = 0;
    // One alpha a colour from number 0 on; the colours after the last one given stay opaque. Index
    // 2 writes 255, 255, 0.
    png_set_tRNS(write.png, write.info, alpha, encoding.transparentIndex + 1, nullptr);
  }
  png_write_info(write.png, write.info);
  if (encoding.bitDepth < 8) png_set_packing(write.png);  // the rows have a pixel a byte
  for (int y = 0; y < height; ++y) {
    png_write_row(write.png, pixels + static_cast<std::ptrdiff_t>(y) * width);
  }
  png_write_end(write.png, nullptr);
  return true;
}

}  // namespace

bool EncodePalettePng(int width, int height, std::span<const std::uint8_t> pixels, std::string& png,
                      const pc::Palette& palette, const PngEncoding& encoding) {
  // A failure midway can leave the beginning of a PNG here, so the string counts only when the
  // result is true.
  png.clear();
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  png_color colours[16];
  for (std::size_t i = 0; i < 16; ++i) {
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  PngWrite write;
  if (write.png == nullptr || write.info == nullptr) return false;
  Output out{&png};
  return WriteRows(write, &out, width, height, pixels.data(), colours, encoding) && !out.failed;
}

}  // namespace host
