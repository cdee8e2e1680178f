#include "platform/host/terminal/talk/terminal_queries.h"

#include "platform/host/terminal/talk/escapes.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

namespace host::terminal {
namespace {

struct Split {
  TerminalAnswers answers;
  std::string keys;
};

// Feeds the bytes one by one, pausing where the text has a '#' (nothing more waiting then).
Split Feed(std::string_view bytes, InputSplitter* kept = nullptr) {
  InputSplitter local;
  InputSplitter& splitter = kept != nullptr ? *kept : local;
  Split split;
  std::deque<std::uint8_t> keys;
  for (const char c : bytes) {
    if (c == '#') {
      InputPaused(splitter, keys);
    } else {
      SplitInput(splitter, static_cast<std::uint8_t>(c), split.answers, keys);
    }
  }
  split.keys.assign(keys.begin(), keys.end());
  return split;
}

// The replies three terminals gave to the start-up queries, as they came (each round's
// status reply, CSI 0 n, is added where a test needs it).
constexpr std::string_view kXtermVt340 =
    "\x1bP>|XTerm(379)\x1b\\\x1b[?1;0;256S\x1b[?2;0;800;510S\x1bP1$r0;48:2::1:2:3m\x1b\\"
    "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr std::string_view kKitty =
    "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;9t\x1b[4;600;900t"
    "\x1bP1$r48:2:1:2:3m\x1b\\\x1bP0+r524742\x1b\\\x1bP0+r5463\x1b\\\x1b[?62;c";
constexpr std::string_view kXterm =
    "\x1bP>|XTerm(379)\x1b\\\x1b[?1;3S\x1b[?2;3S\x1bP1$r0;48:2::1:2:3m\x1b\\"
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

TEST(TerminalQueries, RepliesOfRealTerminalsAreReadAndLeaveNoKeys) {
  struct RepliesCase {
    const char* name;
    std::string_view replies;
    TerminalAnswers answers;
  };
  const RepliesCase cases[] = {
      {"xterm as a VT340",
       kXtermVt340,
       {.answered = true,
        .sixel = true,
        .version = "XTerm(379)",
        .sixelColours = 256,
        .sixelWidth_px = 800,
        .sixelHeight_px = 510,
        .trueColour = true,
        .statusReplies = 1}},
      {"kitty",
       kKitty,
       {.answered = true,
        .kittyGraphics = true,
        .version = "kitty(0.26.5)",
        .cellWidth_px = 9,
        .cellHeight_px = 20,
        .textWidth_px = 900,
        .textHeight_px = 600,
        .trueColour = true,
        .statusReplies = 1}},
      // Attribute 4 is not 64 nor 1 nor the leading 64; the graphics settings are refused.
      {"xterm without sixel",
       kXterm,
       {.answered = true, .version = "XTerm(379)", .trueColour = true, .statusReplies = 1}},
  };
  for (const RepliesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Split split = Feed(std::string(c.replies) + "\x1b[0n");
    EXPECT_EQ(split.keys, "");
    EXPECT_EQ(split.answers, c.answers);
  }
}

TEST(TerminalQueries, KeysTypedAmongRepliesAreKeptInOrder) {
  // Keys before, between and after replies, an arrow key, an F4 with Ctrl (CSI ... S with no
  // marker is a key), Alt-x, Esc alone at a pause, then Alt-[ and Alt-P at pauses.
  const Split split = Feed(
      "ab\x1b_Gi=31;OK\x1b\\c\x1b[A\x1b[?62;4c\x1b[1;5Sd\x1bx\x1b#\x1b[#\x1bP#"
      "\x1b[6;16;8te");
  EXPECT_EQ(split.keys, "abc\x1b[A\x1b[1;5Sd\x1bx\x1b\x1b[\x1bPe");
  EXPECT_TRUE(split.answers.kittyGraphics);
  EXPECT_TRUE(split.answers.sixel);
  EXPECT_EQ(split.answers.cellWidth_px, 8);
  // Status replies after frames, among keys, one with a pause inside (a PgDn is CSI 6 ~).
  const Split status = Feed("x\x1b[0ny\x1b[6~\x1b[0#nz\x1b[3n");
  EXPECT_EQ(status.keys, "xy\x1b[6~z");
  EXPECT_EQ(status.answers.statusReplies, 3u);
}

TEST(TerminalQueries, PauseInsideAReplyKeepsItWhole) {
  InputSplitter splitter;
  EXPECT_EQ(Feed("\x1bP>|XTe#", &splitter).keys, "");
  const Split rest = Feed("rm(379)\x1b\\x", &splitter);
  EXPECT_EQ(rest.keys, "x");
  EXPECT_EQ(rest.answers.version, "XTerm(379)");
}

TEST(TerminalQueries, OtherEndsOfStringsAndBrokenReplies) {
  // BEL ends a control string too; a control string broken by another sequence is dropped
  // and the sequence read; an ESC ESC before a key is Alt with it.
  const Split split = Feed("\x1b_Gi=31;OK\a\x1bP>|broken\x1b[?1;0;16S\x1b\x1b[B");
  EXPECT_TRUE(split.answers.kittyGraphics);
  EXPECT_EQ(split.answers.version, "");
  EXPECT_EQ(split.answers.sixelColours, 16);
  EXPECT_EQ(split.keys, "\x1b\x1b[B");
  // Another image's reply or an error is not the answer; a key code in a CSI is typed.
  EXPECT_FALSE(Feed("\x1b_Gi=7;OK\x1b\\").answers.kittyGraphics);
  EXPECT_FALSE(Feed("\x1b_Gi=31;ENOENT:no\x1b\\").answers.kittyGraphics);
  EXPECT_EQ(Feed("\x1b[15~\x1b[\x01").keys, "\x1b[15~\x1b[\x01");
}

// Given up on, a piece of a sequence is dropped, a reply's or a key's alike (no key is cut
// by a terminal); an introducer alone was a key.
TEST(TerminalQueries, TimeOutDropsAPieceAndKeepsAnIntroducer) {
  TerminalAnswers answers;
  for (const std::string_view begun :
       {"\x1b_Gi=31", "\x1bP>|kit", "\x1b[?62;4", "\x1b[6;20", "\x1b[1;5"}) {
    std::deque<std::uint8_t> keys;
    InputSplitter splitter;
    for (const char c : begun)
      SplitInput(splitter, static_cast<std::uint8_t>(c), answers, keys);
    InputTimedOut(splitter, keys);
    EXPECT_TRUE(keys.empty()) << begun.substr(1);
    EXPECT_TRUE(splitter.held.empty());
  }
  for (const std::string_view introducer : {"\x1b", "\x1b[", "\x1bP", "\x1b_"}) {
    std::deque<std::uint8_t> keys;
    InputSplitter splitter;
    for (const char c : introducer)
      SplitInput(splitter, static_cast<std::uint8_t>(c), answers, keys);
    InputTimedOut(splitter, keys);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), introducer);
  }
  EXPECT_FALSE(answers.answered);
}

