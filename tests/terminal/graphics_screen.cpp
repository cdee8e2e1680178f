/*
 * Plays the bytes of the image encoders back as a terminal would, so that tests can compare the
 * pixels with the frame they came from. SplitEscapes cuts the bytes into cursor moves and strings;
 * sixel and iTerm2 images are then painted straight onto a PixelScreen, while KittyTerminal stores
 * images and placements between calls and draws them in Paint. PictureDifference does the
 * comparing. Reading is strict: unexpected input gives false with a message, but what earlier
 * commands painted or stored stays. An update that covers part of the picture needs the earlier
 * frame applied first to the same screen or terminal.
 */
#include "tests/terminal/graphics_screen.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <optional>

#include "tests/terminal/sixel_decoder.h"

namespace host::terminal::testing {
namespace {

// Moves `at` past the digits on success and leaves both `at` and `value` alone on failure. `at`
// may equal the text's size, which fails as an empty number, but must not exceed it.
bool ReadNumber(std::string_view text, std::size_t& at, int& value) {
  const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (result.ec != std::errc()) return false;
  at = static_cast<std::size_t>(result.ptr - text.data());
  return true;
}

// "k=v,k=v" into a map; false when a key appears twice or has no value.
bool ReadKeys(std::string_view text, std::map<std::string, std::string>& keys, char separator) {
  std::size_t at = 0;
  while (at < text.size()) {
    // The last pair has no separator after it and runs to the end of the text. Stepping to end + 1
    // then leaves the loop, so an empty text or one trailing separator is accepted.
    std::size_t end = text.find(separator, at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    // A pair needs an equals sign with a key before it. "m=" passes, with an empty value.
    if (equals == std::string_view::npos || equals == 0) return false;
    if (!keys.emplace(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)))
             .second) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

// Tells a missing key (`otherwise`) from a malformed one (-2): "12x" or a number too large for
// long long gives -2. Callers that require a positive or an exact value refuse both defaults with
// one comparison.
long long Number(const std::map<std::string, std::string>& keys, const std::string& key,
                 long long otherwise = -1) {
  const auto found = keys.find(key);
  if (found == keys.end()) return otherwise;
  long long value = 0;
  const auto result =
      std::from_chars(found->second.data(), found->second.data() + found->second.size(), value);
  return result.ec == std::errc() && result.ptr == found->second.data() + found->second.size()
             ? value
             : -2;
}

void PaintRgb(PixelScreen& screen, int left_px, int top_px, int width_px, int height_px,
              const std::vector<std::uint8_t>& rgb) {
  for (int y = 0; y < height_px; ++y) {
    for (int x = 0; x < width_px; ++x) {
      // Rows follow one another without padding, three bytes a pixel: in an image 10 wide, pixel
      // (2, 1) starts at byte 36. `rgb` must hold width times height times 3 bytes.
      const std::size_t at = static_cast<std::size_t>(y * width_px + x) * 3;
      screen.Set(left_px + x, top_px + y, {rgb[at], rgb[at + 1], rgb[at + 2]});
    }
  }
}

}  // namespace

// `pixels` takes its size from the width and height set just before it, so those members must be
// declared ahead of it. 100 by 30 cells of 8 by 17 make 800 by 510 pixels.
PixelScreen::PixelScreen(TerminalSize terminal, CellSize cellSize)
    : cell(cellSize),
      width_px(terminal.columns * cellSize.width_px),
      height_px(terminal.rows * cellSize.height_px),
      pixels(static_cast<std::size_t>(width_px * height_px), kUnpainted) {}

void PixelScreen::Set(int x, int y, pc::Rgb colour) {
  // Off the screen is cut, as a terminal cuts it.
  if (x < 0 || y < 0 || x >= width_px || y >= height_px) return;
  pixels[static_cast<std::size_t>(y * width_px + x)] = colour;
}

// Appends to `escapes` in the order of the bytes. Text between sequences is an error, since an
// encoder's output should be nothing but escapes and a stray byte would show up as a character on
// a real terminal.
bool SplitEscapes(std::string_view bytes, std::vector<Escape>& escapes, std::string& error) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) {
      error = "a byte outside an escape sequence at " + std::to_string(at);
      return false;
    }
    const char kind = bytes[at + 1];
    Escape escape;
    if (kind == '[' && at + 2 < bytes.size() && bytes[at + 2] == '?') {
      const std::size_t end = bytes.find_first_of("hl", at + 3);
      if (end == std::string_view::npos) break;
      escape.kind = Escape::Kind::PrivateMode;
      // The body keeps both the question mark and the final letter, so setting and resetting a
      // mode can be told apart: ESC [ ? 2 5 l gives "?25l".
      escape.body = bytes.substr(at + 2, end - at - 1);
      at = end + 1;
    } else if (kind == '[') {
      std::size_t next = at + 2;
      int row = 0;
      int column = 0;
      // Row and column must both be there, so the short form ESC [ H is refused. The conditions
      // rely on running left to right: `next` is checked to be on the semicolon before ++next
      // steps over it.
      if (!ReadNumber(bytes, next, row) || next >= bytes.size() || bytes[next] != ';' ||
          !ReadNumber(bytes, ++next, column) || next >= bytes.size() || bytes[next] != 'H') {
        error = "a CSI other than CUP at " + std::to_string(at);
        return false;
      }
      escape.kind = Escape::Kind::CursorTo;
      // The sequence counts from 1 and the model from 0, so ESC [ 1 ; 1 H is the top left cell,
      // (0, 0).
      escape.row = row - 1;
      escape.column = column - 1;
      at = next + 1;
    } else if (kind == 'P' || kind == '_' || kind == ']') {
      const std::size_t end = bytes.find("\x1b\\", at + 2);
      if (end == std::string_view::npos) {
        error = "a string without ST";
        return false;
      }
      escape.kind = kind == 'P'   ? Escape::Kind::Dcs
                    : kind == '_' ? Escape::Kind::Apc
                                  : Escape::Kind::Osc;
      // Leaves out the two bytes that open the string and the two that end it.
      escape.body = bytes.substr(at + 2, end - at - 2);
      at = end + 2;
    } else {
      error = "an unknown escape at " + std::to_string(at);
      return false;
    }
    escapes.push_back(escape);
  }
  return true;
}

