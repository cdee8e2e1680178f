// The web frontend's C++ side; the page's side is web/page.js, reached through the EM_JS
// functions here (Module.mazewalkPage).
#include "platform/host/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "platform/host/key_place.h"
#include "platform/host/wall_clock.h"
#include "platform/host/web/page_turns.h"
#include "platform/pc/palette.h"

namespace host::web {
namespace {

// Keys pressed and not yet read beyond this many are dropped, as a full keyboard buffer would.
constexpr std::size_t kMostWaitingKeys = 64;
// From this second of emulated time on, nanoseconds no longer fit in 64 bits.
constexpr double kNeverPause_s = 9.2e9;

struct ChangedBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// clang-format off
// The part of the picture that changed, a rectangle of w x h pixels at (x, y), in RGBA;
// the picture is width x height.
EM_JS(void, PageDraw, (const std::uint8_t* rgba, int x, int y, int w, int h, int width,
                       int height), {
  Module.mazewalkPage.draw(HEAPU8.subarray(rgba, rgba + w * h * 4), x, y, w, h, width, height);
});
// The next key pressed on the page: its KeyboardEvent.code into code, and its modifiers
// and locks as bits (1 Shift, 2 Ctrl, 4 Alt, 8 Caps Lock, 16 Num Lock); -1 for none.
EM_JS(int, PageNextKey, (char* code, int size), {
  const key = Module.mazewalkPage.takeKey();
  if (!key) return -1;
  stringToUTF8(key.code, code, size);
  return (key.shift ? 1 : 0) | (key.ctrl ? 2 : 0) | (key.alt ? 4 : 0) |
         (key.capsLock ? 8 : 0) | (key.numLock ? 16 : 0);
});
EM_JS(void, PageDropKeys, (), { Module.mazewalkPage.dropKeys(); });
// The page's ?pause=S in seconds, or -1.
EM_JS(double, PagePauseSecond, (), {
  const seconds = Module.mazewalkPage.pauseAt;
  return typeof seconds === 'number' && seconds >= 0 ? seconds : -1;
});
EM_JS(void, PagePause, (double seconds), { Module.mazewalkPage.pause(seconds); });
EM_JS(void, PageEnded, (const char* text), { Module.mazewalkPage.ended(UTF8ToString(text)); });
// clang-format on

struct CodePlace {
  std::string_view code;
  KeyPlace place;
};

// The keys that are not a letter, a digit of the main block or a function key, by the
// names KeyboardEvent.code gives their places on a US keyboard.
constexpr std::array kCodePlaces = {
    CodePlace{"Enter", PlaceNamed("enter")},
    CodePlace{"Escape", PlaceNamed("esc")},
    CodePlace{"Backspace", PlaceNamed("backspace")},
    CodePlace{"Tab", PlaceNamed("tab")},
    CodePlace{"Space", PlaceNamed("space")},
    CodePlace{"Minus", PlaceNamed("-")},
    CodePlace{"Equal", PlaceNamed("=")},
    CodePlace{"BracketLeft", PlaceNamed("[")},
    CodePlace{"BracketRight", PlaceNamed("]")},
    CodePlace{"Backslash", PlaceNamed("\\")},
    CodePlace{"Semicolon", PlaceNamed(";")},
    CodePlace{"Quote", PlaceNamed("'")},
    CodePlace{"Backquote", PlaceNamed("`")},
    CodePlace{"Comma", PlaceNamed(",")},
    CodePlace{"Period", PlaceNamed(".")},
    CodePlace{"Slash", PlaceNamed("/")},
    CodePlace{"PrintScreen", PlaceNamed("prtsc")},
    CodePlace{"Insert", PlaceNamed("ins")},
    CodePlace{"Delete", PlaceNamed("del")},
    CodePlace{"Home", PlaceNamed("home")},
    CodePlace{"End", PlaceNamed("end")},
    CodePlace{"PageUp", PlaceNamed("pgup")},
    CodePlace{"PageDown", PlaceNamed("pgdn")},
    CodePlace{"ArrowUp", PlaceNamed("up")},
    CodePlace{"ArrowDown", PlaceNamed("down")},
    CodePlace{"ArrowLeft", PlaceNamed("left")},
    CodePlace{"ArrowRight", PlaceNamed("right")},
    CodePlace{"NumpadDivide", PlaceNamed("kp-slash")},
    CodePlace{"NumpadMultiply", PlaceNamed("kp-star")},
    CodePlace{"NumpadSubtract", PlaceNamed("kp-minus")},
    CodePlace{"NumpadAdd", PlaceNamed("kp-plus")},
    CodePlace{"NumpadEnter", PlaceNamed("kp-enter")},
    CodePlace{"Numpad0", PlaceNamed("kp-ins", "kp-0")},
    CodePlace{"Numpad1", PlaceNamed("kp-end", "kp-1")},
    CodePlace{"Numpad2", PlaceNamed("kp-down", "kp-2")},
    CodePlace{"Numpad3", PlaceNamed("kp-pgdn", "kp-3")},
    CodePlace{"Numpad4", PlaceNamed("kp-left", "kp-4")},
    CodePlace{"Numpad5", PlaceNamed("kp-center", "kp-5")},
    CodePlace{"Numpad6", PlaceNamed("kp-right", "kp-6")},
    CodePlace{"Numpad7", PlaceNamed("kp-home", "kp-7")},
    CodePlace{"Numpad8", PlaceNamed("kp-up", "kp-8")},
    CodePlace{"Numpad9", PlaceNamed("kp-pgup", "kp-9")},
    CodePlace{"NumpadDecimal", PlaceNamed("kp-del", "kp-dot")},
    CodePlace{"Pause", kPausePlace},
};

// "KeyA", "Digit1", "F1": the index after the prefix, when code is one of the series.
std::optional<int> InSeries(std::string_view code, std::string_view prefix, int count,
                            bool letters) {
  // count limits the numbered series alone; with letters the rest must be one of A to Z. KeyC
  // gives 2, Digit0 gives 0, and F13 is over the count of 12 and gives nothing.
  if (!code.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = code.substr(prefix.size());
  if (letters) {
    if (rest.size() != 1 || rest[0] < 'A' || rest[0] > 'Z') return std::nullopt;
    return rest[0] - 'A';
  }
  if (rest.empty() || rest.size() > 2) return std::nullopt;
  int number = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  // A leading zero is refused in two digits, so F01 is no key, while a lone 0 passes because
  // Digit0 needs it.
  if (number > count || (rest.size() == 2 && rest[0] == '0')) return std::nullopt;
  return number;
}

KeyPlace PlaceOf(std::string_view code) {
  if (const auto letter = InSeries(code, "Key", 26, true)) return LetterPlace(*letter);
  if (const auto digit = InSeries(code, "Digit", 9, false)) {
    return DigitPlace(*digit == 0 ? 9 : *digit - 1);
  }
  if (const auto function = InSeries(code, "F", 12, false); function && *function >= 1) {
    return FunctionKeyPlace(*function - 1);
  }
  for (const CodePlace& place : kCodePlaces) {
    if (place.code == code) return place.place;
  }
  return {};
}

// The keys the page has had since the last look: only in a turn can any have come.
void TakePageKeys(WebFrontend& frontend) {
  if (frontend.keysLookedAt == TurnsTaken()) return;
  frontend.keysLookedAt = TurnsTaken();
  char code[32];
  for (;;) {
    const int bits = PageNextKey(code, sizeof code);
    if (bits < 0) return;
    const HeldKeys held{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0,
                        (bits & 16) != 0};
    const auto word = KeyWordAt(PlaceOf(code), held);
    if (word && frontend.keys.size() < kMostWaitingKeys) frontend.keys.push_back(*word);
  }
}

const screen::CharacterGenerator& GeneratorFor(WebFrontend& frontend, int cellHeight) {
  auto found = frontend.generators.find(cellHeight);
  if (found == frontend.generators.end()) {
    found =
        frontend.generators.emplace(cellHeight, screen::LoadCharacterGenerator(cellHeight)).first;
  }
  return found->second;
}

bool ScreenChanged(const WebFrontend& frontend, const pc::Machine& machine, std::int64_t now_ns) {
  if (!frontend.shownValid || machine.display.changes != frontend.shownChanges) return true;
  return frontend.shownText && screen::BlinkAt(now_ns - frontend.start_ns) != frontend.shownPhase;
}

// Where row y of a picture width pixels wide starts.
std::size_t RowStart(int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
}

// The box around the pixels where the image differs from the one shown; all of it when
// nothing was shown or the size changed, and empty (width 0) when nothing changed.
ChangedBox BoxOfChanges(const screen::ScreenImage& image, const WebFrontend& frontend) {
  const int width = image.width_px;
  const int height = image.height_px;
  const std::vector<std::uint8_t>& shown = frontend.shownPixels;
  if (!frontend.shownValid || frontend.shownWidth_px != width ||
      shown.size() != image.pixels.size()) {
    return {0, 0, width, height};
  }
  int top = height;
  int bottom = -1;
  int left = width;
  int right = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* now = image.pixels.data() + RowStart(y, width);
    const std::uint8_t* before = shown.data() + RowStart(y, width);
    if (std::equal(now, now + width, before)) continue;
    top = std::min(top, y);
    bottom = y;
    int first = 0;
    while (now[first] == before[first])
      ++first;
    int last = width - 1;
    while (now[last] == before[last])
      --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

void DrawFrame(WebFrontend& frontend, const pc::Machine& machine, std::int64_t now_ns) {
  const screen::BlinkPhase phase = screen::BlinkAt(now_ns - frontend.start_ns);
  const pc::VideoMode& mode = machine.display.mode;
  const int cellHeight = mode.graphics ? 8 : screen::TextCellHeight(frontend.options.adapter, mode);
  screen::ScreenImage& image = frontend.image;
  screen::DrawScreenImage(image, machine, GeneratorFor(frontend, cellHeight), phase);
  const ChangedBox box = BoxOfChanges(image, frontend);
  if (box.width > 0) {
    frontend.rgba.resize(RowStart(box.height, box.width) * 4);
    std::uint8_t* out = frontend.rgba.data();
    for (int y = box.y; y < box.y + box.height; ++y) {
      const std::uint8_t* row = image.pixels.data() + RowStart(y, image.width_px);
      for (int x = box.x; x < box.x + box.width; ++x) {
        const pc::Rgb& rgb = pc::kDefaultPalette[row[x] & 15];
        *out++ = rgb.red;
        *out++ = rgb.green;
        *out++ = rgb.blue;
        *out++ = 0xFF;
      }
    }
    PageDraw(frontend.rgba.data(), box.x, box.y, box.width, box.height, image.width_px,
             image.height_px);
    frontend.shownPixels = image.pixels;
    frontend.shownWidth_px = image.width_px;
  }
  frontend.shownValid = true;
  frontend.shownText = !mode.graphics;
  frontend.shownChanges = machine.display.changes;
  frontend.shownPhase = phase;
  ++frontend.counts.frames;
  CountFrame(frontend.budget, now_ns);
}

}  // namespace

bool PagesBuiltIn() {
  return true;
}

bool StartWebFrontend(WebFrontend& frontend, const WebOptions& options, std::string&) {
  frontend = WebFrontend{};
  frontend.options = options;
  frontend.start_ns = WallNow_ns();
  if (const double seconds = PagePauseSecond(); seconds >= 0) {
    // A second beyond 64-bit nanoseconds (about 292 years) is a pause that never comes.
    if (seconds < kNeverPause_s) frontend.pauseAt_ns = std::llround(seconds * 1e9);
  }
  return true;
}

bool FrameWanted(const WebFrontend& frontend) {
  const std::int64_t now = WallNow_ns();
  return FrameAllowed(frontend.budget, now) && frontend.shownValid && frontend.shownText &&
         screen::BlinkAt(now - frontend.start_ns) != frontend.shownPhase;
}

void PresentScreen(WebFrontend& frontend, const pc::Machine& machine) {
  const std::int64_t now = WallNow_ns();
  if (ScreenChanged(frontend, machine, now)) {
    if (FrameAllowed(frontend.budget, now)) {
      DrawFrame(frontend, machine, now);
    } else {
      // The shown record stays as it was, so the next call sees the same difference and tries
      // again.
      ++frontend.counts.rateSkips;
    }
  }
  // Also when nothing was drawn, or a run with a still screen would keep the page from its turn.
  TurnIfDue();
}

// Leaves the rate budget unasked, so the final state is drawn even right after a skipped frame. It
// takes no turn itself.
void PresentLastScreen(WebFrontend& frontend, const pc::Machine& machine) {
  const std::int64_t now = WallNow_ns();
  if (ScreenChanged(frontend, machine, now)) DrawFrame(frontend, machine, now);
}

bool KeyboardOpen(const WebFrontend&) {
  return true;
}

std::optional<std::uint16_t> ReadKeystroke(WebFrontend& frontend, const pc::Machine& machine) {
  if (frontend.pauseAt_ns && machine.timer.now_ns >= *frontend.pauseAt_ns) {
    // The screen as the key poll finds it, until the page resumes the run.
    frontend.pauseAt_ns.reset();
    // The pause is cleared first, so it happens once. Then the order matters: the picture is
    // drawn, the page told to pause, and Turn comes back when it is resumed.
    PresentLastScreen(frontend, machine);
    ++frontend.counts.pauses;
    PagePause(static_cast<double>(machine.timer.now_ns) / 1e9);
    Turn();
  }
  TakePageKeys(frontend);
  if (frontend.keys.empty()) return std::nullopt;
  ++frontend.counts.keystrokes;
  const std::uint16_t word = frontend.keys.front();
  frontend.keys.pop_front();
  return word;
}

void DiscardTypedKeys(WebFrontend& frontend) {
  // Two queues: words already translated and keys the page still holds. Clearing one alone would
  // let earlier typing through.
  frontend.keys.clear();
  PageDropKeys();
}

void StopWebFrontend(WebFrontend&, std::string_view text) {
  // The copy adds the terminator that a string_view need not have, and it lives until PageEnded
  // has returned.
  PageEnded(std::string(text).c_str());
}

}  // namespace host::web
