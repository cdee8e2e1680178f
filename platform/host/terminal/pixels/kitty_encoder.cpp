#include "platform/host/terminal/pixels/kitty_encoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/terminal/pixels/image_bytes.h"
#include "platform/host/terminal/talk/escapes.h"

namespace host::terminal {
namespace {

constexpr std::size_t kChunkBytes = 4096;  // base64 bytes in one escape code
constexpr int kTileSide_px = 128;

// One graphics command carrying `png`, a palette PNG (f=100, far smaller than compressed
// RGB: a pixel is half a byte before compression), chunked. `keys` go in the first escape
// code, `moreKeys` before m= in the others.
void AppendCommand(std::string& out, std::string_view keys, std::string_view moreKeys,
                   const std::string& png) {
  std::string payload;
  AppendBase64(payload, png);
  std::size_t at = 0;
  do {
    const std::size_t size = std::min(kChunkBytes, payload.size() - at);
    const bool more = at + size < payload.size();
    out += kKittyCommand;
    if (at == 0) {
      out += keys;
      if (more) out += ",m=1";
    } else {
      out += moreKeys;
      out += more ? "m=1" : "m=0";
    }
    out += ';';
    out.append(payload, at, size);
    out += kStringEnd;
    at += size;
  } while (at < payload.size());
}

// Transmits and places one image of the picture's screen pixels in `screen` (cell-aligned),
// replacing the image with the same id.
void AppendImage(std::string& out, std::uint32_t id, const PixelFrame& frame,
                 const pc::Palette& palette, const PixelPlacement& placement, PixelRect screen) {
  const CellRect cells = CellsOf(placement, screen);
  AppendCursorTo(out, cells.column, cells.row);
  std::string keys = "a=T,f=100,q=2,C=1,p=1,i=";
  AppendNumber(keys, id);
  AppendCommand(out, keys, "",
                PalettePng(ScalePixels(frame, placement, screen), screen.width_px, screen.height_px,
                           palette));
}

// The PNG of an edit of the picture's screen pixels in `screen`: with `shown` (the frame the
// root frame holds), the pixels that did not change are in a colour number none of the
// changed ones has, made transparent, so that the edit blended over the frame changes only
// the others; `blends` says whether it is so (with all 16 colours among the changes, the
// edit carries every pixel and overwrites).
std::string EditPng(const PixelFrame& frame, const PixelFrame* shown, const pc::Palette& palette,
                    const PixelPlacement& placement, PixelRect screen, bool& blends) {
  std::vector<std::uint8_t> pixels = ScalePixels(frame, placement, screen);
  blends = false;
  if (shown != nullptr && shown->pixels.size() == frame.pixels.size()) {
    // Whether the frame pixel under each screen pixel changed, read from the two frames
    // rather than from a second scaled copy (a large picture's edit is large).
    const auto width = static_cast<std::size_t>(screen.width_px);
    std::vector<int> columns(width);
    for (std::size_t x = 0; x < width; ++x) {
      const int column = FrameColumnAt(placement, screen.x_px + static_cast<int>(x));
      columns[x] = column < frame.width_px ? column : -1;
    }
    const auto forEachChange = [&](const auto& take) {
      for (int y = 0; y < screen.height_px; ++y) {
        const int row = FrameRowAt(placement, screen.y_px + y);
        if (row >= frame.height_px) continue;
        const std::size_t start =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.width_px);
        for (std::size_t x = 0; x < width; ++x) {
          if (columns[x] < 0) continue;
          const std::size_t at = start + static_cast<std::size_t>(columns[x]);
          const bool changed =
              at < frame.pixels.size() && (frame.pixels[at] & 0x0F) != (shown->pixels[at] & 0x0F);
          take(static_cast<std::size_t>(y) * width + x, changed);
        }
      }
    };
    std::array<bool, 16> used{};
    forEachChange([&](std::size_t i, bool changed) {
      if (changed) used[pixels[i] & 0x0F] = true;
    });
    const auto unused = std::find(used.begin(), used.end(), false);
    if (unused != used.end()) {
      const auto clear = static_cast<std::uint8_t>(unused - used.begin());
      // Pixels outside the frame (none is changed) are cleared too.
      std::vector<bool> keep(pixels.size());
      forEachChange([&](std::size_t i, bool changed) { keep[i] = changed; });
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (!keep[i]) pixels[i] = clear;
      }
      blends = true;
      return PalettePng(std::move(pixels), screen.width_px, screen.height_px, palette, clear);
    }
  }
  return PalettePng(std::move(pixels), screen.width_px, screen.height_px, palette);
}

struct TileGrid {
  int width_px = 0;  // a tile's size: whole cells
  int height_px = 0;
  int across = 0;
  int down = 0;
};

TileGrid TilesOf(const PixelPlacement& placement) {
  TileGrid grid;
  grid.width_px =
      std::max(1, (kTileSide_px + placement.cell.width_px / 2) / placement.cell.width_px) *
      placement.cell.width_px;
  grid.height_px =
      std::max(1, (kTileSide_px + placement.cell.height_px / 2) / placement.cell.height_px) *
      placement.cell.height_px;
  grid.across = (placement.width_px + grid.width_px - 1) / grid.width_px;
  grid.down = (placement.height_px + grid.height_px - 1) / grid.height_px;
  return grid;
}