// Strict base64 with padding and no line breaks. An empty result means either a failure or an
// empty text; `error` is set for the failure alone.
std::vector<std::uint8_t> DecodeBase64(std::string_view text, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (text.size() % 4 != 0) {
    error = "base64 not in groups of four";
    return {};
  }
  const auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  for (std::size_t at = 0; at < text.size(); at += 4) {
    unsigned group = 0;
    int pad = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[at + i];
      // Padding may stand only in the last two places of the last group. The shift still happens,
      // so the real digits end up in the same bits as in a full group.
      if (c == '=' && at + 4 == text.size() && i >= 2) {
        ++pad;
        group <<= 6;
        continue;
      }
      const int value = digit(c);
      // A digit after padding is refused too, as in "QQ=A".
      if (value < 0 || pad > 0) {
        error = "a bad base64 digit";
        return {};
      }
      group = group << 6 | static_cast<unsigned>(value);
    }
    // Each padding sign drops one byte from the end. "QQ==" is 16, 16 and two pads, which makes
    // 0x410000, and only 0x41 is kept.
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8 & 0xFF));
    if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(group & 0xFF));
  }
  return bytes;
}

// Uses libpng's simplified reader, which turns palette and other formats into 8-bit RGBA. On
// failure the picture comes back empty, which is what callers test for.
RgbPicture DecodePng(const std::vector<std::uint8_t>& png, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    error = "not a PNG";
    return {};
  }
  // The format has to be set after the header is read and before PNG_IMAGE_SIZE, which computes
  // the buffer's size from it.
  image.format = PNG_FORMAT_RGBA;
  RgbPicture picture;
  picture.width_px = static_cast<int>(image.width);
  picture.height_px = static_cast<int>(image.height);
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    error = "a PNG that does not read";
    png_image_free(&image);
    return {};
  }
  // Splits colour from alpha so that pixel i has its colour at rgb[3 * i] and its opacity at
  // alpha[i]. Kitty frame edits need the alpha; the other painters ignore it.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    picture.rgb.insert(picture.rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    picture.alpha.push_back(rgba[i + 3]);
  }
  return picture;
}

