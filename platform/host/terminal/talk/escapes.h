// The terminal's escape sequences, all in one table: what every file of the terminal frontend
// writes to it. The replies it reads are parsed in terminal_queries.cpp.
#pragma once

#include <string_view>

namespace host::terminal {

// The introducers.
inline constexpr std::string_view kCsi = "\x1b[";         // control sequence
inline constexpr std::string_view kOsc = "\x1b]";         // operating system command
inline constexpr std::string_view kDcs = "\x1bP";         // device control string
inline constexpr std::string_view kStringEnd = "\x1b\\";  // ST, the end of an OSC, DCS or APC
inline constexpr std::string_view kCancel = "\x18";       // CAN: ends a sequence half-written

// The screen.
inline constexpr std::string_view kClearScreen = "\x1b[2J";
inline constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";  // colours reset, cleared
// Colours reset, the screen cleared and the cursor home: what takes the picture off a screen
// that is not the alternate one (GNU screen without altscreen keeps the main screen).
inline constexpr std::string_view kClearHome = "\x1b[0m\x1b[2J\x1b[H";
// Every frame is one synchronized update (DEC mode 2026): the terminal shows it whole.
inline constexpr std::string_view kBeginSynchronized = "\x1b[?2026h";
inline constexpr std::string_view kEndSynchronized = "\x1b[?2026l";
// The session's: the alternate screen and the cursor hidden, and back. The restore sequence
// begins with CAN: it ends a control sequence that a cut frame or a crash left half-written.
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l";
inline constexpr std::string_view kRestoreScreen = "\x18\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// The queries (answered in terminal_queries.cpp), in two rounds. The first is control
// sequences only, which every terminal and multiplexer reads or ignores: who answers
// (XTVERSION, the secondary device attributes), whether there is an alternate screen, the
// cell size. Only when those answers (and the environment) show no multiplexer does the
// second go out, with the APC and DCS strings that tmux or GNU screen would show as a title.
// Each round ends with the status request, which every terminal answers once it has read
// what came before it; the cursor is put home first, so that a terminal that answers it with
// a cursor report (emacs' term) reports CSI 1 ; 1 R, which no key sends.
// clang-format off
inline constexpr std::string_view kFirstQueries =
    "\x1b[>q"                                     // XTVERSION
    "\x1b[>c"                                     // secondary device attributes: who answers
    "\x1b[?1049$p"                                // DECRQM: is there an alternate screen
    "\x1b[16t"                                    // the cell size in pixels
    "\x1b[14t"                                    // the text area in pixels
    "\x1b[c"                                      // primary device attributes: sixel
    "\x1b[H\x1b[5n";                              // home, and the status request, last
inline constexpr std::string_view kSecondQueries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty graphics: a 1×1 image, not kept
    "\x1b[?1;1;0S"                                // XTSMGRAPHICS: sixel colour registers
    "\x1b[?2;1;0S"                                // XTSMGRAPHICS: the largest sixel image
    "\x1b[48:2::1:2:3m\x1bP$qm\x1b\\\x1b[0m"      // DECRQSS of a 24-bit background
    "\x1bP+q524742\x1b\\"                         // XTGETTCAP RGB
    "\x1bP+q5463\x1b\\"                           // XTGETTCAP Tc
    "\x1b[H\x1b[5n";                              // home, and the status request, last
// clang-format on
// Whether the terminal takes UTF-8, asked where the locale says it does: one character of
// two bytes (é) on the second row, and the cursor's place after it (CSI 2 ; 2 R, or 2 ; 3
// from a terminal that shows the bytes as two characters), then the row erased. It goes in
// the first round, before its status request.
inline constexpr std::string_view kUtf8Probe = "\x1b[2;1H\xc3\xa9\x1b[6n\x1b[2K";
// The queries by themselves, as the table of pixel protocols (pixels/pixel_protocols.h) names them.
inline constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
inline constexpr std::string_view kVersionQuery = "\x1b[>q";
inline constexpr std::string_view kPrimaryAttributesQuery = "\x1b[c";
static_assert(kSecondQueries.starts_with(kKittyQuery) && kFirstQueries.starts_with(kVersionQuery));
inline constexpr std::string_view kCellSizeQuery = "\x1b[16t";
inline constexpr std::string_view kStatusRequest = "\x1b[5n";  // answered CSI 0 n
// The same for a terminal that answers it with a cursor report: the cursor home first.
inline constexpr std::string_view kHomeStatusRequest = "\x1b[H\x1b[5n";
static_assert(kFirstQueries.ends_with(kHomeStatusRequest));

// Kitty graphics: a command's start (its keys, a payload and kStringEnd follow), the
// placement of an image, the deletion of one image by its number, and of every image with
// its data (then the cells cleared: the erase at the end).
inline constexpr std::string_view kKittyCommand = "\x1b_G";
inline constexpr std::string_view kKittyPlace = "\x1b_Ga=a,c=1,q=2,i=";
inline constexpr std::string_view kKittyDeleteImage = "\x1b_Ga=d,d=I,q=2,i=";
inline constexpr std::string_view kKittyErase = "\x1b_Ga=d,d=A,q=2\x1b\\\x1b[2J";
// Sixel: an image's start (pixel aspect 1:1 and a background kept, then its raster size),
// and the mode that leaves the cursor beside an image rather than below it, on and off.
inline constexpr std::string_view kSixelImage = "\x1bP0;1;0q\"1;1;";
inline constexpr std::string_view kSixelCursorBeside = "\x1b[?8452h";
inline constexpr std::string_view kSixelCursorBelow = "\x1b[?8452l";
// iTerm2 images: an inline file's start (its size, the cells it fills and the PNG's base64
// follow, then kStringEnd).
inline constexpr std::string_view kItermImage = "\x1b]1337;File=inline=1;size=";

}  // namespace host::terminal
