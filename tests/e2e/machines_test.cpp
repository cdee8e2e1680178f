// The machine the command line describes: what it refuses before the run, the start
// screen it loads, and what the program finds in the BIOS data area at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/host/command_line.h"
#include "platform/pc/bios_data_area.h"
#include "platform/session.h"
#include "tests/e2e/observed_run.h"

namespace {

using namespace testing_support;
using Strings = std::vector<std::string>;

// The directory is made on the first call and shared by every later one in the process, so two
// files given the same name would overwrite each other.
std::filesystem::path ScreenFile(const std::string& name) {
  static const auto dir = TempDir("screen-files");
  return dir / name;
}

// Binary mode keeps CR, LF and invalid bytes as given. The stream is a temporary, closed at the
// end of its statement, so the bytes are in the file before the path is returned.
std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
  const auto path = ScreenFile(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i)
    all += text;
  return all;
}

// Each case runs the real binary with a trace requested. A refusal shows as exit code 2, one line
// on standard error that names the option, nothing on standard output and no trace file.
TEST(CommandLine, OutOfRangeValuesAreRefusedBeforeTheRun) {
  struct Case {
    Strings args;
    std::string option;  // the option the message must start with
  };
  // 81 characters are one more than an 80-column row holds. The line before them fits, so the
  // fault lies past the first line.
  const auto longLine = WriteFile("long.txt", "fits\n" + std::string(81, 'x') + "\n");
  // 41 characters would fit an 80-column row; the case using this file starts in a 40-column mode,
  // where they are one too many.
  const auto longIn40 = WriteFile("long40.txt", std::string(41, 'x'));
  // Twenty-five full lines fill the page and the 26th has text of its own, so it can't pass for an
  // optional last line end.
  const auto tooMany = WriteFile("lines26.txt", Repeat("line\n", 25) + "line 26\n");
  // Empty lines take up rows too: 26 line ends with no text at all are still more than 25 rows.
  const auto blankTooMany = WriteFile("blank26.txt", Repeat("\n", 26));
  // In UTF-8 the byte E9 opens a three-byte sequence, and the line feed after it is no
  // continuation byte.
  const auto notUtf8 = WriteFile("latin1.txt", "caf\xE9\n");
  // C0 AF spells '/' (2Fh) in two bytes where one is enough, a form UTF-8 forbids. A decoder that
  // merely put the bits together would accept it.
  const auto overlong = WriteFile("overlong.txt", "\xC0\xAF");
  const auto tab = WriteFile("tab.txt", "a\tb\n");
  // A carriage return counts as part of a line end when a line feed follows it; here a letter
  // does.
  const auto loneCr = WriteFile("cr.txt", "a\rb\n");
  // The euro sign is valid UTF-8 but has no place in code page 437. The literal is split before
  // the 5 because a hexadecimal escape takes every hex digit that follows, and \xAC5 would not fit
  // in a char.
  const auto noCp437 = WriteFile("euro.txt",
                                 "price: \xE2\x82\xAC"
                                 "5\n");
  // 999 pairs and one odd byte make 1999 bytes, which is neither an 80x25 page (4000) nor a 40x25
  // one (2000). FFh never occurs in UTF-8, so the file can't pass as text either.
  const auto shortCells =
      WriteFile("short.cells", Repeat(std::string("\xFF\x07", 2), 999) + "\xFF");
  // A FIFO with no writer, which an open would wait on for ever, and a file far larger than
  // any screen, which must not be read.
  const auto fifo = ScreenFile("fifo");
  // Without the FIFO the case would still see a refusal, but for a missing file, and would prove
  // nothing about blocking.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto huge = WriteFile("huge.txt", "");
  // Sets the length to 4294967296 bytes without writing them. The one is a std::uintmax_t because
  // shifting a 32-bit int by 32 is undefined.
  std::filesystem::resize_file(huge, std::uintmax_t{1} << 32);
  // The first two arguments of a case label its failures, so every case needs at least two.
  for (const Case& c : {
           Case{{"--adapter", "cga", "--start-mode", "03h-43"}, "--start-mode"},
           Case{{"--adapter", "ega200", "--start-mode", "03h-43"}, "--start-mode"},
           Case{{"--adapter", "ega", "--start-mode", "03h-50"}, "--start-mode"},
           Case{{"--adapter", "mcga", "--start-mode", "07h"}, "--start-mode"},
           Case{{"--adapter", "hercules", "--start-mode", "01h"}, "--start-mode"},
           Case{{"--adapter", "mda", "--start-mode", "03h"}, "--start-mode"},
           // The option order does not matter.
           Case{{"--start-mode", "03h", "--adapter", "mda"}, "--start-mode"},
           Case{{"--start-mode", "07h", "--adapter", "ega"}, "--start-mode"},
           Case{{"--start-mode", "03h-44"}, "--start-mode"},
           Case{{"--adapter", "pga"}, "--adapter"},
           Case{{"--start-cursor", "26,1"}, "--start-cursor"},
           Case{{"--start-cursor", "1,81"}, "--start-cursor"},
           Case{{"--start-cursor", "0,1"}, "--start-cursor"},
           Case{{"--start-cursor", "5"}, "--start-cursor"},
           Case{{"--start-cursor", "1,41", "--start-mode", "01h"}, "--start-cursor"},
           Case{{"--start-mode", "03h-43", "--start-cursor", "44,1"}, "--start-cursor"},
           Case{{"--start-page", "8"}, "--start-page"},
           Case{{"--start-page", "-1"}, "--start-page"},
           Case{{"--start-mode", "03h-43", "--start-page", "4"}, "--start-page"},
           Case{{"--start-mode", "03h-50", "--start-page", "4"}, "--start-page"},
           Case{{"--adapter", "cga", "--start-page", "4"}, "--start-page"},
           Case{{"--adapter", "mda", "--start-page", "1"}, "--start-page"},
           Case{{"--start-time", "12:60:00"}, "--start-time"},
           Case{{"--start-time", "7:00:00"}, "--start-time"},
           Case{{"--dos-version", "2"}, "--dos-version"},
           Case{{"--dos-version", "10.0"}, "--dos-version"},
           Case{{"--dos-version", "2.100"}, "--dos-version"},
           Case{{"--press", "1:ctrl-brake"}, "--press"},
           Case{{"--press", "1:f4294967297"}, "--press"},  // once wrapped round to F1
           // Found by the fuzzer: a function-key number too large for an int.
           Case{{"--press", "5:f122222222222222222222222222222222"}, "--press"},
           Case{{"--press", "1:f13"}, "--press"},
           Case{{"--start-screen", "/nonexistent/screen.txt"}, "--start-screen"},
           Case{{"--start-screen", longLine.string()}, "--start-screen"},
           Case{{"--start-mode", "01h", "--start-screen", longIn40.string()}, "--start-screen"},
           Case{{"--start-screen", tooMany.string()}, "--start-screen"},
           Case{{"--start-screen", blankTooMany.string()}, "--start-screen"},
           Case{{"--start-screen", notUtf8.string()}, "--start-screen"},
           Case{{"--start-screen", overlong.string()}, "--start-screen"},
           Case{{"--start-screen", noCp437.string()}, "--start-screen"},
           Case{{"--start-screen", tab.string()}, "--start-screen"},
           Case{{"--start-screen", loneCr.string()}, "--start-screen"},
           Case{{"--start-screen", shortCells.string()}, "--start-screen"},
           Case{{"--start-screen", fifo.string()}, "--start-screen"},
           Case{{"--start-screen", huge.string()}, "--start-screen"},
           // Control characters in a value are not written to the terminal as they are.
           Case{{"--adapter", "vga\n\x1b[2J\x7f\xc2\x9b\x01"}, "--adapter"},
           Case{{"--start-screen", "no\rsuch\x1b]0;file\a"}, "--start-screen"},
           // 4000 bytes are an 80x25 page, not a 40x25 one.
           Case{{"--start-mode", "01h", "--start-screen",
                 WriteFile("80x25.cells", Repeat("\xDB\x1E", 2000)).string()},
                "--start-screen"},
       }) {
    // A new directory for each case, so that a trace found there can only come from that case's
    // run.
    const auto dir = TempDir("refused");
    Strings args{"--display", "none",    "--clock",
                 "virtual",   "--trace", (dir / "trace.jsonl").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = RunMazewalk(args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " -> " + result.err);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // For a bad start mode, for instance, the text must begin "mazewalk: --start-mode: ".
    EXPECT_TRUE(result.err.starts_with("mazewalk: " + c.option + ": "));
    // The first line feed must also be the last byte. On empty text both sides would be npos and
    // agree, so it is the prefix check above that catches a silent refusal.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    // The cast matters where char is signed: a byte from 80h up would be negative and count as
    // below 20h. 9Bh is looked for as well because it is the one-byte form of the ESC [ that opens
    // a terminal sequence.
    EXPECT_TRUE(std::none_of(result.err.begin(), result.err.end(), [](char byte) {
      return (static_cast<unsigned char>(byte) < 0x20 && byte != '\n') || byte == 0x7F ||
             byte == '\x9B';
    })) << "no control characters";
    EXPECT_FALSE(std::filesystem::exists(dir / "trace.jsonl")) << "the run never started";
  }
}

// Values at the edge of what each adapter and mode allows, the counterpart of the refusals above.
// Only exit code 2 is ruled out, so a run that starts and later ends with another code still
// counts as accepted.
TEST(CommandLine, CombinationsTheMachineHasAreAccepted) {
  for (const Strings& args : {
           Strings{"--adapter", "ega", "--start-mode", "03h-43", "--start-page", "3",
                   "--start-cursor", "43,80"},
           Strings{"--start-mode", "03h-50", "--start-cursor", "50,80", "--start-page", "3"},
           Strings{"--start-mode", "01h", "--start-page", "7", "--start-cursor", "25,40"},
           Strings{"--adapter", "cga", "--start-mode", "01h", "--start-page", "7"},
           Strings{"--adapter", "cga", "--start-page", "3"},
           Strings{"--start-mode", "07h", "--start-page", "7"},
           Strings{"--adapter", "mcga", "--start-page", "7"},
           Strings{"--adapter", "hercules"},
           Strings{"--adapter", "mda", "--start-mode", "07h"},
           Strings{"--press", "0.5:ctrl-break"},
       }) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    // The key at one second is common to all cases. A case's own options follow it, so the last
    // one gives --press twice.
    Strings all{"--display", "none", "--clock", "virtual", "--press", "1"};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = RunMazewalk(all);
    EXPECT_NE(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err.find("mazewalk:"), std::string::npos) << run.err;
  }
}