namespace {

// Paints the images of an encoder's output, each a string of `kind` (named `what` in
// errors) at the cell of the cursor move before it: `paint` draws one from the string's body
// with its top-left corner at that pixel and gives back its size, or nothing (with `error`
// set) for a string it cannot read. Private modes pass where `privateModes` says they may.
bool PaintImages(std::string_view bytes, PixelScreen& screen, Escape::Kind kind,
                 std::string_view what, bool privateModes, std::string& error,
                 std::vector<PixelRect>* images,
                 const std::function<std::optional<PixelRect>(std::string_view, int, int)>& paint) {
  std::vector<Escape> escapes;
  // The whole output is split before anything is painted, so a malformed sequence at the end
  // leaves the screen untouched.
  if (!SplitEscapes(bytes, escapes, error)) return false;
  // -1 means that no cursor position is known. An image uses up the position, so each one needs
  // its own move.
  int column = -1;
  int row = -1;
  for (const Escape& escape : escapes) {
    if (escape.kind == Escape::Kind::CursorTo) {
      column = escape.column;
      row = escape.row;
      continue;
    }
    if (privateModes && escape.kind == Escape::Kind::PrivateMode) continue;
    if (escape.kind != kind) {
      error = "a string other than " + std::string(what);
      return false;
    }
    if (column < 0) {
      error = "an image before any cursor move";
      return false;
    }
    // Images start at a cell's top left corner: column 10 with cells 8 wide is pixel 80.
    const int left_px = column * screen.cell.width_px;
    const int top_px = row * screen.cell.height_px;
    const std::optional<PixelRect> painted = paint(escape.body, left_px, top_px);
    if (!painted) return false;
    if (images != nullptr) images->push_back(*painted);
    column = -1;  // where the cursor is left is not known
  }
  return true;
}

}  // namespace

bool ApplySixel(std::string_view bytes, PixelScreen& screen, std::string& error,
                std::vector<PixelRect>* images) {
  return PaintImages(
      bytes, screen, Escape::Kind::Dcs, "DCS", true, error, images,
      [&](std::string_view body, int left_px, int top_px) -> std::optional<PixelRect> {
        const auto image = DecodeSixel(body, error);
        if (!image) return std::nullopt;
        for (int y = 0; y < image->height_px; ++y) {
          for (int x = 0; x < image->width_px; ++x) {
            // Pixels the sixels leave undrawn keep what the screen had, which is how an update of
            // just the changed pixels works.
            if (image->Drawn(x, y)) screen.Set(left_px + x, top_px + y, image->At(x, y));
          }
        }
        // The size is the decoded image's own, even where Set cut it at the screen's edge.
        return PixelRect{left_px, top_px, image->width_px, image->height_px};
      });
}

