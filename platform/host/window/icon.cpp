/*
 * Builds the window's icon in memory: MazeIcon enlarges the character map kMaze into a square of
 * pixels, and Argb turns each cell's palette index into an opaque colour of the PC's default
 * palette.
 */
#include "platform/host/window/icon.h"

#include <array>
#include <string_view>

#include "platform/pc/palette.h"

namespace host::window {
namespace {

// '#' a wall, 'y' the walk, '.' the floor; each cell two pixels square, a pixel of black
// around the whole.
constexpr std::array<std::string_view, 15> kMaze = {
    "###############", "#y#...........#", "#y###.#######.#", "#yyy#.......#.#", "###y#.#######.#",
    "#.#y#.#yyy#yyy#", "#.#y###y#y#y#y#", "#.#yyyyy#yyy#y#", "#.###########y#", "#...........#y#",
    "#.#########.#y#", "#.#...#.....#y#", "#.###.#.#####y#", "#.....#......y#", "###############",
};
constexpr int kCell_px = 2;
constexpr int kBorder_px = 1;

std::uint32_t Argb(std::uint8_t index) {
  const pc::Rgb& rgb = pc::kDefaultPalette[index];
  return 0xFF000000u | static_cast<std::uint32_t>(rgb.red) << 16 |
         static_cast<std::uint32_t>(rgb.green) << 8 | rgb.blue;
}

}  // namespace

Icon MazeIcon() {
  Icon icon;
  // 15 cells of 2 pixels and a border pixel at either side make 32. The width comes from the first
  // row alone, so the other rows must be as long.
  icon.width_px = static_cast<int>(kMaze[0].size()) * kCell_px + 2 * kBorder_px;
  icon.height_px = static_cast<int>(kMaze.size()) * kCell_px + 2 * kBorder_px;
  icon.argb.assign(static_cast<std::size_t>(icon.width_px * icon.height_px), Argb(0));
  for (int y = 0; y < icon.height_px - 2 * kBorder_px; ++y) {
    const std::string_view row = kMaze[static_cast<std::size_t>(y / kCell_px)];
    for (int x = 0; x < icon.width_px - 2 * kBorder_px; ++x) {
      const char cell = row[static_cast<std::size_t>(x / kCell_px)];
      const std::uint8_t colour = cell == '#' ? 9 : cell == 'y' ? 14 : 0;
      // The border is added to both coordinates: x = 0, y = 0 goes to index 33, and the outermost
      // pixels keep the fill.
      icon.argb[static_cast<std::size_t>((y + kBorder_px) * icon.width_px + x + kBorder_px)] =
          Argb(colour);
    }
  }
  return icon;
}

}  // namespace host::window
