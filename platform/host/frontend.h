// Frontends show the virtual PC's screen and feed its keyboard. They read the machine's
// state but never own or change it; the host hands them keystrokes to store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/options.h"
#include "platform/host/terminal/terminal_frontend.h"
#include "platform/pc/machine.h"

namespace host {

struct Frontend {
  DisplayKind kind = DisplayKind::None;
  terminal::TerminalFrontend terminal{};  // DisplayKind::Terminal
};

// False (with a reason in error) when the frontend cannot start.
// The options say how (--cells).
bool StartFrontend(Frontend& frontend, DisplayKind kind, const Options& options,
                   std::string& error);
// Shows the machine's screen as it is now (or soon: a frontend may hold frames back).
void PresentFrame(Frontend& frontend, const pc::Machine& machine);
// Whether the frontend wants PresentFrame called now rather than at the next frame time.
bool FrameWanted(const Frontend& frontend);
// Shows the machine's screen as it is now, whatever holds frames back: the last state the
// user sees before the frontend stops.
void PresentLastFrame(Frontend& frontend, const pc::Machine& machine);
// Whether the frontend has a keyboard the user can type on.
bool HasKeyboard(const Frontend& frontend);
// One whole keystroke from the user if one is waiting, as a key word; never waits.
std::optional<std::uint16_t> ReadKeystroke(Frontend& frontend);
// Drops what the user has typed and the frontend has not read.
void DiscardTypedKeys(Frontend& frontend);
// What the frontend did, as trace fields (",\"frames\":N,..."); empty for none.
std::string FrontendCounts(const Frontend& frontend);
// Gives the user's display back. text: what the program wrote to its console that the
// user should still see afterwards (the error report).
void StopFrontend(Frontend& frontend, std::string_view text);

}  // namespace host
