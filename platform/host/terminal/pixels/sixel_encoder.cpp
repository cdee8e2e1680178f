#include "platform/host/terminal/pixels/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/terminal/pixels/image_bytes.h"
#include "platform/host/terminal/talk/escapes.h"

namespace host::terminal {
namespace {

constexpr int kDefaultRegisters = 16;
constexpr int kColours = 16;

// The colour registers of one image: the register each palette index is drawn with, and the
// palette index each register is defined as.
struct Registers {
  std::array<int, kColours> registerOf{};
  std::vector<int> colourOf;
};

int Distance(const pc::Rgb& a, const pc::Rgb& b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// The colours the pixels use, at most `limit` of them: the commonest are kept (the lower
// index on a tie) and the others drawn in the nearest kept one.
Registers ChooseRegisters(const std::vector<std::uint8_t>& pixels, const pc::Palette& palette,
                          int limit) {
  std::array<std::size_t, kColours> counts{};
  for (const std::uint8_t pixel : pixels)
    ++counts[pixel];
  std::vector<int> used;
  for (int colour = 0; colour < kColours; ++colour) {
    if (counts[static_cast<std::size_t>(colour)] > 0) used.push_back(colour);
  }
  if (static_cast<int>(used.size()) > limit) {
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) {
      return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
    });
    used.resize(static_cast<std::size_t>(limit));
    std::sort(used.begin(), used.end());
  }
  Registers registers;
  registers.colourOf = used;
  for (int colour = 0; colour < kColours; ++colour) {
    const pc::Rgb& wanted = palette[static_cast<std::size_t>(colour)];
    int best = 0;
    int bestDistance = -1;
    for (std::size_t r = 0; r < used.size(); ++r) {
      const int distance = Distance(palette[static_cast<std::size_t>(used[r])], wanted);
      if (bestDistance < 0 || distance < bestDistance) {
        best = static_cast<int>(r);
        bestDistance = distance;
      }
    }
    registers.registerOf[static_cast<std::size_t>(colour)] = best;
  }
  return registers;
}

int Percent(std::uint8_t level) {
  return (level * 100 + 127) / 255;
}

// `count` sixels of value `bits`, as a repeat where that is shorter.
void AppendRun(std::string& out, std::uint8_t bits, int count) {
  const char sixel = static_cast<char>('?' + bits);
  if (count >= 4) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// One image of width × height scaled pixels, from DCS to ST. With `paint`, only the pixels
// it marks (one byte a pixel, not 0) are drawn: the others stay as the terminal shows them
// (the image's background is transparent).
void AppendImage(std::string& out, const std::vector<std::uint8_t>& pixels, int width, int height,
                 const pc::Palette& palette, int registerLimit,
                 const std::vector<std::uint8_t>* paint = nullptr) {
  std::vector<std::uint8_t> painted;
  if (paint != nullptr) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if ((*paint)[i] != 0) painted.push_back(pixels[i]);
    }
  }
  const Registers registers =
      ChooseRegisters(paint != nullptr ? painted : pixels, palette, registerLimit);
  out += kSixelImage;
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (std::size_t r = 0; r < registers.colourOf.size(); ++r) {
    const pc::Rgb& colour = palette[static_cast<std::size_t>(registers.colourOf[r])];
    out += '#';
    AppendNumber(out, static_cast<long long>(r));
    out += ";2;";
    AppendNumber(out, Percent(colour.red));
    out += ';';
    AppendNumber(out, Percent(colour.green));
    out += ';';
    AppendNumber(out, Percent(colour.blue));
  }
  const auto w = static_cast<std::size_t>(width);
  const std::size_t registerCount = registers.colourOf.size();
  // Per register, the six bits of each column of the band.
  std::vector<std::uint8_t> bits(registerCount * w);
  std::vector<std::size_t> lastColumn(registerCount);
  std::vector<bool> inBand(registerCount);
  std::vector<std::size_t> pixelCount(registerCount);  // in the band
  for (int bandTop = 0; bandTop < height; bandTop += 6) {
    const int bandRows = std::min(6, height - bandTop);
    for (int row = 0; row < bandRows; ++row) {
      const std::uint8_t* line = pixels.data() + static_cast<std::size_t>(bandTop + row) * w;
      const auto bit = static_cast<std::uint8_t>(1U << row);
      const std::uint8_t* marks =
          paint != nullptr ? paint->data() + static_cast<std::size_t>(bandTop + row) * w : nullptr;
      for (std::size_t x = 0; x < w; ++x) {
        if (marks != nullptr && marks[x] == 0) continue;
        const auto r = static_cast<std::size_t>(registers.registerOf[line[x]]);
        bits[r * w + x] |= bit;
        ++pixelCount[r];
        inBand[r] = true;
        lastColumn[r] = std::max(lastColumn[r], x);
      }
    }
    // The band's commonest colour first, over the whole band in one run: the others are
    // painted over it (a later colour's sixels replace an earlier one's), so its own
    // pattern is never sent. Not where only some pixels are painted: each colour then
    // paints its own, and the rest is left alone.
    bool lineBefore = false;
    if (paint == nullptr) {
      std::size_t common = registerCount;
      for (std::size_t r = 0; r < registerCount; ++r) {
        if (inBand[r] && (common == registerCount || pixelCount[r] > pixelCount[common])) {
          common = r;
        }
      }
      out += '#';
      AppendNumber(out, static_cast<long long>(common));
      AppendRun(out, static_cast<std::uint8_t>((1U << bandRows) - 1), width);
      std::fill(bits.data() + common * w, bits.data() + common * w + lastColumn[common] + 1,
                std::uint8_t{0});
      inBand[common] = false;
      lastColumn[common] = 0;
      lineBefore = true;
    }
    std::fill(pixelCount.begin(), pixelCount.end(), std::size_t{0});
    for (std::size_t r = 0; r < registerCount; ++r) {
      if (!inBand[r]) continue;
      if (lineBefore) out += '$';
      lineBefore = true;
      out += '#';
      AppendNumber(out, static_cast<long long>(r));
      std::uint8_t* columnBits = bits.data() + r * w;
      const std::size_t end = lastColumn[r] + 1;
      std::size_t x = 0;
      while (x < end) {
        std::size_t runEnd = x + 1;
        while (runEnd < end && columnBits[runEnd] == columnBits[x])
          ++runEnd;
        AppendRun(out, columnBits[x], static_cast<int>(runEnd - x));
        x = runEnd;
      }
      std::fill(columnBits, columnBits + end, std::uint8_t{0});
      inBand[r] = false;
      lastColumn[r] = 0;
    }
    // No graphics new line after the last band: it could scroll an image on the bottom row.
    if (bandTop + 6 < height) out += '-';
  }
  out += kStringEnd;
}

