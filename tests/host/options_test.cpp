// The command line's display options: what each value stores and which values are refused.
#include "platform/host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/help.h"

namespace host {
namespace {

// Stands in for the shell: the program name goes in as argument 0, then the strings are handed
// over as C pointers. The insertion must come first, because it can move the strings and leave
// earlier pointers dangling. The pointers refer to this function's own copy of args, which lives
// until the parser has returned.
ParsedCommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "mazewalk");
  std::vector<const char*> argv;
  for (const auto& arg : args)
    argv.push_back(arg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(DisplayOptions, EachValueIsStored) {
  // One command line and the options it must give. Each row states all five fields, so an option
  // that also changed one it has no business with would fail the row.
  struct Row {
    std::vector<std::string> args;
    std::optional<DisplayKind> display;
    PixelProtocol pixels;
    CellStyle cells;
    bool fullscreen;
    std::optional<std::uint64_t> windowId;
  };
  constexpr auto kUnset = std::nullopt;
  // Values are given both as a separate word and after "=". When an option is repeated the last
  // value stands, so kitty followed by sixel gives Sixel, and a second --fullscreen leaves it on.
  // Window ids may be decimal or hexadecimal with either case of prefix and digits: 0x1F is 16 +
  // 15 = 31. The last row is 2^64 - 1, the largest id the field can hold.
  const Row rows[] = {
      {{}, kUnset, PixelProtocol::Auto, CellStyle::Auto, false, kUnset},
      {{"--display", "window", "--fullscreen"},
       DisplayKind::Window,
       PixelProtocol::Auto,
       CellStyle::Auto,
       true,
       kUnset},
      {{"--display=terminal", "--pixels", "kitty", "--cells", "halfblock"},
       DisplayKind::Terminal,
       PixelProtocol::Kitty,
       CellStyle::HalfBlock,
       false,
       kUnset},
      {{"--pixels", "sixel", "--cells", "quadrant"},
       kUnset,
       PixelProtocol::Sixel,
       CellStyle::Quadrant,
       false,
       kUnset},
      {{"--pixels", "iterm", "--cells", "braille"},
       kUnset,
       PixelProtocol::Iterm,
       CellStyle::Braille,
       false,
       kUnset},
      {{"--pixels=cells", "--cells=ascii"},
       kUnset,
       PixelProtocol::Cells,
       CellStyle::Ascii,
       false,
       kUnset},
      {{"--pixels", "kitty", "--fullscreen", "--pixels", "sixel", "--fullscreen"},
       kUnset,
       PixelProtocol::Sixel,
       CellStyle::Auto,
       true,
       kUnset},
      {{"--window-id", "12345"}, kUnset, PixelProtocol::Auto, CellStyle::Auto, false, 12345},
      {{"--window-id=0x1F"}, kUnset, PixelProtocol::Auto, CellStyle::Auto, false, 31},
      {{"--window-id", "0XfF"}, kUnset, PixelProtocol::Auto, CellStyle::Auto, false, 255},
      {{"--window-id", "18446744073709551615"},
       kUnset,
       PixelProtocol::Auto,
       CellStyle::Auto,
       false,
       18446744073709551615u},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const auto& arg : row.args)
      joined += arg + " ";
    SCOPED_TRACE(joined);
    const auto parsed = Parse(row.args);
    // A refused command line ends the whole test here, before its options are compared, and the
    // rows after it are not tried.
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.display, row.display);
    EXPECT_EQ(parsed.options.pixelProtocol, row.pixels);
    EXPECT_EQ(parsed.options.cells, row.cells);
    EXPECT_EQ(parsed.options.fullscreen, row.fullscreen);
    EXPECT_EQ(parsed.options.windowId, row.windowId);
  }
}

TEST(DisplayOptions, TheFrameRateIsTheDefaultOrAsGiven) {
  EXPECT_EQ(Parse({}).options.framesPerSecond, kDefaultFramesPerSecond);
  // 1 and 60 are the ends of the accepted range; 0 and 61 are among the refused values in
  // BadValuesAreRefusedInOneLine.
  for (const int fps : {1, 24, 60}) {
    const auto parsed = Parse({"--fps", std::to_string(fps)});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.framesPerSecond, fps);
  }
  EXPECT_EQ(Parse({"--fps=12"}).options.framesPerSecond, 12);
  // Alone, as xscreensaver gives it to its hacks: the default, and the next option read.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-fps"}, {"--fps", "--speed", "2"}, {"-root", "-fps"}}) {
    // In "--fps --speed 2" the word after --fps is an option, so it must not be taken as the rate,
    // which would be an error. With "-fps 10" below, the next word is a number and is taken.
    const auto parsed = Parse(args);
    EXPECT_EQ(parsed.error, "") << args[0];
    EXPECT_EQ(parsed.options.framesPerSecond, kDefaultFramesPerSecond) << args[0];
  }
  EXPECT_EQ(Parse({"-fps", "10"}).options.framesPerSecond, 10);
}