// Loads start screens as text and as raw cells, then compares the page byte by byte with what the
// run captured.
TEST(StartScreen, TextAndRawCellsBecomeTheStartPage) {
  // Text: CR LF or LF line ends, the last one optional, a byte order mark skipped; the
  // rest of the page blank.
  const std::string boxes = "\u250C\u2500\u2510 caf\u00E9 \u263A \u2591\u2592\u2593 \u2502";
  // The same 16 characters as above, one byte each, as they must stand in the page.
  const std::string boxesCp437 = "\xDA\xC4\xBF caf\x82 \x01 \xB0\xB1\xB2 \xB3";
  const auto text =
      WriteFile("screen.txt", "\xEF\xBB\xBFtop line\r\n\n  third, indented\n" +
                                  std::string(80, '#') + "\n" + boxes + "\nlast line, no line end");
  // Raw cells: every attribute kept.
  std::string raw;
  // 2000 cells go through all 256 attributes more than seven times. Cell 300, for example, holds
  // 'O' (300 % 26 = 14) with attribute 2Ch (300 % 256 = 44). As 80 is no multiple of 26,
  // neighbouring rows differ and a shifted row would show.
  for (int i = 0; i < 80 * 25; ++i) {
    raw += static_cast<char>('A' + i % 26);
    raw += static_cast<char>(i % 256);
  }
  const auto cells = WriteFile("screen.cells", raw);
  std::string raw40;
  for (int i = 0; i < 40 * 25; ++i)
    raw40 += std::string{static_cast<char>('a' + i % 26), '\x1F'};
  const auto cells40 = WriteFile("screen40.cells", raw40);
  std::string raw43;
  for (int i = 0; i < 80 * 43; ++i)
    raw43 += std::string{static_cast<char>('0' + i % 10), '\x4E'};
  const auto cells43 = WriteFile("screen43.cells", raw43);

  // The page the text file should give, starting from 2000 spaces with attribute 07h; put then
  // lays the lines over it.
  std::string expectedText(80 * 25 * 2, '\0');
  for (int i = 0; i < 80 * 25; ++i) {
    expectedText[static_cast<std::size_t>(2 * i)] = ' ';
    expectedText[static_cast<std::size_t>(2 * i + 1)] = '\x07';
  }
  // Rows count from 0 here and take 160 bytes each. Only the even offsets are written, so
  // attributes stay 07h: the 't' of "  third" goes to 2 * 160 + 2 * 2 = 324.
  const auto put = [&expectedText](int row, const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      expectedText[static_cast<std::size_t>(row * 160) + 2 * i] = line[i];
    }
  };
  put(0, "top line");
  // Row 1 is left blank, for the empty line in the file.
  put(2, "  third, indented");
  // A line of exactly 80 characters must not wrap: its line end leads to row 4, with no empty row
  // between.
  put(3, std::string(80, '#'));
  put(4, boxesCp437);
  put(5, "last line, no line end");

  struct Case {
    Strings args;
    std::string expected;
  };
  for (const Case& c : {
           Case{{"--start-screen", text.string()}, expectedText},
           Case{{"--start-screen", cells.string()}, raw},
           Case{{"--start-screen", cells.string(), "--start-page", "5"}, raw},
           Case{{"--start-mode", "01h", "--start-screen", cells40.string()}, raw40},
           Case{{"--start-mode", "03h-43", "--start-screen", cells43.string()}, raw43},
           Case{{"--adapter", "mda", "--start-screen", cells.string()}, raw},
       }) {
    SCOPED_TRACE(c.args.back());
    Strings args = c.args;
    // The key at one second lets the run end.
    args.insert(args.end(), {"--press", "1"});
    // With no graphics the screen stays; with them it is captured before the first switch.
    const bool noGraphics = c.args[0] == "--adapter";
    const auto run = Observe("screen", args);
    // The choice goes by position: a case that begins with --adapter is taken as having no
    // graphics, and the start mode is looked for in the second argument. The 43-row mode is
    // captured under the plain 03h name.
    const auto captured = ReadFile(run.dir / (noGraphics           ? "001-end.cells"
                                              : c.args[1] == "01h" ? "001-01h.cells"
                                                                   : "001-03h.cells"));
    if (noGraphics) {
      // Everything but row 25, which the end of run blanks.
      ASSERT_EQ(captured.size(), c.expected.size());
      // 24 rows of 160 bytes are the first 3840 of the page's 4000.
      EXPECT_EQ(captured.substr(0, 24 * 160), c.expected.substr(0, 24 * 160));
    } else {
      EXPECT_EQ(captured, c.expected);
    }
    // Only the text case expects this page, so only there is the text capture compared with the
    // characters that went in.
    if (c.expected == expectedText) {
      const auto lines = ReadLines(run.dir / "001-03h.txt");
      ASSERT_EQ(lines.size(), 25u);
      // Index 4 is the fifth row. The 16 is the number of characters in boxes; its size() would be
      // larger, since most of them take several bytes in UTF-8.
      EXPECT_EQ(lines[4], boxes + std::string(80 - 16, ' ')) << "and back to the same text";
    }
  }
}

