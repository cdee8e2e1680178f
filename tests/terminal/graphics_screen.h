// A model of a terminal's screen in pixels for the tests: reads back the bytes of the sixel,
// kitty and iTerm2 encoders and paints what a terminal would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/pc/palette.h"

namespace host::terminal::testing {

// Where the encoders' tests place a frame: uneven and whole-number scales, a downscaled
// picture, and the other mode's frame.
struct PlacementCase {
  TerminalSize terminal;
  CellSize cell;
  int frameWidth_px;
  int frameHeight_px;
};
inline constexpr PlacementCase kPlacementCases[] = {
    {{100, 40}, {9, 18}, 320, 200},
    {{64, 24}, {10, 20}, 320, 200},
    {{30, 10}, {8, 16}, 320, 200},
    {{100, 40}, {9, 18}, 640, 350},
};

// A colour no encoder draws: marks pixels nothing has painted.
inline constexpr pc::Rgb kUnpainted{1, 2, 3};

struct PixelScreen {
  PixelScreen(TerminalSize terminal, CellSize cell);
  CellSize cell;
  int width_px = 0;
  int height_px = 0;
  std::vector<pc::Rgb> pixels;
  pc::Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width_px + x)]; }
  void Set(int x, int y, pc::Rgb colour);
};

// One escape sequence of an encoder's output.
struct Escape {
  enum class Kind { CursorTo, PrivateMode, Dcs, Apc, Osc };
  Kind kind = Kind::CursorTo;
  int column = 0;  // CursorTo: 0-based
  int row = 0;
  std::string_view body;  // PrivateMode: "?8452h"; the string's body for the others
};

// Splits `bytes` into escape sequences; false (with `error`) on anything else.
bool SplitEscapes(std::string_view bytes, std::vector<Escape>& escapes, std::string& error);

std::vector<std::uint8_t> DecodeBase64(std::string_view text, std::string& error);
// An RGB picture from PNG bytes; empty on a fault.
struct RgbPicture {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> rgb;
  std::vector<std::uint8_t> alpha;  // a value a pixel
};
RgbPicture DecodePng(const std::vector<std::uint8_t>& png, std::string& error);

// Paints the sixel images of `bytes` at their cursor cells. The sizes of the images drawn
// go to `images` when given.
bool ApplySixel(std::string_view bytes, PixelScreen& screen, std::string& error,
                std::vector<PixelRect>* images = nullptr);

// Paints the iTerm2 inline images of `bytes` at their cursor cells.
bool ApplyIterm(std::string_view bytes, PixelScreen& screen, std::string& error,
                std::vector<PixelRect>* images = nullptr);

// What a kitty terminal holds: images by id and their placements at cells.
struct KittyTerminal {
  struct Image {
    int width_px = 0;
    int height_px = 0;
    std::vector<std::uint8_t> rgb;
  };
  struct Placement {
    int column = 0;
    int row = 0;
  };
  std::map<std::uint32_t, Image> images;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Placement> placements;  // (image, placement)
  std::vector<PixelRect> frameEdits;  // the rectangles of a=f, in image pixels
  int animationCalls = 0;
  // Runs the graphics commands of `bytes`, checking what every command must carry.
  bool Apply(std::string_view bytes, std::string& error);
  // The placements painted on `screen`, lower ids below.
  void Paint(PixelScreen& screen) const;
};

// A frame for the tests that owns its pixels.
struct TestFrame {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> pixels;
  PixelFrame View() const { return {width_px, height_px, pixels}; }
  std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width_px + x)]; }
};

// All sixteen colours, in runs of one pixel and in flat areas; `seed` shifts the pattern.
TestFrame PatternFrame(int width_px, int height_px, int seed);

// Where `screen` differs from the picture of `frame` under `placement` (each pixel in
// `colours`) within the picture's screen pixels `area`; empty when it does not.
std::string PictureDifference(const PixelScreen& screen, const PixelFrame& frame,
                              const pc::Palette& colours, const PixelPlacement& placement,
                              PixelRect area);

// The picture's whole screen rectangle.
PixelRect WholePicture(const PixelPlacement& placement);

// The smallest screen rectangle (screen pixels, not picture pixels) holding every painted
// pixel; empty when none is.
PixelRect PaintedArea(const PixelScreen& screen);

// `rect`, a rectangle of the picture's pixels, in screen pixels.
PixelRect OnScreen(const PixelPlacement& placement, PixelRect rect);

}  // namespace host::terminal::testing
