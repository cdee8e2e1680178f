// The virtual PC in a web page: its screen on the page's canvas (web/page.js) at the
// picture's own size, which the page scales to 4:3 dot by dot to the nearest; its keyboard
// from the page's key presses by their place (KeyboardEvent.code), through the same key
// places as the window's. The page paces the run (page_turns.h) and can pause it, at the
// first key poll at or after an emulated second it names (?pause=S), or at any time.
// Built only with emscripten; the page's side is EM_JS code in web_frontend.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/frame_budget.h"
#include "platform/host/screen/character_generator.h"
#include "platform/host/screen/screen_image.h"
#include "platform/pc/machine.h"

namespace host::web {

struct WebOptions {
  pc::Adapter adapter = pc::Adapter::Vga;  // the text modes' cell height follows it
};

// What the frontend did, for the trace.
struct WebCounts {
  std::uint64_t frames = 0;
  std::uint64_t rateSkips = 0;  // changes held back: 60 frames a second already
  std::uint64_t keystrokes = 0;
  std::uint64_t pauses = 0;
};

struct WebFrontend {
  WebOptions options{};
  std::int64_t start_ns = 0;
  FrameBudget budget{};
  std::map<int, screen::CharacterGenerator> generators;  // by cell height, made when needed
  screen::ScreenImage image{};
  std::vector<std::uint8_t> shownPixels;  // the image as the page shows it
  int shownWidth_px = 0;
  std::vector<std::uint8_t> rgba;  // what changed, in the page's colours
  bool shownValid = false;
  bool shownText = false;
  std::uint64_t shownChanges = 0;
  screen::BlinkPhase shownPhase{};
  std::optional<std::int64_t> pauseAt_ns;  // the page's ?pause=S, until taken
  std::deque<std::uint16_t> keys;
  std::uint64_t keysLookedAt = 0;  // the page's turn when its keys were last taken
  WebCounts counts{};
};

// Whether this build runs in a page.
bool PagesBuiltIn();

bool StartWebFrontend(WebFrontend& frontend, const WebOptions& options, std::string& error);
// Whether a frame should be presented now: a text screen's blink is due.
bool FrameWanted(const WebFrontend& frontend);
// Draws the part of the machine's screen that changed, if any, unless the frame budget
// (24 a second) is spent; the page gets its turn when it is due.
void PresentScreen(WebFrontend& frontend, const pc::Machine& machine);
// Draws the screen as it is now, whatever the frame rate.
void PresentLastScreen(WebFrontend& frontend, const pc::Machine& machine);
bool KeyboardOpen(const WebFrontend& frontend);
// One key pressed on the page, as a key word, if one is waiting; never waits. At the
// page's pause second the run pauses here first, the screen drawn as it is.
std::optional<std::uint16_t> ReadKeystroke(WebFrontend& frontend, const pc::Machine& machine);
void DiscardTypedKeys(WebFrontend& frontend);
// Tells the page the run has ended; `text` is what the user should still read.
void StopWebFrontend(WebFrontend& frontend, std::string_view text);

}  // namespace host::web
