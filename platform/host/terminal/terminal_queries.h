// What the terminal can do, asked at start-up: the queries it is sent, its replies taken
// out of what comes from it (keys typed meanwhile kept, in order), and the way of drawing
// graphics modes chosen from them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/host/options.h"
#include "platform/host/terminal/pixel_layout.h"

namespace host::terminal {

// The queries wait this long at most for their replies, all together.
inline constexpr int kQueryWait_ms = 150;

struct TerminalAnswers {
  bool answered = false;       // the primary device attributes came: every reply before them is in
  bool sixel = false;          // attribute 4 among them
  bool kittyGraphics = false;  // the graphics query came back OK
  std::string version;         // XTVERSION's text, such as "XTerm(379)" or "kitty(0.26.5)"
  int sixelColours = 0;        // XTSMGRAPHICS: colour registers; 0 unknown
  int sixelWidth_px = 0;       // XTSMGRAPHICS: the largest sixel image; 0 unknown
  int sixelHeight_px = 0;
  int cellWidth_px = 0;  // CSI 16 t: one character cell; 0 unknown
  int cellHeight_px = 0;
  int textWidth_px = 0;  // CSI 14 t: the whole text area; 0 unknown
  int textHeight_px = 0;
  bool trueColour = false;  // a 24-bit colour was kept (DECRQSS), or XTGETTCAP has RGB or Tc
  std::uint64_t statusReplies = 0;  // replies to the status request (CSI 5 n) so far
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

// Everything sent at start-up, ending with the primary device attributes, which every
// terminal answers: once their reply is in, so is every other. A 24-bit background is set
// for the DECRQSS and the colours reset afterwards.
std::string_view QueryBytes();
// Only the cell size in pixels (CSI 16 t), asked again after a resize.
std::string_view CellSizeQuery();
// The device status request (CSI 5 n), which every terminal answers (CSI 0 n) once it has
// read everything before it: sent after each frame, it tells when the frame is in.
std::string_view StatusRequest();

// Splits what the terminal sends into replies and the bytes of typed keys. Fed a byte at a
// time; a reply's beginning is held until its end shows whether it is a reply or a key.
struct InputSplitter {
  std::string held;       // a sequence begun and not ended
  bool inString = false;  // inside a DCS or APC: held until its string terminator
};

// Takes one byte from the terminal: a reply's last byte goes into `answers`, key bytes go to
// the end of `keys` (in the order typed).
void SplitInput(InputSplitter& splitter, std::uint8_t byte, TerminalAnswers& answers,
                std::deque<std::uint8_t>& keys);
// Nothing more is waiting to be read: an ESC, ESC [, ESC O, ESC P or ESC _ with nothing
// behind it is a key (Esc, Alt-[ ...), not a reply's beginning. A longer beginning is held.
void InputPaused(InputSplitter& splitter, std::deque<std::uint8_t>& keys);
// The replies are given up on: what is held goes to the keys unless it is a reply's
// beginning (a control string or a CSI with a private marker), which is dropped.
void InputTimedOut(InputSplitter& splitter, std::deque<std::uint8_t>& keys);

// What the environment says of the terminal: TERM, TERM_PROGRAM, and whether TMUX is set.
struct TerminalEnvironment {
  std::string term;
  std::string termProgram;
  bool tmux = false;
};
TerminalEnvironment EnvironmentOfProcess();

// The way graphics modes are drawn: the one asked for, or under Auto the best the terminal
// answered for (kitty graphics, then sixel, then iTerm2 images where XTVERSION or
// TERM_PROGRAM names a terminal that has them), and cells where it answered for none or
// runs under tmux or screen. Never Auto.
PixelProtocol ChoosePixelProtocol(PixelProtocol requested, const TerminalAnswers& answers,
                                  const TerminalEnvironment& environment);

// One character cell in pixels, from the kernel's window size (ws_xpixel, ws_ypixel) when it
// has one, else the terminal's reply to CSI 16 t, else its text area (CSI 14 t) divided by
// the size in cells. {0, 0} when none says.
CellSize CellSizeOf(int columns, int rows, int windowWidth_px, int windowHeight_px,
                    const TerminalAnswers& answers);

}  // namespace host::terminal
