// A scripted terminal: the real binary on a pseudo-terminal, under a small job-control shell
// of the harness's own, with a terminal on the master side that answers the binary's queries
// as told (at once, late, in pieces, at a byte rate, cut short, or never), types keys and
// sends signals at given moments, and after the run reads what the binary left in the
// terminal's input for the shell.
//
//   ScriptedTerminal script;
//   script.persona.sixel = true;                  // answers as a sixel terminal
//   script.startup.delay_ms = 300;                // start-up replies 300 ms late
//   script.status.pieceBytes = 7;                 // CSI 0 n in 7-byte pieces ...
//   script.status.pieceGap_ms = 20;               // ... 20 ms apart
//   script.actions.push_back(Action::Keys("x", 200).AfterOutput("\x1b[5n"));
//   const ScriptedRun run = RunScripted({"--trace", trace}, script);
//   run.exit.code;          // 0, or 128 + N with run.exit.signal == N when killed
//   run.leftover;           // bytes left unread in the terminal's input: the shell's now
//   run.ModesRestored();    // the terminal's modes as before the run
//   PictureProtocol(run.output);  // "sixel", "kitty", "iterm" or "cells"
//
// What the binary asks and how the terminal answers (when its persona does):
//   CSI c (DA1)            CSI ? 62 ; 22 c, with ; 4 for sixel
//   CSI > c (DA2)          CSI > secondary c, when given
//   CSI ? 1049 $ p         CSI ? 1049 ; alternateScreen $ y, when given
//   CSI 5 n                CSI 0 n                                   (the status timing)
//   CSI 6 n                CSI 2 ; 2 R after CSI 2 ; 1 H and é (2 ; 3 without UTF-8), else 1 ; 1
//   CSI 14 t / 16 t / 18 t CSI 4 ; H ; W t / CSI 6 ; h ; w t / CSI 8 ; rows ; columns t
//   CSI ? 1/2 ; 1 ; 0 S    the sixel registers and largest image, for sixel
//   CSI > q (XTVERSION)    DCS > | version ST, when a version is given
//   APC G ... ST (kitty)   APC G i=31 ; OK ST, for kitty
//   DCS $ q m (DECRQSS)    DCS 1 $ r 48:2::1:2:3m ST for 24-bit colour, else DCS 0 $ r ST
//   DCS + q ... (XTGETTCAP) DCS 0 + r ... ST
// Every reply but CSI 5 n's and CSI 6 n's (but the probe's) takes the start-up timing. The replies
// and the typed keys go to the binary in one stream, in order, as a line would carry them.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace testing_support {

// How a reply reaches the binary.
struct ReplyTiming {
  int delay_ms = 0;            // from the query's end to the reply's first byte
  std::size_t pieceBytes = 0;  // 0: whole; else in pieces of so many bytes ...
  int pieceGap_ms = 0;         // ... this far apart
  int bytesPerSecond = 0;      // 0: as fast as the pty takes it; else at this rate, byte by byte
  std::size_t splitAt = 0;     // else in two: its first splitAt bytes, then the rest ...
  int splitGap_ms = 0;         // ... this much later
  bool cutShort = false;       // only its first half is sent: a reply garbled in transit
  bool never = false;          // not answered at all
};

// What the terminal is.
struct TerminalPersona {
  int columns = 100;
  int rows = 30;
  int cellWidth_px = 10;   // for CSI 16 t; the kernel's pixel size is left 0 unless
  int cellHeight_px = 20;  // kernelPixels
  bool kernelPixels = false;
  bool answersSize = true;  // CSI 14 t and 16 t answered (false: no pixel size at all)
  bool sixel = false;
  bool kitty = false;
  bool trueColour = false;
  std::string version;      // XTVERSION's answer, e.g. "XTerm(390)"; empty: none
  std::string secondary;    // the secondary attributes' numbers (CSI > ... c), e.g. "84;0;0"
  int alternateScreen = 0;  // DECRQM's answer for mode 1049 (CSI ? 1049 ; Ps $ y); 0: none
  // Answers every CSI ... n with a cursor report (CSI r ; c R: 1 ; 1 right after CSI H,
  // else 12 ; 40) and nothing else at all, as emacs' term does.
  bool onlyCursorReports = false;
  // Takes UTF-8: the probe's one character (CSI 2 ; 1 H, é, CSI 6 n) leaves the cursor in
  // column 2; else, as a terminal in ISO-8859-1 does, in column 3.
  bool utf8 = true;
};

// A key typed or a signal sent to the binary: at_ms after the start, or after the output
// first holds afterOutput.
struct Action {
  int at_ms = 0;
  std::string afterOutput;
  std::string keys;  // written to the terminal's input (0x03 is Ctrl-C)
  int signal = 0;    // else sent to the binary

  static Action Keys(std::string bytes, int at_ms) {
    Action a;
    a.keys = std::move(bytes);
    a.at_ms = at_ms;
    return a;
  }
  static Action Signal(int number, int at_ms) {
    Action a;
    a.signal = number;
    a.at_ms = at_ms;
    return a;
  }
  Action& AfterOutput(std::string text) { return afterOutput = std::move(text), *this; }
};

struct ScriptedTerminal {
  TerminalPersona persona;
  ReplyTiming startup;
  ReplyTiming status;
  std::vector<Action> actions;
  bool stdinSilentPipe = false;  // standard input a pipe nobody writes to, not the terminal
  // Extra "NAME=value" for the binary, after TERM=xterm-256color and LANG=C.UTF-8.
  std::vector<std::string> environment;
  int timeLimit_ms = 10000;  // then the binary is killed (SIGKILL)
  // With a program other than the binary: argv[0] of it (e.g. ssh), the arguments after.
  std::string program;
};

struct ScriptedExit {
  int code = -1;   // the exit status, or 128 + signal when killed (as a shell's $?)
  int signal = 0;  // the signal that killed it, 0 when it exited
};

struct ScriptedRun {
  ScriptedExit exit;
  bool timedOut = false;   // killed at the time limit
  double exited_s = 0;     // from the start
  double restored_s = -1;  // when the alternate screen was left (CSI ? 1049 l), -1: never
  std::vector<double> actionsSent_s;  // when each action was done, -1 when never
  std::string output;                 // every byte the binary wrote to the terminal
  std::string leftover;               // what it left unread in the terminal's input
  termios before{};                   // the terminal's modes before the run ...
  termios after{};                    // ... after it, before the leftover was read
  // Each stop the shell saw: whether the terminal's modes were the shell's own again then.
  std::vector<bool> stopsWithModesBack;

  bool ModesRestored() const;
};

// Runs the binary with these arguments in the scripted terminal, waits for it to end (the
// shell continues it after each stop), then for every reply still due, then reads what it
// left for the shell.
ScriptedRun RunScripted(const std::vector<std::string>& args, const ScriptedTerminal& script);

// How the output drew its picture: "kitty", "sixel", "iterm" or "cells".
std::string PictureProtocol(const std::string& output);

// The cells the first full frame of a graphics mode in cells covers (its first frame drawn
// with half blocks, from the screen cleared before it to its end), as a terminal of
// `columns` × `rows` would show them; zero when there is none.
struct CellBox {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
};
CellBox FirstCellPicture(const std::string& output, int columns, int rows);

// The same bytes with control characters as \e, \r, \xNN: for messages.
std::string Visible(const std::string& bytes);

}  // namespace testing_support
