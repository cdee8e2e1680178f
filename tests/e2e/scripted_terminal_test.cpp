// The binary in a scripted terminal (tests/support/scripted_terminal.h), one table of the
// ways real terminals fail a program: replies late, in pieces, at a serial line's rate; an
// end before the first frame; signals at any moment, twice, during start-up; a standard
// input that is not the terminal. Whatever happens, the run ends with its status (within
// the script's time limit), the terminal's modes are given back, and the trace is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_mazewalk.h"
#include "tests/support/scripted_terminal.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The first status request: the one that ends the start-up's first round of queries.
constexpr const char* kFirstStatusRequest = "\x1b[5n";
// The end of a frame's synchronized update.
constexpr const char* kFrameEnd = "\x1b[?2026l";
// Cells of the maze's picture: a half block, or a full block where the font has no half
// blocks. The first frames may be the text screen and a graphics screen still all black.
constexpr const char* kHalfBlock = "\u2580";
constexpr const char* kFullBlock = "\u2588";

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::function<void(ScriptedTerminal&)> script;
  int code = 0;                     // the status a shell sees: 128 + N when killed by N
  bool killed = false;              // by the signal code - 128
  std::string protocol;             // the picture drawn, when checked
  bool nothingLeft = false;         // 0 bytes left for the shell
  bool endedByTheKey = false;       // the run went on until the last action, a key
  bool stopsWithModesBack = false;  // it was stopped, with the shell's modes back
  bool noStrings = false;           // no APC or DCS string sent (a multiplexer's title)
  bool clearedAtTheEnd = false;     // the picture cleared before the screen is given back
  bool asciiOnly = false;           // no byte beyond ASCII in the frames
  bool fullBlocks = false;          // cells in full blocks, no half block among them
  bool fourByThree = false;         // the picture in cells 4:3 within 5%, on the persona's cells
  std::string terminal;             // the terminal the trace names, when checked

  Case(const char* name_, std::vector<std::string> args_,
       std::function<void(ScriptedTerminal&)> script_)
      : name(name_), args(std::move(args_)), script(std::move(script_)) {}
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

Action KeyAfterFirstStatusRequest(int ms) {
  return Action::Keys("x", ms).AfterOutput(kFirstStatusRequest);
}

// The key once the picture's cells have been drawn: what the case measures is on the screen
// however long the start-up took.
Action KeyAfterPicture(const char* cell) {
  return Action::Keys("x", 100).AfterOutput(cell);
}

class ScriptedTerminalRun : public testing::TestWithParam<Case> {};

