// What this program knows of terminals, as data: a row per terminal or multiplexer with what
// it needs beyond what its answers say outright (one comment per quirk). A terminal is known
// by its answers to the start-up queries (XTVERSION's text, the secondary device attributes'
// first numbers); the environment (TERM) is a hint, taken only where the answers name no row.
// terminal_queries.cpp reads the table. The pixel protocols' rows are beside their encoders,
// in pixels/pixel_protocols.h.
#pragma once

#include <string_view>

namespace host::terminal {

// The kinds of reply to the queries, as the trace names them.
enum class ReplyKind {
  Kitty,       // the graphics query's APC G reply
  Version,     // XTVERSION (DCS > | ... ST)
  Secondary,   // the secondary device attributes (CSI > ... c)
  Mode,        // DECRQM of the alternate screen (CSI ? 1049 ; Ps $ y)
  Sixel,       // XTSMGRAPHICS (CSI ? ... S)
  CellSize,    // CSI 6 ; H ; W t
  TextArea,    // CSI 4 ; H ; W t
  Colour,      // DECRQSS of the 24-bit background (DCS 1 $ r ... ST)
  Capability,  // XTGETTCAP (DCS 1 + r ... ST, or 0 + r refused)
  Attributes,  // the primary device attributes (CSI ? ... c)
  Utf8Probe,   // the cursor report after the UTF-8 probe's character (CSI 2 ; c R)
  Status,      // the status report (CSI 0 n), or a cursor report in its place (CSI r ; c R)
  Other,       // a reply to nothing asked, or not understood: taken all the same
  None,        // no reply taken
};
inline constexpr int kReplyKinds = static_cast<int>(ReplyKind::None);

// What a terminal needs beyond what it answers for.
struct TerminalQuirks {
  // A multiplexer (tmux, GNU screen): it shows an APC or DCS string as the window's title
  // (or passes it on to the terminal outside), and passes no images on. It gets control
  // sequences only, and cells.
  bool multiplexer = false;
  // Transparent sixel pixels (P2=1) come out in the terminal's own background colour, not
  // as what was there: a changed rectangle is painted whole (opaque frames).
  bool opaqueFrames = false;
  // It answers the status request (CSI 5 n) with a cursor report (CSI r ; c R): the cursor
  // is put home before each, so that the report is CSI 1 ; 1 R, which no key sends.
  bool statusByCursorReport = false;
  // No alternate screen: the picture is drawn on the user's own screen, so it is cleared
  // before the screen is given back, or the last frame would stay in the scrollback.
  bool noAlternateScreen = false;
  // The Linux console: its fonts have no quadrants or braille, and Debian's have no half
  // blocks either (cell_picture.h: ConsoleGlyphs).
  bool consoleFont = false;
  // No UTF-8: the locale's character set is another (an ISO-8859-1 xterm), or the UTF-8
  // probe's character took more than one column, so UTF-8 would come out as two or three
  // characters a glyph. Cells in colours on ASCII only.
  bool noUtf8 = false;
  friend bool operator==(const TerminalQuirks&, const TerminalQuirks&) = default;
};

struct TerminalRow {
  std::string_view name;       // as the trace and the README name it
  std::string_view version;    // XTVERSION's text begins so; empty: not known by it
  std::string_view secondary;  // the secondary attributes' numbers begin so; empty: not by them
  std::string_view term;       // TERM begins so: a hint where the answers name no row
  TerminalQuirks quirks;
};

// clang-format off
inline constexpr TerminalRow kTerminals[] = {
    // tmux answers XTVERSION "tmux 3.3a" and DA2 84 ('T'); an APC becomes the pane's title.
    {"tmux", "tmux ", "84;", "tmux", {.multiplexer = true}},
    // GNU screen answers DA2 with 83 ('S') and no XTVERSION; Debian ships it with altscreen off.
    {"screen", "", "83;", "screen", {.multiplexer = true, .noAlternateScreen = true}},
    // mlterm answers DA2 with 24 and no XTVERSION; it paints transparent sixel pixels grey.
    {"mlterm", "", "24;", "mlterm", {.opaqueFrames = true}},
    // mosh answers DA2 as a plain VT220 (1;10;0) and ignores the alternate screen.
    {"mosh", "", "1;10;0", "", {.noAlternateScreen = true}},
    // emacs' term answers nothing but CSI n, and that with a cursor report; it has no
    // alternate screen. Known by that answer (TerminalAnswers::statusByCursorReport) or TERM.
    {"emacs", "", "", "eterm", {.statusByCursorReport = true, .noAlternateScreen = true}},
    // The Linux console: TERM linux, or a virtual console's device (ConsoleFont).
    {"linux", "", "", "linux", {.consoleFont = true}},
    // kitty edits its images in place (KittyUpdate::FrameEdit); others with its protocol
    // get tiles.
    {"kitty", "kitty(", "", "xterm-kitty", {}},
};
// clang-format on
inline constexpr std::string_view kEmacsTerm = "emacs";

}  // namespace host::terminal