bool ApplyIterm(std::string_view bytes, PixelScreen& screen, std::string& error,
                std::vector<PixelRect>* images) {
  return PaintImages(
      bytes, screen, Escape::Kind::Osc, "OSC", false, error, images,
      [&](std::string_view body, int left_px, int top_px) -> std::optional<PixelRect> {
        constexpr std::string_view kFile = "1337;File=";
        const std::size_t colon = body.find(':');
        std::map<std::string, std::string> keys;
        // The prefix is checked first. It holds no colon itself, so the first colon lies behind it
        // and neither substr nor the subtraction can go out of range.
        if (!body.starts_with(kFile) || colon == std::string_view::npos ||
            !ReadKeys(body.substr(kFile.size(), colon - kFile.size()), keys, ';')) {
          error = "not an OSC 1337 File";
          return std::nullopt;
        }
        const std::vector<std::uint8_t> png = DecodeBase64(body.substr(colon + 1), error);
        if (png.empty()) return std::nullopt;
        const RgbPicture picture = DecodePng(png, error);
        if (picture.rgb.empty()) return std::nullopt;
        // The stated size must be the PNG's own in pixels, so nothing is scaled and one image
        // pixel is one screen pixel. A missing key reads as an empty string and fails the
        // comparison. `size` counts the decoded bytes, not the base64 text.
        if (keys["inline"] != "1" || keys["preserveAspectRatio"] != "0" ||
            keys["width"] != std::to_string(picture.width_px) + "px" ||
            keys["height"] != std::to_string(picture.height_px) + "px" ||
            Number(keys, "size") != static_cast<long long>(png.size())) {
          error = "File arguments that do not match the image";
          return std::nullopt;
        }
        PaintRgb(screen, left_px, top_px, picture.width_px, picture.height_px, picture.rgb);
        return PixelRect{left_px, top_px, picture.width_px, picture.height_px};
      });
}

