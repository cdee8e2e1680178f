#include "platform/host/terminal/frame_maker.h"

#include <algorithm>
#include <cstdlib>

#include "platform/host/terminal/pixels/iterm_encoder.h"
#include "platform/host/terminal/pixels/pixel_protocols.h"
#include "platform/host/terminal/talk/escapes.h"

namespace host::terminal {
namespace {

// The placement of the graphics mode's frame in real pixels, or nothing when it is drawn
// in cells: a text mode, a cell terminal, or a cell size not known.
std::optional<PixelPlacement> PixelPlacementFor(const FrameMaker& maker, const pc::Machine& machine,
                                                TerminalSize size, CellSize cell) {
  const pc::VideoMode& mode = machine.display.mode;
  if (maker.protocol == PixelProtocol::Cells || maker.protocol == PixelProtocol::Auto ||
      !mode.graphics) {
    return std::nullopt;
  }
  // xterm scrolls for a sixel band that begins on the bottom row.
  const TerminalSize room = maker.protocol == PixelProtocol::Sixel ? SixelRoom(size) : size;
  const PixelPlacement placement = PlacePixels(room, cell, mode.width, mode.height);
  if (!placement.Usable()) return std::nullopt;
  return placement;
}

// The bytes that bring the frame in real pixels up to date: only what changed when the
// terminal shows the frame before under the same placement, else everything on a cleared
// screen. Sets maker.pixelsMade; empty when nothing changed.
std::string PixelFrameBytes(FrameMaker& maker, const pc::Machine& machine,
                            const PixelPlacement& placement, FrameShows& shows) {
  const pc::Display& display = machine.display;
  const pc::VideoMode& mode = display.mode;
  const PixelFrame frame{mode.width, mode.height, display.pixels};
  const PlacedPixelFrame& drawn = maker.pixelsDrawn;
  shows.incremental = maker.screenKnown && maker.pixelsShown && drawn.placement == placement &&
                      drawn.pixels.size() == display.pixels.size();
  // Over the frame before: the changes in several small images where one around them all
  // would carry mostly pixels that did not change.
  const PixelProtocolRow* protocol = PixelProtocolOf(maker.protocol);
  const ImageCost cost = protocol != nullptr ? protocol->cost : kItermImageCost;
  std::uint64_t changedPixels = 0;
  const std::vector<PixelRect> rects =
      shows.incremental
          ? ChangedScreenRects(drawn.pixels, display.pixels, placement, cost, &changedPixels)
          : std::vector<PixelRect>{ScreenRectOf(placement, WholeFrame(placement))};
  maker.pixelsMade.placement = placement;
  maker.pixelsMade.pixels = display.pixels;
  if (rects.empty()) return {};
  std::string body(kBeginSynchronized);
  if (!shows.incremental) {
    body += DeleteKitty(maker.kitty);
    body += kResetAndClear;
  }
  const pc::Palette& palette = maker.style.palette;
  // What the terminal shows, under the changes: the encoders that can leave it there send
  // only the pixels that differ from it, unless the terminal paints those in a colour of its
  // own. Then each rectangle is sent whole.
  const PixelFrame shown{mode.width, mode.height, drawn.pixels};
  const bool transparent =
      shows.incremental && !maker.opaqueFrames && protocol != nullptr && protocol->canBeTransparent;
  const PixelFrame* before = transparent ? &shown : nullptr;
  switch (maker.protocol) {
    case PixelProtocol::Kitty:
      body += EncodeKittyRects(frame, palette, placement, rects, maker.kitty, before);
      break;
    case PixelProtocol::Sixel:
      body += EncodeSixelRects(frame, palette, placement, rects, maker.sixel, before);
      break;
    case PixelProtocol::Iterm:
      body += EncodeItermRects(frame, palette, placement, rects);
      break;
    case PixelProtocol::Auto:
    case PixelProtocol::Cells:
      break;
  }
  if (body.size() == kBeginSynchronized.size()) return {};
  body += kEndSynchronized;
  if (shows.incremental) {
    shows.changedPixels = changedPixels;
    shows.pixelBytes = body.size();
  }
  return body;
}

// The bytes of a frame in cells; sets shows.incremental and shows.notice.
std::string CellFrameBytes(FrameMaker& maker, const pc::Machine& machine, TerminalSize size,
                           CellSize cell, FrameShows& shows) {
  CellPictureSettings settings = maker.cellSettings;
  settings.colours = {maker.style.palette};
  settings.cell = cell;
  const CellFrame& picture = UpdateCellFrame(maker.cellCache, machine, size, settings);
  shows.notice = picture.layout.style == LayoutStyle::kTooSmall;
  shows.incremental = maker.screenKnown && !maker.noticeShown && !maker.pixelsShown &&
                      maker.layout == picture.layout;
  std::string bytes;
  if (shows.notice) {
    if (!maker.screenKnown || !maker.noticeShown || maker.pixelsShown) bytes = EncodeNotice(size);
  } else {
    bytes = shows.incremental
                ? EncodeChangedCellRows(maker.shown, picture.cells, maker.cellCache.changedRows,
                                        picture.layout.originColumn, picture.layout.originRow,
                                        maker.style)
                : EncodeCellFrame(nullptr, picture.cells, picture.layout.originColumn,
                                  picture.layout.originRow, maker.style);
  }
  // Kitty images stay over the cells until deleted.
  if (!shows.incremental && !bytes.empty()) bytes.insert(0, DeleteKitty(maker.kitty));
  return bytes;
}

// Takes `cells` as what the terminal shows now: only the changed rows when the rest is
// known to be the same already.
void KeepShown(FrameMaker& maker, const CellGrid& cells, bool onlyChangedRows) {
  std::vector<std::uint8_t>& changed = maker.cellCache.changedRows;
  if (!onlyChangedRows || maker.shown.cells.size() != cells.cells.size()) {
    maker.shown = cells;
  } else {
    for (int row = 0; row < cells.rows; ++row) {
      if (static_cast<std::size_t>(row) < changed.size() &&
          changed[static_cast<std::size_t>(row)] == 0) {
        continue;
      }
      const auto begin = static_cast<std::ptrdiff_t>(CellIndex(cells, 0, row));
      std::copy(cells.cells.begin() + begin, cells.cells.begin() + begin + cells.columns,
                maker.shown.cells.begin() + begin);
    }
  }
  std::fill(changed.begin(), changed.end(), std::uint8_t{0});
}

}  // namespace

void StartFrameMaker(FrameMaker& maker, PixelProtocol protocol, CellStyle cells,
                     const TerminalAnswers& answers, const TerminalQuirks& quirks,
                     FontGlyphs glyphs) {
  maker.protocol = protocol;
  maker.opaqueFrames = quirks.opaqueFrames;
  // kitty itself edits its images in place; others with its protocol get tiles.
  if (protocol == PixelProtocol::Kitty) {
    maker.kitty.update =
        answers.version.starts_with("kitty(") ? KittyUpdate::FrameEdit : KittyUpdate::Tiles;
  }
  const bool trueColour =
      ColourModeFromColorterm(std::getenv("COLORTERM")) == ColourMode::TrueColour ||
      answers.trueColour;
  maker.style.colourMode = trueColour ? ColourMode::TrueColour : ColourMode::Ansi16;
  maker.cellSettings.cells = cells;
  maker.cellSettings.glyphs = glyphs;
  maker.style.asciiOnly = quirks.noUtf8;
  maker.cellSettings.asciiOnly = quirks.noUtf8;
}

std::string_view PictureErase(const FrameMaker& maker) {
  switch (maker.protocol) {
    case PixelProtocol::Kitty:  // the images, all on this screen (the alternate one), and data
      return kKittyErase;
    case PixelProtocol::Sixel:  // the cells that hold the images
    case PixelProtocol::Iterm:
      return kClearScreen;
    case PixelProtocol::Auto:
    case PixelProtocol::Cells:
      break;
  }
  return {};
}

bool Unchanged(const FrameMaker& maker, const pc::Machine& machine, CellSize cell) {
  return maker.screenKnown && machine.display.changes == maker.shownChanges &&
         (!maker.pixelsShown || maker.pixelsDrawn.placement.cell == cell);
}

MadeFrame MakeFrame(FrameMaker& maker, const pc::Machine& machine, TerminalSize size,
                    CellSize cell) {
  MadeFrame made;
  made.shows.changes = machine.display.changes;
  if (const auto placement = PixelPlacementFor(maker, machine, size, cell)) {
    made.shows.realPixels = true;
    made.bytes = PixelFrameBytes(maker, machine, *placement, made.shows);
  } else {
    made.bytes = CellFrameBytes(maker, machine, size, cell, made.shows);
  }
  return made;
}

void FrameShown(FrameMaker& maker, const FrameShows& shows) {
  maker.screenKnown = true;
  maker.shownChanges = shows.changes;
  maker.pixelsShown = shows.realPixels;
  if (shows.realPixels) {
    maker.noticeShown = false;
    std::swap(maker.pixelsDrawn, maker.pixelsMade);
    return;
  }
  const CellFrame& picture = maker.cellCache.frame;
  maker.noticeShown = shows.notice;
  maker.layout = picture.layout;
  KeepShown(maker, picture.cells, shows.incremental);
}

}  // namespace host::terminal