TEST(DisplayOptions, BadValuesAreRefusedInOneLine) {
  for (const std::vector<std::string>& args : {
           // The first element spells out its type because the compiler deduces the list's element
           // type from it; the bare braces after it could not supply one. The ids cover zero,
           // signs, a prefix with no digits, a stray letter, and 2^64, one more than fits. The
           // names show that only the exact command line spelling counts: "halfblock" is accepted
           // above, "half-block" is not.
           std::vector<std::string>{"--window-id", "0"},
           {"--window-id", "-1"},
           {"--window-id", "+1"},
           {"--window-id", "0x"},
           {"--window-id", "0x-1"},
           {"--window-id", "0x1g"},
           {"--window-id", "1e3"},
           {"--window-id", "18446744073709551616"},
           {"--window-id="},
           {"--pixels", "PixelProtocol::Kitty"},
           {"--cells", "half-block"},
           {"--display", "windows"},
           {"--fps", "0"},
           {"--fps", "61"},
           {"--fps", "2.5"},
           {"--fps=-3"},
           {"--fps="},
       }) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const auto parsed = Parse(args);
    // Cuts "--fps=-3" down to "--fps", so its error must begin with "--fps: ". Without a "=" find
    // returns npos and substr keeps the whole word.
    const std::string option = args[0].substr(0, args[0].find('='));
    EXPECT_TRUE(parsed.error.starts_with(option + ": ")) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

// xscreensaver's hacks take -root, -window, -window-id ID and -fps, single-dash or double;
// of the first three the last given says where the picture goes.
TEST(DisplayOptions, TheHacksOptionsInEitherFormTheLastWhereTheWindowIs) {
  struct Row {
    std::vector<std::string> args;
    std::optional<DisplayKind> display;
    bool root;
    std::optional<std::uint64_t> windowId;
  };
  // The rows come in opposite orders to show what each option undoes. A later -window or
  // -window-id clears root, and a later --root drops the window id. The display kind is not
  // dropped: "-window -root" ends with both Window and root set, the same result as "--root
  // --display window".
  const Row rows[] = {
      {{"-root"}, std::nullopt, true, std::nullopt},
      {{"--root", "-fps"}, std::nullopt, true, std::nullopt},
      {{"-window"}, DisplayKind::Window, false, std::nullopt},
      {{"--window", "--fps"}, DisplayKind::Window, false, std::nullopt},
      {{"-window-id", "0x2a"}, std::nullopt, false, 42},
      {{"-root", "-window-id", "42"}, std::nullopt, false, 42},
      {{"--window-id=42", "--root"}, std::nullopt, true, std::nullopt},
      {{"-root", "-window"}, DisplayKind::Window, false, std::nullopt},
      {{"-window", "-root"}, DisplayKind::Window, true, std::nullopt},
      {{"--root", "--display", "window"}, DisplayKind::Window, true, std::nullopt},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const auto& arg : row.args)
      joined += arg + " ";
    SCOPED_TRACE(joined);
    const auto parsed = Parse(row.args);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.display, row.display);
    EXPECT_EQ(parsed.options.root, row.root);
    EXPECT_EQ(parsed.options.windowId, row.windowId);
  }
  // Root goes with the window display, as the last row shows, but with the terminal the whole
  // command line is refused.
  EXPECT_EQ(Parse({"--root", "--display", "terminal"}).error,
            "--root: draws on a window; it cannot go with another --display");
  // The single-dash form takes its value only as the next word. With "=" attached the whole word
  // is looked up as a name, and the message quotes it in full.
  EXPECT_EQ(Parse({"-fps=1"}).error, "unknown option '-fps=1' (see --help)");
}

// A lone -- ends the options; mazewalk takes no other arguments.
TEST(CommandLine, DoubleDashEndsTheOptionsAndNothingMayFollow) {
  EXPECT_EQ(Parse({"--"}).error, "");
  // Options before the -- keep their effect, and a -- with nothing after it is no error.
  const auto parsed = Parse({"--speed", "2", "--"});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.speed.factor, 2.0);
  EXPECT_EQ(Parse({"--", "--help"}).error,
            "unexpected argument '--help' after -- (mazewalk takes no arguments)");
  // After -- even --help is a plain argument: it is reported as unexpected and must not set the
  // help flag as well.
  EXPECT_FALSE(Parse({"--", "--help"}).help);
  EXPECT_EQ(Parse({"--", "x"}).error,
            "unexpected argument 'x' after -- (mazewalk takes no arguments)");
}

TEST(Help, BothNamesGiveItAndItListsTheShortOne) {
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--speed", "2", "-h"}).help);
  // Asking for help does not end the parsing, so a mistake later on the line is still reported.
  EXPECT_EQ(Parse({"-h", "--bogus"}).error, "unknown option '--bogus' (see --help)");
  const std::string help = HelpText();
  // The newline and two spaces in front tie the match to the start of an entry, so a mention of
  // the option inside another entry's description would not satisfy it.
  EXPECT_NE(help.find("\n  -h, --help "), std::string::npos);
  EXPECT_NE(help.find("\n  -window-id, --window-id ID\n"), std::string::npos);
  EXPECT_NE(help.find("\n  -root, --root "), std::string::npos);
  EXPECT_NE(help.find("\n  --display terminal|none|window\n"), std::string::npos);
  // Goes through the help text line by line, each start being one past the previous newline. The
  // length leaves out the newline itself, so a line of 79 characters passes and one of 80 fails.
  for (std::size_t start = 0, end = 0; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace host