// Gathers the chunks of a command and runs it when its last chunk is in. Images and placements
// outlive the call, so updates can come in later calls.
bool KittyTerminal::Apply(std::string_view bytes, std::string& error) {
  std::vector<Escape> escapes;
  if (!SplitEscapes(bytes, escapes, error)) return false;
  int column = -1;
  int row = -1;
  std::map<std::string, std::string> command;  // the first chunk's keys
  std::string payload;
  bool chunking = false;
  for (const Escape& escape : escapes) {
    if (escape.kind == Escape::Kind::CursorTo) {
      if (chunking) {
        error = "a cursor move inside a chunked command";
        return false;
      }
      column = escape.column;
      row = escape.row;
      continue;
    }
    if (escape.kind != Escape::Kind::Apc || !escape.body.starts_with('G')) {
      error = "not a graphics command";
      return false;
    }
    // The keys lie between the G and the semicolon. A command without payload, such as a deletion,
    // may have no semicolon, and then the keys run to the end.
    const std::size_t semicolon = escape.body.find(';');
    std::map<std::string, std::string> keys;
    if (!ReadKeys(escape.body.substr(1, semicolon == std::string_view::npos ? std::string_view::npos
                                                                            : semicolon - 1),
                  keys, ',')) {
      error = "bad control data";
      return false;
    }
    const std::string_view chunk = semicolon == std::string_view::npos
                                       ? std::string_view{}
                                       : escape.body.substr(semicolon + 1);
    // The limit is on the base64 text of one chunk, not on the whole payload.
    if (chunk.size() > 4096) {
      error = "a chunk of more than 4096 bytes";
      return false;
    }
    if (chunking) {
      // Later chunks carry m (and a=f,r=1 for frames) only.
      const std::string action = command["a"];
      for (const auto& [key, value] : keys) {
        if (key != "m" && !(action == "f" && ((key == "a" && value == "f") ||
                                              (key == "r" && value == command["r"])))) {
          error = "a later chunk with key " + key;
          return false;
        }
      }
      if (action == "f" && keys.count("a") == 0) {
        error = "a frame's later chunk without a=f";
        return false;
      }
    } else {
      command = keys;
      payload.clear();
    }
    payload += chunk;
    // Without an m key the command is complete in one chunk. m=1 announces more, m=0 closes, and a
    // malformed value gives -2 and is refused below.
    const long long more = Number(keys, "m", 0);
    if (more == 1) {
      chunking = true;
      continue;
    }
    if (more != 0) {
      error = "a bad m";
      return false;
    }
    chunking = false;
    // A whole command: run it.
    if (command["q"] != "2") {
      error = "a command that is not quiet";
      return false;
    }
    const std::string action = command["a"];
    const long long id = Number(command, "i");
    // Catches a missing id (-1), a malformed one (-2) and zero, before the value is made unsigned.
    if (id <= 0) {
      error = "a command without an image id";
      return false;
    }
    const auto imageId = static_cast<std::uint32_t>(id);
    if (action == "d") {
      if (command["d"] != "I") {
        error = "a deletion other than d=I";
        return false;
      }
      // The placements go with the image, because Paint looks up the image of each placement and
      // would throw if it were gone. Deleting an unknown id is no error.
      images.erase(imageId);
      std::erase_if(placements, [&](const auto& p) { return p.first.first == imageId; });
      continue;
    }
    if (action == "a") {
      if (command["c"] != "1" || images.count(imageId) == 0) {
        error = "animation control other than showing frame 1 of an image";
        return false;
      }
      // Counted for the tests; the pixels do not change.
      ++animationCalls;
      continue;
    }
    if (command["f"] != "100" || command.count("s") != 0 || command.count("v") != 0) {
      error = "pixels not as a PNG of its own size";
      return false;
    }
    const std::vector<std::uint8_t> png = DecodeBase64(payload, error);
    if (png.empty()) return false;
    RgbPicture picture = DecodePng(png, error);
    if (picture.rgb.empty()) return false;
    const long long width = picture.width_px;
    const long long height = picture.height_px;
    std::vector<std::uint8_t> rgb = std::move(picture.rgb);
    const std::vector<std::uint8_t> alpha = std::move(picture.alpha);
    if (action == "T") {
      if (column < 0 || command["C"] != "1") {
        error = "an image placed without a cursor move or with the cursor moving";
        return false;
      }
      // A new image of the same id replaces the old one and its placements.
      images[imageId] = {static_cast<int>(width), static_cast<int>(height), std::move(rgb)};
      // Has to come before the new placement is entered, which would otherwise be erased with the
      // old ones.
      std::erase_if(placements, [&](const auto& p) { return p.first.first == imageId; });
      placements[{imageId, static_cast<std::uint32_t>(Number(command, "p", 0))}] = {column, row};
      column = -1;
    } else if (action == "f") {
      const auto found = images.find(imageId);
      const long long x = Number(command, "x", 0);
      const long long y = Number(command, "y", 0);
      // X=1 overwrites; without it the edit is blended over the frame, which this model
      // takes only for pixels wholly opaque or wholly transparent.
      const bool given = command.count("X") != 0;
      // `given` is worked out first because command["X"] would itself add the key. X=1 overwrites,
      // no X blends, and any other value is refused below.
      const bool overwrite = given && command["X"] == "1";
      // The edit must lie wholly inside the stored image, since the copy below does no clipping.
      // An edit needs no cursor move, as its x and y count from the image's corner.
      if (found == images.end() || command["r"] != "1" || (given && !overwrite) || x < 0 || y < 0 ||
          x + width > found->second.width_px || y + height > found->second.height_px) {
        error = "a frame edit outside the root frame of an image";
        return false;
      }
      Image& image = found->second;
      for (long long line = 0; line < height; ++line) {
        for (long long across = 0; across < width; ++across) {
          const auto from = static_cast<std::size_t>(line * width + across);
          const std::uint8_t a = alpha.empty() ? 255 : alpha[from];
          // When blending, a transparent pixel leaves the frame's pixel as it was. When
          // overwriting, its colour is copied regardless of alpha.
          if (!overwrite && a == 0) continue;
          if (a != 255 && !overwrite) {
            error = "a frame edit with a pixel neither opaque nor transparent";
            return false;
          }
          // The target offset is by the stored image's width, not the edit's: an edit at (10, 2)
          // of an image 320 wide starts at (2 * 320 + 10) * 3 = byte 1950.
          std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(from * 3), 3,
                      image.rgb.begin() + ((y + line) * image.width_px + x + across) * 3);
        }
      }
      frameEdits.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                            static_cast<int>(height)});
    } else {
      error = "an unknown action " + action;
      return false;
    }
  }
  if (chunking) {
    error = "a chunked command without its last chunk";
    return false;
  }
  return true;
}