// The tiles of the grid meeting `screen`, each sent again unless `sent` says it was (for
// this frame, one flag a tile).
void AppendTiles(std::string& out, const KittyImage& image, const TileGrid& grid,
                 const PixelFrame& frame, const pc::Palette& palette,
                 const PixelPlacement& placement, PixelRect screen, std::vector<bool>& sent) {
  const int firstColumn = screen.x_px / grid.width_px;
  const int lastColumn = (screen.x_px + screen.width_px - 1) / grid.width_px;
  const int firstRow = screen.y_px / grid.height_px;
  const int lastRow = (screen.y_px + screen.height_px - 1) / grid.height_px;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const int x_px = column * grid.width_px;
      const int y_px = row * grid.height_px;
      const PixelRect tile{x_px, y_px, std::min(grid.width_px, placement.width_px - x_px),
                           std::min(grid.height_px, placement.height_px - y_px)};
      const auto index = static_cast<std::size_t>(row * grid.across + column);
      if (sent[index]) continue;
      sent[index] = true;
      AppendImage(out, image.firstId + static_cast<std::uint32_t>(index), frame, palette, placement,
                  tile);
    }
  }
}

// The picture's screen pixels showing the frame pixels in `changed`, not widened to cells.
PixelRect ExactScreenRect(const PixelPlacement& placement, PixelRect changed) {
  const PixelRect cells = ScreenRectOf(placement, changed);
  if (cells.Empty()) return {};
  const int left = std::max(changed.x_px, 0);
  const int top = std::max(changed.y_px, 0);
  const int right = std::min(changed.x_px + changed.width_px, placement.frameWidth_px);
  const int bottom = std::min(changed.y_px + changed.height_px, placement.frameHeight_px);
  const int x0 = ColumnSpan(placement, left).begin_px;
  const int y0 = RowSpan(placement, top).begin_px;
  return {x0, y0, ColumnSpan(placement, right - 1).end_px - x0,
          RowSpan(placement, bottom - 1).end_px - y0};
}

}  // namespace

std::string EncodeKitty(const PixelFrame& frame, const pc::Palette& palette,
                        const PixelPlacement& placement, PixelRect changed, KittyImage& image) {
  // Tiles are cell-aligned; a frame's edit is the exact screen pixels of the change.
  const PixelRect screen = image.update == KittyUpdate::Tiles ? ScreenRectOf(placement, changed)
                                                              : ExactScreenRect(placement, changed);
  return EncodeKittyRects(frame, palette, placement, std::span(&screen, 1), image);
}

std::string EncodeKittyRects(const PixelFrame& frame, const pc::Palette& palette,
                             const PixelPlacement& placement, std::span<const PixelRect> screens,
                             KittyImage& image, const PixelFrame* shown) {
  if (!placement.Usable()) return DeleteKitty(image);
  const bool tiles = image.update == KittyUpdate::Tiles;
  if (image.imageCount == 0 || !(image.shown == placement)) {
    std::string out = DeleteKitty(image);
    const PixelRect whole{0, 0, placement.width_px, placement.height_px};
    if (tiles) {
      const TileGrid grid = TilesOf(placement);
      std::vector<bool> sent(static_cast<std::size_t>(grid.across * grid.down));
      AppendTiles(out, image, grid, frame, palette, placement, whole, sent);
      image.imageCount = grid.across * grid.down;
    } else {
      AppendImage(out, image.firstId, frame, palette, placement, whole);
      image.imageCount = 1;
    }
    image.shown = placement;
    return out;
  }
  std::string out;
  if (tiles) {
    const TileGrid grid = TilesOf(placement);
    std::vector<bool> sent(static_cast<std::size_t>(grid.across * grid.down));
    for (const PixelRect& screen : screens) {
      if (!screen.Empty()) AppendTiles(out, image, grid, frame, palette, placement, screen, sent);
    }
    return out;
  }
  for (const PixelRect& screen : screens) {
    if (screen.Empty()) continue;
    bool blends = false;
    const std::string png = EditPng(frame, shown, palette, placement, screen, blends);
    // X=1 overwrites the frame's pixels; without it the edit is blended over them.
    std::string keys = blends ? "a=f,r=1,f=100,q=2,i=" : "a=f,r=1,X=1,f=100,q=2,i=";
    AppendNumber(keys, image.firstId);
    keys += ",x=";
    AppendNumber(keys, screen.x_px);
    keys += ",y=";
    AppendNumber(keys, screen.y_px);
    AppendCommand(out, keys, "a=f,r=1,", png);
  }
  if (out.empty()) return out;
  out += kKittyPlace;
  AppendNumber(out, image.firstId);
  out += kStringEnd;
  return out;
}

std::string DeleteKitty(KittyImage& image) {
  std::string out;
  for (int i = 0; i < image.imageCount; ++i) {
    out += kKittyDeleteImage;
    AppendNumber(out, image.firstId + static_cast<std::uint32_t>(i));
    out += kStringEnd;
  }
  image.imageCount = 0;
  image.shown = {};
  return out;
}

}  // namespace host::terminal
