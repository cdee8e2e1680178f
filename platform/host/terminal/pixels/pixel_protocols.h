// A row per pixel protocol with its facts, beside the protocols' encoders: sixel
// (sixel_encoder.h), the kitty graphics protocol (kitty_encoder.h) and iTerm2 images
// (iterm_encoder.h). frame_maker.cpp reads the table.
#pragma once

#include <string_view>

#include "platform/host/options.h"
#include "platform/host/terminal/pixels/iterm_encoder.h"
#include "platform/host/terminal/pixels/kitty_encoder.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/host/terminal/pixels/sixel_encoder.h"
#include "platform/host/terminal/talk/escapes.h"
#include "platform/host/terminal/talk/terminal_facts.h"

namespace host::terminal {

// A pixel protocol's facts: its name (as --pixels and the trace say it), the query that
// finds it (in the second round: an APC, or the primary attributes' 4 for sixel), the reply
// that says yes, whether its frames can leave pixels as they are (transparent, or edited in
// place), and what an image costs against its pixels (ChangedScreenRects). The frame
// builder is the protocol's encoder, EncodeKittyRects, EncodeSixelRects or
// EncodeItermRects, which frame_maker.cpp's switch on the protocol calls.
struct PixelProtocolRow {
  PixelProtocol protocol;
  std::string_view name;
  std::string_view query;
  ReplyKind reply;
  bool canBeTransparent;
  ImageCost cost;
};

// clang-format off
inline constexpr PixelProtocolRow kPixelProtocolFacts[] = {
    {PixelProtocol::Kitty, "kitty", kKittyQuery, ReplyKind::Kitty, true, kKittyImageCost},
    {PixelProtocol::Sixel, "sixel", kPrimaryAttributesQuery, ReplyKind::Attributes, true, kSixelImageCost},
    // No query of its own: the terminal's name (XTVERSION or TERM_PROGRAM) tells.
    {PixelProtocol::Iterm, "iterm", kVersionQuery, ReplyKind::Version, false, kItermImageCost},
};
// clang-format on

// The protocol's row; nullptr for Auto and Cells.
inline const PixelProtocolRow* PixelProtocolOf(PixelProtocol protocol) {
  for (const PixelProtocolRow& row : kPixelProtocolFacts) {
    if (row.protocol == protocol) return &row;
  }
  return nullptr;
}

}  // namespace host::terminal