TEST_P(ScriptedTerminalRun, EndsInTimeWithTheTerminalAndTraceWhole) {
  const Case& c = GetParam();
  const fs::path dir = TempDir(std::string("scripted-") + c.name);
  ScriptedTerminal script;
  c.script(script);
  std::vector<std::string> args = {"--trace", (dir / "trace.jsonl").string(), "--capture",
                                   (dir / "cap").string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ScriptedRun run = RunScripted(args, script);
  std::printf("%s: status %d after %.3f s, %zu bytes left for the shell%s%s, picture %s\n", c.name,
              run.exit.code, run.exited_s, run.leftover.size(), run.leftover.empty() ? "" : ": ",
              Visible(run.leftover).c_str(), PictureProtocol(run.output).c_str());

  ASSERT_FALSE(run.timedOut) << "the run did not end";
  EXPECT_EQ(run.exit.code, c.code);
  EXPECT_EQ(run.exit.signal, c.killed ? c.code - 128 : 0) << "the parent sees the signal";
  // Every key and signal was sent while it ran (the script's time limit ends a run that
  // does not end of them).
  double last_s = 0;
  for (const double sent : run.actionsSent_s) {
    EXPECT_GE(sent, 0) << "an action was not done before the run ended";
    last_s = std::max(last_s, sent);
  }
  if (c.endedByTheKey) {
    EXPECT_GE(run.exited_s, last_s) << "the run ended before the key";
  }
  // The terminal given back.
  EXPECT_TRUE(run.ModesRestored());
  if (run.output.find("\x1b[?1049h") != std::string::npos) {
    EXPECT_GE(run.restored_s, 0) << "the alternate screen was not left";
  }
  if (!c.protocol.empty()) {
    EXPECT_EQ(PictureProtocol(run.output), c.protocol);
  }
  if (c.nothingLeft) {
    EXPECT_EQ(Visible(run.leftover), "");
  }
  if (c.noStrings) {
    EXPECT_EQ(run.output.find("\x1b_"), std::string::npos) << "an APC string";
    EXPECT_EQ(run.output.find("\x1bP"), std::string::npos) << "a DCS string";
  }
  if (c.clearedAtTheEnd) {
    // The screen cleared after the last frame's status request, before it is given back.
    const std::size_t lastFrame = run.output.rfind("\x1b[5n");
    const std::size_t cleared = run.output.rfind("\x1b[0m\x1b[2J\x1b[H");
    ASSERT_NE(lastFrame, std::string::npos);
    EXPECT_TRUE(cleared != std::string::npos && cleared > lastFrame) << "the last frame stays";
  }
  if (c.asciiOnly) {
    const std::size_t frames = run.output.find("\x1b[?2026h");
    ASSERT_NE(frames, std::string::npos) << "no frame";
    const auto beyond =
        std::find_if(run.output.begin() + static_cast<std::ptrdiff_t>(frames), run.output.end(),
                     [](char byte) { return (byte & 0x80) != 0; });
    EXPECT_EQ(beyond, run.output.end()) << "a byte beyond ASCII at " << beyond - run.output.begin();
  }
  if (c.fourByThree) {
    const CellBox box = FirstCellPicture(run.output, script.persona.columns, script.persona.rows);
    ASSERT_GT(box.columns, 0) << "no picture in half blocks";
    const double shape = (box.columns * script.persona.cellWidth_px) /
                         static_cast<double>(box.rows * script.persona.cellHeight_px);
    std::printf("%s: the picture is %d x %d cells at %d,%d: %.3f\n", c.name, box.columns, box.rows,
                box.column, box.row, shape);
    EXPECT_NEAR(shape, 4.0 / 3.0, 4.0 / 3.0 * 0.05);
  }
  if (c.fullBlocks) {
    EXPECT_NE(run.output.find("\u2588"), std::string::npos) << "no full block";
    EXPECT_EQ(run.output.find("\u2580"), std::string::npos) << "an upper half block";
    EXPECT_EQ(run.output.find("\u2584"), std::string::npos) << "a lower half block";
  }
  if (!c.terminal.empty()) {
    std::string named;
    for (const std::string& line : ReadLines(dir / "trace.jsonl")) {
      if (JsonField(line, "event") == "frontend") named = JsonField(line, "terminal");
    }
    EXPECT_EQ(named, c.terminal);
  }
  if (c.stopsWithModesBack) {
    ASSERT_EQ(run.stopsWithModesBack.size(), 1u);
    EXPECT_TRUE(run.stopsWithModesBack[0]) << "stopped with the terminal raw";
  }
  // A trace begun is whole, up to its exit event; no capture is left half-written.
  if (fs::exists(dir / "trace.jsonl")) {
    const std::vector<std::string> trace = ReadLines(dir / "trace.jsonl");
    ASSERT_FALSE(trace.empty());
    for (const std::string& line : trace)
      EXPECT_TRUE(line.starts_with("{\"t\":") && line.ends_with("}")) << line;
    EXPECT_EQ(JsonField(trace.back(), "event"), "exit");
    EXPECT_EQ(JsonField(trace.back(), "code"), std::to_string(c.code));
  }
  if (fs::exists(dir / "cap")) {
    for (const fs::path& file : ListDir(dir / "cap"))
      EXPECT_EQ(file.string().find(".partial"), std::string::npos) << file;
  }
}

void Sixel(ScriptedTerminal& s) {
  s.persona.sixel = true;
  s.persona.version = "XTerm(390)";
}

Case StartupLate(const char* name, int delay_ms) {
  Case c{name, {}, [delay_ms](ScriptedTerminal& s) {
           Sixel(s);
           s.startup.delay_ms = delay_ms;
           s.actions = {KeyAfterFirstStatusRequest(300)};
         }};
  c.protocol = "sixel";
  c.nothingLeft = true;
  return c;
}

Case Signalled(const char* name, int signal, int at_ms, bool silent = false) {
  Case c{name, {}, [=](ScriptedTerminal& s) {
           s.startup.never = silent;
           s.status.never = silent;
           s.actions = {Action::Signal(signal, at_ms)};
         }};
  c.code = 128 + signal;
  c.killed = true;
  return c;
}

Case Exits(const char* name, std::vector<std::string> args, int code) {
  Case c{name, std::move(args), [](ScriptedTerminal&) {}};
  c.code = code;
  return c;
}

// Ended by a key (at 1.5 s, unless the script types its own), with nothing left for the
// shell.
Case EndedByKey(const char* name, std::function<void(ScriptedTerminal&)> script) {
  Case c{name, {}, [script](ScriptedTerminal& s) {
           script(s);
           if (s.actions.empty()) s.actions.push_back(Action::Keys("x", 1500));
         }};
  c.endedByTheKey = true;
  c.nothingLeft = true;
  return c;
}

// A terminal as it answers, ended by a key after its first frame, nothing left for the shell;
// `check` adds what this terminal must get.
Case Terminal(const char* name, std::function<void(TerminalPersona&)> persona,
              std::function<void(Case&)> check) {
  Case c{name, {}, {}};
  c.nothingLeft = true;
  c.endedByTheKey = true;
  check(c);
  const bool picture = c.fourByThree;
  c.script = [persona, picture](ScriptedTerminal& s) {
    persona(s.persona);
    s.actions = {picture ? KeyAfterPicture(kHalfBlock) : KeyAfterFirstStatusRequest(300)};
  };
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScriptedTerminalRun,
    testing::Values(
        // tmux reached with TMUX and its TERM gone (env -i, sudo, ssh from a pane): known by
        // its answers, it gets no APC or DCS string (the pane's title stays) and cells.
        Terminal(
            "TmuxByItsAnswers",
            [](TerminalPersona& p) {
              p.version = "tmux 3.3a";
              p.secondary = "84;0;0";
              p.sixel = true;
              p.kitty = true;
            },
            [](Case& c) {
              c.noStrings = true;
              c.protocol = "cells";
              c.terminal = "tmux";
            }),
        // GNU screen with `term xterm-256color`: known by its DA2, and without altscreen
        // the picture is cleared off the main screen.
        Terminal(
            "ScreenByItsAnswers", [](TerminalPersona& p) { p.secondary = "83;40800;0"; },
            [](Case& c) {
              c.noStrings = true;
              c.protocol = "cells";
              c.clearedAtTheEnd = true;
              c.terminal = "screen";
            }),
        // mlterm: sixel, known by its DA2 (its frames are opaque: frame_maker_test.cpp).
        Terminal(
            "Mlterm",
            [](TerminalPersona& p) {
              p.sixel = true;
              p.secondary = "24;279;0";
              p.alternateScreen = 2;
            },
            [](Case& c) {
              c.protocol = "sixel";
              c.terminal = "mlterm";
            }),
        Terminal(
            "Xterm",
            [](TerminalPersona& p) {
              p.sixel = true;
              p.version = "XTerm(379)";
              p.secondary = "41;379;0";
              p.alternateScreen = 2;
            },
            [](Case& c) { c.protocol = "sixel"; }),
        Terminal(
            "Kitty",
            [](TerminalPersona& p) {
              p.kitty = true;
              p.version = "kitty(0.26.5)";
              p.secondary = "1;4000;21";
            },
            [](Case& c) {
              c.protocol = "kitty";
              c.terminal = "kitty";
            }),
        // mosh: no alternate screen, known by its DA2.
        Terminal(
            "Mosh", [](TerminalPersona& p) { p.secondary = "1;10;0"; },
            [](Case& c) {
              c.clearedAtTheEnd = true;
              c.terminal = "mosh";
            }),
        // A terminal that says it has no alternate screen (DECRQM: permanently reset).
        Terminal(
            "NoAlternateScreenByDecrqm", [](TerminalPersona& p) { p.alternateScreen = 4; },
            [](Case& c) { c.clearedAtTheEnd = true; }),
        // emacs' term: only cursor reports, for the status requests too; nothing left in its
        // shell, and no alternate screen.
        Terminal(
            "EmacsTerm", [](TerminalPersona& p) { p.onlyCursorReports = true; },
            [](Case& c) {
              c.clearedAtTheEnd = true;
              c.terminal = "emacs";
            })),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Faults, ScriptedTerminalRun,
    testing::Values(
        // A round trip of 1.5 s, longer than the start-up's wait: cells, and the last status
        // reply is waited for (twice the round trip, a few seconds at most), not left.
        [] {
          Case c{"RoundTripOf1500ms", {}, [](ScriptedTerminal& s) {
                   Sixel(s);
                   s.startup.delay_ms = 1500;
                   s.status.delay_ms = 1500;
                   s.actions = {Action::Keys("x", 3000)};
                 }};
          c.protocol = "cells";
          c.nothingLeft = true;
          c.endedByTheKey = true;
          return c;
        }(),
        // An end before the first frame.
        Exits("Dos11", {"--display", "terminal", "--dos-version", "1.1"}, 1),
        Exits("Dos20", {"--display", "terminal", "--dos-version", "2.0"}, 1),
        Signalled("SigtermAt1ms", SIGTERM, 1), Signalled("SigintAt10ms", SIGINT, 10),
        Signalled("SighupAt100ms", SIGHUP, 100),
        Signalled("SigtermAt100msToASilentTerminal", SIGTERM, 100, true),
        // Start-up replies late: the terminal is still found to draw sixel.
        StartupLate("StartupRepliesAt0ms", 0), StartupLate("StartupRepliesAt100ms", 100),
        StartupLate("StartupRepliesAt300ms", 300), StartupLate("StartupRepliesAt500ms", 500),
        // Later than the wait: cells, and the replies that come during the run are no keys
        // and are not left for the shell.
        [] {
          Case c{"StartupRepliesAfterTheWait", {}, [](ScriptedTerminal& s) {
                   Sixel(s);
                   s.startup.delay_ms = 1300;
                   s.actions = {Action::Keys("x", 2200)};
                 }};
          c.protocol = "cells";
          c.nothingLeft = true;
          c.endedByTheKey = true;
          return c;
        }(),
        // Every reply 2 s late, and the key that ends the run before them: the terminal has
        // answered nothing yet, so its replies (XTVERSION, the device attributes, the status)
        // are waited for, a few seconds after they were asked at most, not left for the
        // shell. (Asked to end by a signal, the run does not wait for a terminal that has
        // answered nothing: SigtermAt100msToASilentTerminal.)
        [] {
          Case c{"RepliesAt2sAfterTheKey", {}, [](ScriptedTerminal& s) {
                   Sixel(s);
                   s.startup.delay_ms = 2000;
                   s.actions = {Action::Keys("x", 1500)};
                 }};
          c.protocol = "cells";
          c.nothingLeft = true;
          c.endedByTheKey = true;
          return c;
        }(),
        // A key before the start-up replies: it is kept, the replies still choose sixel,
        // and it ends the maze once drawn.
        [] {
          Case c{"KeyBeforeTheStartupReplies", {}, [](ScriptedTerminal& s) {
                   Sixel(s);
                   s.startup.delay_ms = 300;
                   s.actions = {Action::Keys("x", 50)};
                 }};
          c.protocol = "sixel";
          c.nothingLeft = true;
          return c;
        }(),
        // Replies garbled in transit (each cut to its first half): the device attributes
        // never come, the wait ends at its second, and the pieces are neither keys nor left.
        EndedByKey("StartupRepliesCutShort",
                   [](ScriptedTerminal& s) {
                     Sixel(s);
                     s.startup.cutShort = true;
                     s.actions = {Action::Keys("x", 2000)};
                   }),
        // Replies in pieces or on a slow line are not keys: only the key ends the maze.
        EndedByKey("RepliesIn7BytePieces20msApart",
                   [](ScriptedTerminal& s) {
                     Sixel(s);
                     for (ReplyTiming* timing : {&s.startup, &s.status}) {
                       timing->pieceBytes = 7;
                       timing->pieceGap_ms = 20;
                     }
                   }),
        EndedByKey("RepliesAt300BytesASecond",
                   [](ScriptedTerminal& s) {
                     Sixel(s);
                     s.startup.bytesPerSecond = 300;
                     s.status.bytesPerSecond = 300;
                   }),
        // Each reply split in two, its rest 1.2 s behind its first 5 bytes (the cell size's
        // "\e[6;1", then "7;8t"): the start-up's wait ends first and the choice is made
        // without them; the rests that come after it are no keys.
        EndedByKey("RepliesSplitWithTheirRestAfterTheChoice",
                   [](ScriptedTerminal& s) {
                     s.persona.cellWidth_px = 8;
                     s.persona.cellHeight_px = 17;
                     s.startup.splitAt = 5;
                     s.startup.splitGap_ms = 1200;
                     s.actions = {Action::Keys("x", 4500)};
                   }),
        // A locale whose character set is not UTF-8 (an ISO-8859-1 xterm's LANG=C): the cells
        // are colours on ASCII, no UTF-8 byte is written.
        [] {
          Case c{"LocaleWithoutUtf8", {}, [](ScriptedTerminal& s) {
                   s.environment = {"LANG=C"};
                   s.actions = {Action::Keys("x", 300).AfterOutput(kFrameEnd)};
                 }};
          c.asciiOnly = true;
          c.protocol = "cells";
          c.nothingLeft = true;
          c.endedByTheKey = true;
          return c;
        }(),
        // A UTF-8 locale on a terminal that shows UTF-8's two bytes as two characters (an
        // xterm started without -u8 under ssh): the probe's cursor report tells, and the
        // cells are ASCII too.
        [] {
          Case c{"TerminalWithoutUtf8", {}, [](ScriptedTerminal& s) {
                   s.persona.utf8 = false;
                   s.actions = {Action::Keys("x", 300).AfterOutput(kFrameEnd)};
                 }};
          c.asciiOnly = true;
          c.protocol = "cells";
          c.nothingLeft = true;
          c.endedByTheKey = true;
          return c;
        }(),
        // No pixel size from the terminal at all (neither the kernel nor CSI 14 t or 16 t
        // say, as qterminal does): cells of the usual shape, 1:2, are assumed, and on such
        // cells the picture is 4:3; a sixel terminal gets cells too, an image needs pixels.
        Terminal(
            "NoPixelSize", [](TerminalPersona& p) { p.answersSize = false; },
            [](Case& c) {
              c.fourByThree = true;
              c.protocol = "cells";
            }),
        Terminal(
            "SixelWithNoPixelSize",
            [](TerminalPersona& p) {
              p.answersSize = false;
              p.sixel = true;
            },
            [](Case& c) {
              c.fourByThree = true;
              c.protocol = "cells";
            }),
        // The Linux console reached through ssh (TERM linux on a pseudo-terminal): its font
        // cannot be asked of, so the cells keep to the glyphs of Debian's default console
        // font, which has no half blocks.
        [] {
          Case c{"LinuxConsoleOverSsh", {}, [](ScriptedTerminal& s) {
                   s.environment = {"TERM=linux"};
                   s.actions = {KeyAfterPicture(kFullBlock)};
                 }};
          c.fullBlocks = true;
          c.protocol = "cells";
          c.nothingLeft = true;
          c.endedByTheKey = true;
          c.terminal = "linux";
          return c;
        }(),
        // A key while a status reply is on its way: the reply does not land in the shell.
        [] {
          Case c{"KeyBeforeALateStatusReply", {}, [](ScriptedTerminal& s) {
                   s.status.delay_ms = 150;
                   s.actions = {KeyAfterFirstStatusRequest(20)};
                 }};
          c.nothingLeft = true;
          return c;
        }(),
        // A stop while the terminal is being set up stops the run with the terminal given
        // back; it goes on when continued.
        [] {
          Case c{"SigtstpDuringStartup", {}, [](ScriptedTerminal& s) {
                   s.startup.delay_ms = 100;
                   s.actions = {Action::Signal(SIGTSTP, 40), Action::Keys("x", 1500)};
                 }};
          c.stopsWithModesBack = true;
          c.endedByTheKey = true;
          return c;
        }(),
        // Closing a multiplexer's window: the kernel's hang-up and the shell's, back to back
        // (in the same look of the harness: a run ends within a millisecond of the first).
        [] {
          Case c{"DoubleSighup", {}, [](ScriptedTerminal& s) {
                   s.actions = {Action::Signal(SIGHUP, 200).AfterOutput(kFirstStatusRequest),
                                Action::Signal(SIGHUP, 200).AfterOutput(kFirstStatusRequest)};
                 }};
          c.code = 128 + SIGHUP;
          c.killed = true;
          return c;
        }(),
        // The keys of a terminal that is not standard input still raise their signals.
        [] {
          Case c{"CtrlCWithASilentPipeForInput", {}, [](ScriptedTerminal& s) {
                   s.stdinSilentPipe = true;
                   s.actions = {Action::Keys("\x03", 200).AfterOutput(kFirstStatusRequest)};
                 }};
          c.code = 128 + SIGINT;
          c.killed = true;
          return c;
        }()),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace testing_support