// Piece sizes along one axis: whole cells, at most `limit` pixels (0: no limit), at least a
// cell.
int PieceSize(int total, int cell, int limit) {
  if (limit <= 0 || limit >= total) return total;
  return std::max(limit / cell, 1) * cell;
}

}  // namespace

TerminalSize SixelRoom(TerminalSize terminal) {
  return {terminal.columns, std::max(terminal.rows - 1, 0)};
}

std::string EncodeSixel(const PixelFrame& frame, const pc::Palette& palette,
                        const PixelPlacement& placement, PixelRect changed,
                        const SixelLimits& limits) {
  const PixelRect screen = ScreenRectOf(placement, changed);
  return EncodeSixelRects(frame, palette, placement, std::span(&screen, 1), limits);
}

std::string EncodeSixelRects(const PixelFrame& frame, const pc::Palette& palette,
                             const PixelPlacement& placement, std::span<const PixelRect> screens,
                             const SixelLimits& limits, const PixelFrame* shown) {
  if (!placement.Usable()) return {};
  const int registerLimit = limits.colourRegisters > 0 ? limits.colourRegisters : kDefaultRegisters;
  std::string out;
  for (const PixelRect& screen : screens) {
    if (screen.Empty()) continue;
    if (out.empty()) {
      out.reserve(static_cast<std::size_t>(screen.width_px) *
                      static_cast<std::size_t>(screen.height_px) / 16 +
                  64);
      out += kSixelCursorBeside;
    }
    const int pieceWidth_px =
        PieceSize(screen.width_px, placement.cell.width_px, limits.maxWidth_px);
    const int pieceHeight_px =
        PieceSize(screen.height_px, placement.cell.height_px, limits.maxHeight_px);
    for (int y = 0; y < screen.height_px; y += pieceHeight_px) {
      for (int x = 0; x < screen.width_px; x += pieceWidth_px) {
        const PixelRect piece{screen.x_px + x, screen.y_px + y,
                              std::min(pieceWidth_px, screen.width_px - x),
                              std::min(pieceHeight_px, screen.height_px - y)};
        const std::vector<std::uint8_t> pixels = ScalePixels(frame, placement, piece);
        std::vector<std::uint8_t> paint;
        if (shown != nullptr) {
          // Only what differs from the frame on the screen.
          paint = ScalePixels(*shown, placement, piece);
          bool any = false;
          for (std::size_t i = 0; i < paint.size(); ++i) {
            paint[i] = paint[i] != pixels[i] ? 1 : 0;
            any = any || paint[i] != 0;
          }
          if (!any) continue;
        }
        const CellRect cells = CellsOf(placement, piece);
        AppendCursorTo(out, cells.column, cells.row);
        AppendImage(out, pixels, piece.width_px, piece.height_px, palette, registerLimit,
                    shown != nullptr ? &paint : nullptr);
      }
    }
  }
  if (!out.empty()) out += kSixelCursorBelow;
  return out;
}

}  // namespace host::terminal