TEST(TerminalQueries, EachRoundEndsWithTheStatusRequestAndOnlyTheSecondHasStrings) {
  const std::string first = FirstQueries();
  EXPECT_NE(first.find(kUtf8Probe), std::string::npos);
  EXPECT_EQ(FirstQueries(Utf8Probe::No).find(kUtf8Probe), std::string::npos);
  const std::string_view second = SecondQueries();
  for (const std::string_view round : {std::string_view(first), second}) {
    EXPECT_TRUE(round.ends_with("\x1b[H\x1b[5n"));
  }
  // The first round: no APC or DCS string, which a multiplexer would show as a title.
  EXPECT_EQ(first.find("\x1b_"), std::string_view::npos);
  EXPECT_EQ(first.find("\x1bP"), std::string_view::npos);
  EXPECT_NE(first.find("\x1b[>c"), std::string_view::npos);
  EXPECT_NE(second.find("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"), std::string_view::npos);
  const auto set = second.find("\x1b[48:2::1:2:3m");
  const auto ask = second.find("\x1bP$qm\x1b\\");
  const auto reset = second.find("\x1b[0m");
  ASSERT_NE(set, std::string_view::npos);
  EXPECT_LT(set, ask);
  EXPECT_LT(ask, reset);
  // What a terminal sends back for the queries reads as replies in full.
  EXPECT_EQ(Feed(kKitty).keys, "");
}