// Draws onto whatever the screen holds, with pixels outside every placement left as they are.
// Edits are already part of the stored images, so they need no step of their own.
void KittyTerminal::Paint(PixelScreen& screen) const {
  for (const auto& [key, placement] : placements) {
    const Image& image = images.at(key.first);
    PaintRgb(screen, placement.column * screen.cell.width_px, placement.row * screen.cell.height_px,
             image.width_px, image.height_px, image.rgb);
  }
}

TestFrame PatternFrame(int width_px, int height_px, int seed) {
  TestFrame frame{width_px, height_px, {}};
  frame.pixels.resize(static_cast<std::size_t>(width_px * height_px));
  for (int y = 0; y < height_px; ++y) {
    for (int x = 0; x < width_px; ++x) {
      // Blocks of 40 by 25 pixels, one in three of a single colour and the rest finely varied,
      // give encoders both long runs and noise. With seed 0, pixel (45, 3) is in a varied block:
      // (2025 + 9 + 0 + 19) % 16 = 5.
      const bool flat = (x / 40 + y / 25 + seed) % 3 == 0;
      const int colour = flat ? (x / 40 + seed) % 16 : (x * x + 3 * y + 5 * seed + x * y / 7) % 16;
      frame.At(x, y) = static_cast<std::uint8_t>(colour);
    }
  }
  return frame;
}

// Goes through `area` row by row and describes the first wrong pixel, or returns an empty string
// when there is none. `area` counts from the picture's corner, and the placement's origin is added
// to find the pixel on the screen.
std::string PictureDifference(const PixelScreen& screen, const PixelFrame& frame,
                              const pc::Palette& colours, const PixelPlacement& placement,
                              PixelRect area) {
  const int left_px = placement.originColumn * placement.cell.width_px;
  const int top_px = placement.originRow * placement.cell.height_px;
  for (int y = area.y_px; y < area.y_px + area.height_px; ++y) {
    for (int x = area.x_px; x < area.x_px + area.width_px; ++x) {
      const int column = FrameColumnAt(placement, x);
      const int row = FrameRowAt(placement, y);
      // The mask keeps the index within the palette's 16 entries.
      const pc::Rgb wanted =
          colours[frame.pixels[static_cast<std::size_t>(row * frame.width_px + column)] & 15U];
      const pc::Rgb got = screen.At(left_px + x, top_px + y);
      if (!(got == wanted)) {
        return "picture pixel " + std::to_string(x) + "," + std::to_string(y) + " (frame " +
               std::to_string(column) + "," + std::to_string(row) + ") is " +
               std::to_string(got.red) + "/" + std::to_string(got.green) + "/" +
               std::to_string(got.blue) + ", not " + std::to_string(wanted.red) + "/" +
               std::to_string(wanted.green) + "/" + std::to_string(wanted.blue);
      }
    }
  }
  return {};
}

PixelRect WholePicture(const PixelPlacement& placement) {
  return {0, 0, placement.width_px, placement.height_px};
}

PixelRect PaintedArea(const PixelScreen& screen) {
  // The edges start reversed, so the first painted pixel sets all four. A lone pixel at (5, 7)
  // gives {5, 7, 1, 1}; with none painted, right stays 0 and the result is the empty rectangle. A
  // pixel painted in the colour kUnpainted does not count.
  int left = screen.width_px;
  int top = screen.height_px;
  int right = 0;
  int bottom = 0;
  for (int y = 0; y < screen.height_px; ++y) {
    for (int x = 0; x < screen.width_px; ++x) {
      if (screen.At(x, y) == kUnpainted) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (right <= left) return {};
  return {left, top, right - left, bottom - top};
}

// Moves a rectangle from picture to screen coordinates, where ApplySixel and ApplyIterm report
// their images: with the origin at column 2 and cells 8 wide, x 16 becomes 32.
PixelRect OnScreen(const PixelPlacement& placement, PixelRect rect) {
  return {rect.x_px + placement.originColumn * placement.cell.width_px,
          rect.y_px + placement.originRow * placement.cell.height_px, rect.width_px,
          rect.height_px};
}

}  // namespace host::terminal::testing
