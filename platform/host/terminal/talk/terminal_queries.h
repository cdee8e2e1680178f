// What the terminal can do, asked at start-up: the queries it is sent, its replies taken
// out of what comes from it (keys typed meanwhile kept, in order), and the way of drawing
// graphics modes chosen from them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/host/options.h"
#include "platform/host/terminal/pixels/pixel_layout.h"
#include "platform/host/terminal/talk/terminal_facts.h"

namespace host::terminal {

// Each round of queries waits this long at most for its replies, all together: until the
// reply to the last, the status request, which every terminal sends, multiplexers and
// emacs' term included. Generous for a terminal at the end of a slow network link; a terminal that
// answers at once costs its round trip only.
inline constexpr int kQueryWait_ms = 1000;

// "kitty", "version", ...: the trace's names.
const char* ReplyName(ReplyKind kind);

struct TerminalAnswers {
  bool answered = false;       // a status reply came: every reply to the queries before it is in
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
  bool trueColour = false;   // a 24-bit colour was kept (DECRQSS), or XTGETTCAP has RGB or Tc
  std::string secondary{};   // the secondary device attributes' numbers, such as "84;0;0"
  int alternateScreen = -1;  // DECRQM's answer for mode 1049 (0 unknown ... 4); -1 none
  // A cursor report (CSI r ; c R) came where a status reply (CSI 0 n) was due.
  bool statusByCursorReport = false;
  // The columns the UTF-8 probe's one character took (its cursor report on row 2); 0 none.
  int utf8Columns = 0;
  std::uint64_t statusReplies = 0;  // replies to the status request (CSI 5 n) so far
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

// The start-up queries, in two rounds (escapes.h), each ending with the status request,
// which every terminal answers once it has read what came before it. The first is control
// sequences only; the second, with the APC and DCS strings, goes only to a terminal that is
// no multiplexer (SecondRound): tmux and GNU screen take such a string as a title (or pass
// it on), and draw no images anyway. A 24-bit background is set for the DECRQSS and the
// colours reset afterwards.
// The first round carries the UTF-8 probe (kUtf8Probe) unless `utf8Probe` is No: where the
// locale already says there is no UTF-8.
enum class Utf8Probe { No, Yes };
std::string FirstQueries(Utf8Probe utf8Probe = Utf8Probe::Yes);
std::string_view SecondQueries();
// Only the cell size in pixels (CSI 16 t), asked again after a resize.
std::string_view CellSizeQuery();
// The device status request (CSI 5 n), which every terminal answers (CSI 0 n) once it has
// read everything before it: sent after each frame, it tells when the frame is in. With
// `homeFirst`, the cursor is put home before it, for a terminal that answers it with a
// cursor report (CSI 1 ; 1 R then, which no key sends).
std::string_view StatusRequest(bool homeFirst = false);

// Splits what the terminal sends into replies and the bytes of typed keys. Fed a byte at a
// time; a sequence's beginning is held until its end shows whether it is a reply or a key.
// A control string (DCS, APC) is always a reply; a control sequence is one when it has a
// private marker or ends in 't', 'n' or '$y', which no key sends, or is a cursor report
// (CSI r ; c R) that is not a modified F3's (CSI 1 ; 2..16 R), and is a keystroke otherwise.
// A cursor report on row 2 is the UTF-8 probe's; any other counts as a status reply: it is
// sent only where one was asked for. Every
// reply is known by its form alone, whenever it comes.
// When to give up on what is held is the caller's (terminal_input.h), by the time.
// A control sequence given up on before its end (InputTimedOut) is kept as `cut`: its rest
// may still come, over a slow link, after the choice it was asked for is made. Bytes that
// could be that rest are held behind it until they end in a final byte: the whole is taken
// when it is a reply, else they were keys after all (as they are when anything else breaks
// them off, or nothing follows them for the escape timeout).
struct InputSplitter {
  std::string held;                   // a sequence begun and not ended
  bool inString = false;              // inside a DCS or APC: held until its string terminator
  ReplyKind taken = ReplyKind::None;  // the kind of the last reply taken
  std::string cut;                    // a control sequence's beginning given up on
  std::size_t restFrom = 0;  // held from here on may be cut's rest, or keys (0: no rest held)
};

// Takes one byte from the terminal: a reply's last byte goes into `answers`, key bytes go to
// the end of `keys` (in the order typed). A sequence broken off by a byte that cannot
// continue it is dropped, unless it is only an introducer (ESC, ESC [, ESC P, ESC _), which
// was a key after all (Esc, Alt-[ ...).
void SplitInput(InputSplitter& splitter, std::uint8_t byte, TerminalAnswers& answers,
                std::deque<std::uint8_t>& keys);
// Whether what is held may be keys (see InputPaused): only an introducer, or bytes that may
// be the rest of a sequence cut.
bool HoldsIntroducer(const InputSplitter& splitter);
// Nothing has followed what is held for the escape timeout: an ESC, ESC [, ESC P or ESC _
// with nothing behind it is a key (Esc, Alt-[ ...), not a reply's beginning, and so are
// bytes held as the possible rest of a sequence cut. A longer beginning stays held.
void InputPaused(InputSplitter& splitter, std::deque<std::uint8_t>& keys);
// What is held is given up on: what may be keys (HoldsIntroducer) goes to the keys, anything
// longer is a piece of a reply (or of nothing a key sends) and is dropped, never typed; a
// control sequence's piece is kept as `cut`, for its rest.
void InputTimedOut(InputSplitter& splitter, std::deque<std::uint8_t>& keys);

// What the environment says of the terminal: TERM, TERM_PROGRAM, and whether TMUX and STY
// (GNU screen's session) are set.
struct TerminalEnvironment {
  std::string term;
  std::string termProgram;
  bool tmux = false;
  bool screen = false;
  // The locale's character set (nl_langinfo(CODESET) of LC_CTYPE as the environment sets it).
  std::string codeset = "UTF-8";
};
// Whether a character set is UTF-8, by any of its spellings ("UTF-8", "utf8").
bool IsUtf8(std::string_view codeset);
TerminalEnvironment EnvironmentOfProcess();
// The row of kTerminals the answers name (XTVERSION, then the secondary attributes, then a
// status answered by a cursor report), else the one TERM names; nullptr for none.
const TerminalRow* RecogniseTerminal(const TerminalAnswers& answers,
                                     const TerminalEnvironment& environment);
// What the terminal needs: its row's quirks, with what the answers say of it (DECRQM of the
// alternate screen: 0 not recognised or 4 permanently reset is none; a cursor report for a
// status; no UTF-8 where the locale's character set is another), and a multiplexer wherever
// the environment says so (TMUX or STY set, or TERM
// screen* or tmux*): the environment is a hint, and the safe side is the multiplexer's.
TerminalQuirks QuirksOf(const TerminalAnswers& answers, const TerminalEnvironment& environment);
// Whether the second round of queries goes out: the first's answers and the environment show
// no multiplexer.
bool SecondRound(const TerminalAnswers& answers, const TerminalEnvironment& environment);

// The way graphics modes are drawn: the one asked for, or under Auto the best the terminal
// answered for (kitty graphics, then sixel, then iTerm2 images where XTVERSION or
// TERM_PROGRAM names a terminal that has them), and cells where it answered for none or
// is a multiplexer (QuirksOf). Never Auto.
PixelProtocol ChoosePixelProtocol(PixelProtocol requested, const TerminalAnswers& answers,
                                  const TerminalEnvironment& environment);

// One character cell in pixels, from the kernel's window size (ws_xpixel, ws_ypixel) when it
// has one, else the terminal's reply to CSI 16 t, else its text area (CSI 14 t) divided by
// the size in cells. {0, 0} when none says.
CellSize CellSizeOf(int columns, int rows, int windowWidth_px, int windowHeight_px,
                    const TerminalAnswers& answers);

}  // namespace host::terminal
