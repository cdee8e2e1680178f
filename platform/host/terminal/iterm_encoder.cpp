/*
 * Turns the changed part of a frame into one iTerm2 inline image. EncodeIterm maps the change to
 * screen pixels and scales them, PalettePng packs and compresses them, and the result goes out as
 * base64 after a cursor move. libpng writes into a vector, so the PNG is complete before its size
 * goes into the header. An empty rectangle or a failed PNG gives an empty string, never half an
 * escape sequence.
 */
#include "platform/host/terminal/iterm_encoder.h"

#include <png.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/terminal/image_bytes.h"

namespace host::terminal {
namespace {

// Owns libpng's two structs. It lives in PalettePng, outside the function that longjmp returns to,
// so its destructor still runs after a libpng error.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWrite() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  PngWrite(const PngWrite&) = delete;
  PngWrite& operator=(const PngWrite&) = delete;
  // Also runs when construction failed; libpng skips null structs.
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Given a null flush function, libpng would use its default, which treats the io pointer as a
// FILE; here it is a vector.
void Flush(png_structp) {}

// libpng reports failures by longjmp; kept in a function of its own with no objects that
// need destroying between the setjmp and the writes. `rows` are packed four bits a pixel.
bool WritePng(PngWrite& write, std::vector<std::uint8_t>& out, int width, int height,
              const std::uint8_t* rows, std::size_t stride, const png_color* colours) {
  // Must precede the other libpng calls here: an error in one of them comes back to this line with
  // a nonzero value.
  if (setjmp(png_jmpbuf(write.png))) return false;
  png_set_write_fn(write.png, &out, AppendBytes, Flush);
  png_set_compression_level(write.png, Z_BEST_SPEED);
  png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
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

std::vector<std::uint8_t> PalettePng(const std::vector<std::uint8_t>& pixels, int width, int height,
                                     const pc::Palette& palette) {
  const auto w = static_cast<std::size_t>(width);
  // Rounded up so that an odd width keeps its last pixel: width 5 takes 3 bytes a row, the last
  // low nibble staying 0.
  const std::size_t stride = (w + 1) / 2;
  std::vector<std::uint8_t> packed(stride * static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t* in = pixels.data() + y * w;
    std::uint8_t* row = packed.data() + y * stride;
    for (std::size_t x = 0; x < w; ++x) {
      // The left pixel takes the high nibble: indices 3 and 10 give 0x30 | 0x0A = 0x3A. The OR
      // needs the zeroed buffer and indices below 16.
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

}  // namespace

std::string EncodeIterm(const PixelFrame& frame, const pc::Palette& palette,
                        const PixelPlacement& placement, PixelRect changed) {
  const PixelRect screen = ScreenRectOf(placement, changed);
  if (screen.Empty()) return {};
  const std::vector<std::uint8_t> png =
      PalettePng(ScalePixels(frame, placement, screen), screen.width_px, screen.height_px, palette);
  if (png.empty()) return {};
  std::string out;
  out.reserve(png.size() * 4 / 3 + 128);
  const CellRect cells = CellsOf(placement, screen);
  AppendCursorTo(out, cells.column, cells.row);
  out += "\x1b]1337;File=inline=1;size=";
  // The size is that of the PNG itself, not of its longer base64 text.
  AppendNumber(out, static_cast<long long>(png.size()));
  out += ";width=";
  AppendNumber(out, screen.width_px);
  out += "px;height=";
  AppendNumber(out, screen.height_px);
  out += "px;preserveAspectRatio=0;doNotMoveCursor=1:";
  AppendBase64(out, png);
  out += "\x1b\\";
  return out;
}

}  // namespace host::terminal
