// Frontends show the virtual PC's screen and feed its keyboard. They read the machine's
// state but never own or change it; the host hands them keystrokes to store.
//
// Each kind of frontend has a folder of its own (terminal/, window/, web/) and is held here
// through a pointer to a type this header only declares, so the host's headers know none
// of the frontends' own. Every function below is one switch on the kind: a new kind adds a
// member to Frontend and a case to each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/options.h"
#include "platform/pc/machine.h"

namespace host {

namespace terminal {
struct TerminalFrontend;
}  // namespace terminal
namespace window {
struct WindowFrontend;
}  // namespace window
namespace web {
struct WebFrontend;
}  // namespace web

struct Frontend {
  DisplayKind kind = DisplayKind::None;
  // DisplayKind::Terminal; with DisplayKind::None, the terminal that is standard input, when
  // it is one, read for keys only.
  std::unique_ptr<terminal::TerminalFrontend> terminal;
  std::unique_ptr<window::WindowFrontend> window;  // DisplayKind::Window
  std::unique_ptr<web::WebFrontend> web;           // DisplayKind::Web

  Frontend();
  Frontend(Frontend&& other) noexcept;
  Frontend& operator=(Frontend&& other) noexcept;
  ~Frontend();
};

// False (with a reason in error) when the frontend cannot start; it is then of kind None.
// Kind None reads keys from standard input when that is a terminal and options.consoleKeys
// holds: raw mode for the run, nothing written to it.
bool StartFrontend(Frontend& frontend, DisplayKind kind, const Options& options,
                   std::string& error);

// When the host asks for a frame: at the frame time; before it, when the frontend may want
// one at once (its window changed size); or the last one, before the frontend stops.
enum class FrameCall { AtFrameTime, BeforeFrameTime, Last };
// Shows the machine's screen as it is now, or soon: a frontend may hold frames back, except
// the last, which is the state the user sees before the frontend stops. Whether the call
// was taken as a frame: never with no frontend, and before the frame time only when the
// frontend wanted one.
bool PresentFrame(Frontend& frontend, const pc::Machine& machine, FrameCall call);

// Whether the frontend has a keyboard the user can still type on.
bool HasKeyboard(const Frontend& frontend);
// Whether a frame is still going out to the display: it is looked after every
// kFrameGoingOutLook_ns until it is out.
bool FrameGoingOut(const Frontend& frontend);
inline constexpr std::int64_t kFrameGoingOutLook_ns = 1'000'000;
// Waits at most wait_ns for the user to type, watching the keyboard rather than sleeping
// blind: whether something came before the time was up (the next ReadKeystroke reads it).
// False at once for a frontend whose keyboard cannot be waited on (the window's, a closed
// one), or whose input waiting was told of already and not read since.
bool WaitForTyping(Frontend& frontend, std::int64_t wait_ns);
// One whole keystroke from the user if one is waiting, as a key word; never waits (a page
// paused at the machine's time waits for the page).
std::optional<std::uint16_t> ReadKeystroke(Frontend& frontend, const pc::Machine& machine);
// The signal number when the user asked the run to end through the frontend (the window's
// close button, as SIGTERM); each request is given once.
std::optional<int> TakeStopRequest(Frontend& frontend);
// Drops what the user has typed and the frontend has not read.
void DiscardTypedKeys(Frontend& frontend);
// The run was asked to end from outside (a signal): at the end the terminal's replies are
// waited for only where it has shown it answers.
void EndAskedFor(Frontend& frontend);

// What the frontend did, as trace fields (",\"frames\":N,..."); empty for none.
std::string FrontendCounts(const Frontend& frontend);
// Gives the user's display back. text: what the program wrote to its console that the
// user should still see afterwards (the error report).
void StopFrontend(Frontend& frontend, std::string_view text);
// Gives the terminal back for a stop (job control), as StopFrontend would, keeping what is
// needed to take it again.
void SuspendFrontend(Frontend& frontend);
// Takes the terminal again after a stop, or after the process went on from one, and draws
// the whole screen again. False while another process group has the terminal.
bool ResumeFrontend(Frontend& frontend);

}  // namespace host
