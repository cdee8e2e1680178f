/*
 * Decodes the body of a sixel image in one pass, keeping a pen made of a column, the top row of
 * the current band and a selected colour register. The byte at the top of the loop picks a
 * command: ReadNumbers collects the numbers that follow it, and sixel bytes go through `draw`,
 * which paints into the image and moves the pen. Raster attributes have to come before the first
 * painted pixel, because they size the pixel arrays. A fault ends the decoding with a message in
 * `error`.
 */
#include "tests/terminal/sixel_decoder.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace host::terminal::testing {
namespace {

// Reads the numbers of a parameter list "n;n;..." at `at`.
std::vector<int> ReadNumbers(std::string_view text, std::size_t& at) {
  // The list starts with one 0, so an omitted number reads as 0 and the result is never empty:
  // "1;;3" gives 1, 0, 3.
  std::vector<int> numbers{0};
  while (at < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[at])) != 0 || text[at] == ';')) {
    if (text[at] == ';') {
      numbers.push_back(0);
    } else {
      numbers.back() = numbers.back() * 10 + (text[at] - '0');
    }
    ++at;
  }
  return numbers;
}

}  // namespace

// Adding 50 before the division rounds to the nearest level: 67 percent gives 17135 / 100, so 171.
int LevelOfPercent(int percent) {
  return (percent * 255 + 50) / 100;
}

std::optional<SixelImage> DecodeSixel(std::string_view body, std::string& error) {
  SixelImage image;
  const std::size_t q = body.find('q');
  if (q == std::string_view::npos) {
    error = "no q";
    return std::nullopt;
  }
  image.parameters = std::string(body.substr(0, q));
  std::size_t at = q + 1;
  std::map<int, pc::Rgb> registers;
  int x = 0;
  int bandTop = 0;
  int current = -1;
  bool sawData = false;
  const auto draw = [&](char sixel, int count) {
    if (current < 0 || registers.count(current) == 0) {
      error = "a sixel in an undefined colour";
      return false;
    }
    // Bit 0 is the top row of the band: '?' paints nothing, 'A' is 2 and paints the second row,
    // '~' is 63 and paints all six.
    const int bits = sixel - '?';
    const pc::Rgb colour = registers[current];
    for (int i = 0; i < count; ++i, ++x) {
      for (int row = 0; row < 6; ++row) {
        if ((bits >> row & 1) == 0) continue;
        const int y = bandTop + row;
        // Only set bits are checked, so the last band of a 200-row raster, which starts at row
        // 198, may leave its lower four rows blank.
        if (x >= image.width_px || y >= image.height_px) {
          error = "a pixel outside the raster";
          return false;
        }
        const auto index = static_cast<std::size_t>(y * image.width_px + x);
        image.drawn[index] = true;
        image.pixels[index] = colour;
      }
    }
    sawData = true;
    return true;
  };
  while (at < body.size()) {
    const char c = body[at];
    // Set anew for each command, so after the loop it tells about the last one.
    image.endsWithGraphicsNewLine = c == '-';
    if (c == '"') {
      if (sawData) {
        error = "raster attributes after sixel data";
        return std::nullopt;
      }
      ++at;
      const std::vector<int> raster = ReadNumbers(body, at);
      if (raster.size() != 4) {
        error = "raster attributes need four numbers";
        return std::nullopt;
      }
      image.aspectNumerator = raster[0];
      image.aspectDenominator = raster[1];
      image.rasterWidth_px = raster[2];
      image.rasterHeight_px = raster[3];
      image.width_px = raster[2];
      image.height_px = raster[3];
      const auto size = static_cast<std::size_t>(image.width_px * image.height_px);
      image.drawn.assign(size, false);
      image.pixels.assign(size, {});
    } else if (c == '#') {
      ++at;
      const std::vector<int> colour = ReadNumbers(body, at);
      // Five numbers define a register and select it as well; one number only selects. Painted
      // pixels hold a copy of the colour, so defining a register again does not alter them.
      if (colour.size() == 5) {
        if (colour[1] != 2 || colour[2] > 100 || colour[3] > 100 || colour[4] > 100) {
          error = "a colour not in RGB percent";
          return std::nullopt;
        }
        registers[colour[0]] = {static_cast<std::uint8_t>(LevelOfPercent(colour[2])),
                                static_cast<std::uint8_t>(LevelOfPercent(colour[3])),
                                static_cast<std::uint8_t>(LevelOfPercent(colour[4]))};
      } else if (colour.size() != 1) {
        error = "a colour introducer with " + std::to_string(colour.size()) + " numbers";
        return std::nullopt;
      }
      current = colour[0];
    } else if (c == '!') {
      ++at;
      const std::vector<int> count = ReadNumbers(body, at);
      // The end of the body is tested before body[at] is read, since a count may be the last thing
      // there.
      if (count.size() != 1 || at >= body.size() || body[at] < '?' || body[at] > '~') {
        error = "a bad repeat";
        return std::nullopt;
      }
      if (!draw(body[at], count[0])) return std::nullopt;
      ++at;
    } else if (c >= '?' && c <= '~') {
      if (!draw(c, 1)) return std::nullopt;
      ++at;
    } else if (c == '$') {
      // The band stays the same, so a further colour can be laid over it from the left edge.
      x = 0;
      ++at;
    } else if (c == '-') {
      x = 0;
      bandTop += 6;
      ++at;
    } else {
      error = std::string("an unexpected byte ") + std::to_string(static_cast<int>(c));
      return std::nullopt;
    }
  }
  image.registersDefined = static_cast<int>(registers.size());
  return image;
}

}  // namespace host::terminal::testing