// What the program meets in the BIOS data area, from the command line to the booted
// machine.
TEST(StartUp, TheDataAreaFollowsTheAdapterAndTheStartOptions) {
  struct Case {
    Strings args;
    int videoBits = 0;  // equipment word bits 4-5
    int mode = 0;
    std::uint16_t segment = 0;
    int columns = 0;
    int rowsMinusOne = 0;
    int page = 0;
  };
  // Unlike the other tests here, this one parses the options and starts the session inside the
  // test process, so that the machine's memory can be read directly.
  for (const Case& c : {
           Case{{}, 0x20, 0x03, 0xB800, 80, 24, 0},
           Case{{"--adapter", "ega"}, 0x20, 0x03, 0xB800, 80, 24, 0},
           Case{{"--adapter", "cga", "--start-mode", "01h"}, 0x10, 0x01, 0xB800, 40, 24, 0},
           Case{{"--adapter", "mcga", "--start-page", "2"}, 0x20, 0x03, 0xB800, 80, 24, 2},
           Case{{"--adapter", "mda"}, 0x30, 0x07, 0xB000, 80, 24, 0},
           Case{{"--adapter", "hercules"}, 0x30, 0x07, 0xB000, 80, 24, 0},
           Case{{"--start-mode", "07h", "--start-page", "6"}, 0x30, 0x07, 0xB000, 80, 24, 6},
           Case{{"--start-mode", "03h-43", "--start-page", "3"}, 0x20, 0x03, 0xB800, 80, 42, 3},
           Case{{"--start-mode", "03h-50"}, 0x20, 0x03, 0xB800, 80, 49, 0},
       }) {
    SCOPED_TRACE(c.args.empty() ? "defaults" : c.args[0] + " " + c.args[1]);
    Strings args{"mazewalk", "--display", "none", "--clock", "virtual"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The pointers refer to the strings in args, which must stay unchanged until the parser is
    // done. No null pointer closes the list; its length is passed instead.
    std::vector<const char*> argv;
    for (const auto& arg : args)
      argv.push_back(arg.c_str());
    const auto parsed = host::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(parsed.error, "");
    std::string error;
    ASSERT_TRUE(platform::StartSession(parsed.options, error)) << error;
    platform::Session& session = platform::TheSession();
    const pc::Memory& memory = session.machine.memory;
    // Bits 4-5 hold the initial video mode: 10h is 40-column colour, 20h is 80-column colour and
    // 30h is monochrome.
    EXPECT_EQ(pc::bda::Word(memory, pc::bda::kEquipmentWord) & 0x30, c.videoBits);
    EXPECT_EQ(pc::bda::Byte(memory, pc::bda::kVideoMode), c.mode);
    // The segment is checked in the display's own mode, so the data area and the display must
    // agree.
    EXPECT_EQ(session.machine.display.mode.segment, c.segment);
    EXPECT_EQ(pc::bda::Word(memory, pc::bda::kScreenColumns), c.columns);
    EXPECT_EQ(pc::bda::Byte(memory, pc::bda::kScreenRowsMinusOne), c.rowsMinusOne);
    EXPECT_EQ(pc::bda::Byte(memory, pc::bda::kActivePage), c.page);
    // The CRT controller's port follows from the segment, so the table has no column for it: 3B4h
    // for monochrome at B000h, 3D4h for colour at B800h.
    EXPECT_EQ(pc::bda::Word(memory, pc::bda::kCrtcPort), c.segment == 0xB000 ? 0x3B4 : 0x3D4);
    // The next case starts another session in this same process, so the host is stopped first.
    host::StopHost(session.host, {});
  }
}

}  // namespace