// The answers that say which terminal it is, and what it then needs; the environment is a
// hint where nothing answered, and a multiplexer's is taken whatever answered.
TEST(TerminalQueries, TerminalsKnownByTheirAnswers) {
  const TerminalEnvironment plain{"xterm-256color", "", false};
  struct Case {
    const char* name;
    std::string_view replies;
    TerminalEnvironment environment;
    const char* terminal;  // the row, or "" for none
    TerminalQuirks quirks;
  };
  const Case cases[] = {
      {"tmux by XTVERSION",
       "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[0n",
       plain,
       "tmux",
       {.multiplexer = true}},
      {"screen by DA2",
       "\x1b[>83;40800;0c\x1b[?62;1c\x1b[0n",
       plain,
       "screen",
       {.multiplexer = true, .noAlternateScreen = true}},
      {"mlterm by DA2",
       "\x1b[>24;279;0c\x1b[?1049;2$y\x1b[?63;4c\x1b[0n",
       plain,
       "mlterm",
       {.opaqueFrames = true}},
      {"mosh by DA2", "\x1b[>1;10;0c\x1b[?62c\x1b[0n", plain, "mosh", {.noAlternateScreen = true}},
      {"emacs by its cursor report",
       "\x1b[1;1R",
       plain,
       "emacs",
       {.statusByCursorReport = true, .noAlternateScreen = true}},
      {"no alternate screen by DECRQM",
       "\x1b[?1049;0$y\x1b[?62c\x1b[0n",
       plain,
       "",
       {.noAlternateScreen = true}},
      {"xterm", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?1049;2$y\x1b[0n", plain, "", {}},
      {"kitty's version before TERM",
       "\x1bP>|kitty(0.26.5)\x1b\\\x1b[0n",
       {"tmux-256color", "", false},
       "kitty",
       {.multiplexer = true}},
      {"TMUX set, nothing answered",
       "",
       {"xterm-256color", "", true},
       "tmux",
       {.multiplexer = true}},
      {"the console by TERM",
       "\x1b[?6c\x1b[0n",
       {"linux", "", false},
       "linux",
       {.consoleFont = true}},
      {"xterm in an ISO-8859-1 locale",
       "\x1bP>|XTerm(379)\x1b\\\x1b[0n",
       {"xterm", "", false, false, "ISO-8859-1"},
       "",
       {.noUtf8 = true}},
      {"the C locale",
       "\x1b[0n",
       {"xterm", "", false, false, "ANSI_X3.4-1968"},
       "",
       {.noUtf8 = true}},
      {"the UTF-8 probe's character took two columns",
       "\x1b[2;3R\x1b[0n",
       plain,
       "",
       {.noUtf8 = true}},
      {"the UTF-8 probe's character took one", "\x1b[2;2R\x1b[0n", plain, "", {}},
      {"UTF-8 spelt utf8", "\x1b[0n", {"xterm", "", false, false, "utf8"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Split split = Feed(c.replies);
    EXPECT_EQ(split.keys, "");
    const TerminalRow* row = RecogniseTerminal(split.answers, c.environment);
    EXPECT_EQ(row != nullptr ? row->name : "", std::string_view(c.terminal));
    EXPECT_EQ(QuirksOf(split.answers, c.environment), c.quirks);
    EXPECT_EQ(SecondRound(split.answers, c.environment), !c.quirks.multiplexer);
  }
}

// A cursor report is a reply, and a status reply, except where it has a modified F3's form
// or is on row 2, the UTF-8 probe's.
TEST(TerminalQueries, CursorReportsAreStatusRepliesAndModifiedF3IsAKey) {
  const Split split = Feed("\x1b[1;1R\x1b[12;40R\x1b[1;2R\x1b[2;3R\x1b[1;5Rx");
  EXPECT_EQ(split.keys, "\x1b[1;2R\x1b[1;5Rx");
  EXPECT_EQ(split.answers.statusReplies, 2u) << "the UTF-8 probe's report is no status reply";
  EXPECT_EQ(split.answers.utf8Columns, 2);
  EXPECT_TRUE(split.answers.statusByCursorReport);
  EXPECT_TRUE(split.answers.answered);
}

TEST(TerminalQueries, ChoiceOfPictures) {
  TerminalAnswers kitty;
  kitty.answered = kitty.kittyGraphics = kitty.sixel = true;
  TerminalAnswers sixel;
  sixel.answered = sixel.sixel = true;
  TerminalAnswers iterm;
  iterm.answered = true;
  iterm.version = "iTerm2 3.5.0";
  TerminalAnswers wezterm = iterm;
  wezterm.version = "WezTerm 20240203";
  TerminalAnswers quiet;
  TerminalAnswers tmux = sixel;
  tmux.version = "tmux 3.3a";
  TerminalAnswers namedOther = iterm;
  namedOther.version = "XTerm(379)";
  const TerminalEnvironment plain{"xterm-256color", "", false};
  const TerminalEnvironment itermEnv{"xterm-256color", "iTerm.app", false};
  struct Case {
    PixelProtocol requested;
    TerminalAnswers answers;
    TerminalEnvironment environment;
    PixelProtocol chosen;
  };
  const Case cases[] = {
      {PixelProtocol::Auto, kitty, plain, PixelProtocol::Kitty},
      {PixelProtocol::Auto, sixel, plain, PixelProtocol::Sixel},
      {PixelProtocol::Auto, iterm, plain, PixelProtocol::Iterm},
      {PixelProtocol::Auto, wezterm, plain, PixelProtocol::Iterm},
      {PixelProtocol::Auto, quiet, plain, PixelProtocol::Cells},
      {PixelProtocol::Auto, quiet, itermEnv, PixelProtocol::Iterm},       // no XTVERSION: the name
      {PixelProtocol::Auto, namedOther, itermEnv, PixelProtocol::Cells},  // XTVERSION first
      {PixelProtocol::Auto, kitty, {"xterm-kitty", "", true}, PixelProtocol::Cells},
      {PixelProtocol::Auto, sixel, {"screen-256color", "", false}, PixelProtocol::Cells},
      {PixelProtocol::Auto, sixel, {"tmux-256color", "", false}, PixelProtocol::Cells},
      {PixelProtocol::Auto, sixel, {"xterm", "", false, true}, PixelProtocol::Cells},  // STY
      // tmux reached with TERM and TMUX gone (env -i, sudo, ssh): its answers tell.
      {PixelProtocol::Auto, tmux, plain, PixelProtocol::Cells},
      {PixelProtocol::Sixel, kitty, plain, PixelProtocol::Sixel},
      {PixelProtocol::Kitty, quiet, {"tmux", "", true}, PixelProtocol::Kitty},
      {PixelProtocol::Cells, kitty, plain, PixelProtocol::Cells},
      {PixelProtocol::Iterm, quiet, plain, PixelProtocol::Iterm},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ChoosePixelProtocol(c.requested, c.answers, c.environment), c.chosen) << "case " << i;
  }
}

TEST(TerminalQueries, CellSizeFromTheKernelElseTheReplies) {
  TerminalAnswers cell;
  cell.cellWidth_px = 9;
  cell.cellHeight_px = 20;
  TerminalAnswers area;
  area.textWidth_px = 1000;
  area.textHeight_px = 600;
  // xterm counts its border in: 804 × 514 for 100 × 30 cells of 8 × 17.
  EXPECT_EQ(CellSizeOf(100, 30, 804, 514, cell), (CellSize{8, 17}));
  EXPECT_EQ(CellSizeOf(100, 30, 0, 0, cell), (CellSize{9, 20}));
  EXPECT_EQ(CellSizeOf(100, 30, 0, 0, area), (CellSize{10, 20}));
  EXPECT_EQ(CellSizeOf(100, 30, 0, 0, {}), (CellSize{}));
  EXPECT_EQ(CellSizeOf(0, 30, 804, 514, cell), (CellSize{}));
}

}  // namespace
}  // namespace host::terminal
