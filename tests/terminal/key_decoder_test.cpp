#include "platform/host/terminal/talk/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/key_table.h"

namespace host::terminal {
namespace {

// Feeds the bytes as a terminal delivers them, one at a time with the rest already waiting:
// every proper prefix must ask for more, and the whole gives the answer.
KeyDecode Feed(std::string_view bytes) {
  const std::vector<std::uint8_t> all(bytes.begin(), bytes.end());
  for (std::size_t n = 1; n < all.size(); ++n) {
    const KeyDecode partial = DecodeKey(std::span(all).first(n), true);
    EXPECT_EQ(partial.status, KeyDecodeStatus::NeedMore)
        << "prefix of " << n << " bytes of " << testing::PrintToString(std::string(bytes));
    if (partial.status != KeyDecodeStatus::NeedMore) return partial;
  }
  return DecodeKey(all, false);
}

struct KeyCase {
  std::string_view bytes;
  std::uint16_t keyWord;
};

void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    const KeyDecode decoded = Feed(c.bytes);
    const std::string shown = testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(decoded.status, KeyDecodeStatus::Key) << shown;
    EXPECT_EQ(decoded.keyWord, c.keyWord)
        << shown << std::hex << ": got " << decoded.keyWord << ", want " << c.keyWord;
  }
}

using namespace std::string_view_literals;

TEST(KeyDecoder, AsciiAndControlBytes) {
  ExpectKeys({
      {"a", 0x1E61},    {"A", 0x1E41},    {"z", 0x2C7A},    {"1", 0x0231},    {"!", 0x0221},
      {"0", 0x0B30},    {")", 0x0B29},    {"@", 0x0340},    {"^", 0x075E},    {" ", 0x3920},
      {"-", 0x0C2D},    {"_", 0x0C5F},    {"=", 0x0D3D},    {"+", 0x0D2B},    {"[", 0x1A5B},
      {"}", 0x1B7D},    {";", 0x273B},    {"\"", 0x2822},   {"`", 0x2960},    {"~", 0x297E},
      {"\\", 0x2B5C},   {"|", 0x2B7C},    {",", 0x332C},    {">", 0x343E},    {"/", 0x352F},
      {"?", 0x353F},    {"\r", 0x1C0D},   {"\x1b", 0x011B}, {"\x7f", 0x0E08}, {"\x08", 0x0E08},
      {"\t", 0x0F09},   {"\x03", 0x2E03}, {"\x01", 0x1E01}, {"\x1a", 0x2C1A}, {"\n", 0x240A},
      {"\0"sv, 0x0300}, {"\x1c", 0x2B1C}, {"\x1d", 0x1B1D}, {"\x1e", 0x071E}, {"\x1f", 0x0C1F},
  });
}

TEST(KeyDecoder, EveryPrintableCharacterHasItsKeyAndAnAltForm) {
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::string bytes(1, static_cast<char>(c));
    const KeyDecode plain = Feed(bytes);
    ASSERT_EQ(plain.status, KeyDecodeStatus::Key) << c;
    EXPECT_EQ(plain.keyWord & 0xFF, c);
    const int scan = plain.keyWord >> 8;
    EXPECT_NE(scan, 0) << "character " << c;
    const KeyDecode alt = Feed("\x1b" + bytes);
    ASSERT_EQ(alt.status, KeyDecodeStatus::Key) << c;
    if (c == ' ') continue;  // Alt-Space keeps its character
    EXPECT_EQ(alt.keyWord & 0xFF, 0) << c;
    // The digit row moves to its own scan codes under Alt; every other key keeps its own.
    if (scan >= 0x02 && scan <= 0x0D) {
      EXPECT_EQ(alt.keyWord >> 8, scan + 0x76) << c;
    } else {
      EXPECT_EQ(alt.keyWord >> 8, scan) << c;
    }
  }
}

TEST(KeyDecoder, AltKeys) {
  ExpectKeys({
      {"\x1b"
       "a",
       0x1E00},
      {"\x1b"
       "A",
       0x1E00},
      {"\x1b"
       "1",
       0x7800},
      {"\x1b"
       "!",
       0x7800},
      {"\x1b"
       "0",
       0x8100},
      {"\x1b"
       "-",
       0x8200},
      {"\x1b"
       "=",
       0x8300},
      {"\x1b"
       ";",
       0x2700},
      {"\x1b"
       ",",
       0x3300},
      {"\x1b"
       " ",
       0x3920},
      {"\x1b\x7f", 0x0E00},
      {"\x1b\r", 0x1C00},
      {"\x1b\t", 0xA500},
      {"\x1b\x1b", 0x0100},
      {"\x1b\x03", 0x2E00},
      {"\x1b\x1b[A", 0x9800},  // rxvt sends Alt-Up this way
      {"\x1b\x1b[1;5A", 0x9800},
  });
}

TEST(KeyDecoder, FunctionKeysWithModifiers) {
  ExpectKeys({
      {"\x1bOP", 0x3B00},     {"\x1bOQ", 0x3C00},     {"\x1bOR", 0x3D00},
      {"\x1bOS", 0x3E00},     {"\x1b[15~", 0x3F00},   {"\x1b[17~", 0x4000},
      {"\x1b[18~", 0x4100},   {"\x1b[19~", 0x4200},   {"\x1b[20~", 0x4300},
      {"\x1b[21~", 0x4400},   {"\x1b[23~", 0x8500},   {"\x1b[24~", 0x8600},
      {"\x1b[1;2P", 0x5400},  {"\x1b[1;5P", 0x5E00},  {"\x1b[1;3P", 0x6800},
      {"\x1b[1;9P", 0x6800},  {"\x1b[1;7P", 0x6800},  {"\x1bO2P", 0x5400},
      {"\x1b[1;2S", 0x5700},  {"\x1b[15;2~", 0x5800}, {"\x1b[21;5~", 0x6700},
      {"\x1b[19;3~", 0x6F00}, {"\x1b[23;2~", 0x8700}, {"\x1b[24;2~", 0x8800},
      {"\x1b[23;5~", 0x8900}, {"\x1b[24;5~", 0x8A00}, {"\x1b[23;3~", 0x8B00},
      {"\x1b[24;3~", 0x8C00}, {"\x1b[11~", 0x3B00},   {"\x1b[14~", 0x3E00},
      {"\x1b[[A", 0x3B00},    {"\x1b[[B", 0x3C00},    {"\x1b[[E", 0x3F00},
      {"\x1b\x1bOP", 0x6800},
  });
}

TEST(KeyDecoder, GreyKeysAsTheEnhancedReadGivesThem) {
  ExpectKeys({
      {"\x1b[A", 0x48E0},
      {"\x1bOA", 0x48E0},
      {"\x1b[B", 0x50E0},
      {"\x1b[C", 0x4DE0},
      {"\x1b[D", 0x4BE0},
      {"\x1b[H", 0x47E0},
      {"\x1bOH", 0x47E0},
      {"\x1b[F", 0x4FE0},
      {"\x1bOF", 0x4FE0},
      {"\x1b[1;2A", 0x48E0},
      {"\x1b[1;5A", 0x8DE0},
      {"\x1b[1;3A", 0x9800},
      {"\x1b[1;5B", 0x91E0},
      {"\x1b[1;5C", 0x74E0},
      {"\x1b[1;5D", 0x73E0},
      {"\x1b[1;3D", 0x9B00},
      {"\x1b[1;5H", 0x77E0},
      {"\x1b[1;5F", 0x75E0},
      {"\x1b[1;3F", 0x9F00},
      {"\x1bO5A", 0x8DE0},
      {"\x1b[2~", 0x52E0},
      {"\x1b[3~", 0x53E0},
      {"\x1b[5~", 0x49E0},
      {"\x1b[6~", 0x51E0},
      {"\x1b[1~", 0x47E0},
      {"\x1b[4~", 0x4FE0},
      {"\x1b[7~", 0x47E0},
      {"\x1b[8~", 0x4FE0},
      {"\x1b[5;3~", 0x9900},
      {"\x1b[6;5~", 0x76E0},
      {"\x1b[5;5~", 0x84E0},
      {"\x1b[3;5~", 0x93E0},
      {"\x1b[3;3~", 0xA300},
      {"\x1b[2;5~", 0x92E0},
      {"\x1b[2;3~", 0xA200},
      {"\x1b[6;3~", 0xA100},
      {"\x1b[E", 0x4C00},
      {"\x1b[1;5E", 0x8F00},
      // rxvt: Shift and Ctrl arrows, and $ ^ @ for modified editing keys.
      {"\x1b[a", 0x48E0},
      {"\x1bOa", 0x8DE0},
      {"\x1bOd", 0x73E0},
      {"\x1b[3$", 0x53E0},
      {"\x1b[3^", 0x93E0},
      {"\x1b[5@", 0x84E0},
  });
}

TEST(KeyDecoder, TabEnterAndApplicationKeypad) {
  ExpectKeys({
      {"\x1b[Z", 0x0F00},  {"\x1b\x1b[Z", 0xA500}, {"\x1bOM", 0xE00D},  {"\x1bOj", 0x372A},
      {"\x1bOk", 0x4E2B},  {"\x1bOm", 0x4A2D},     {"\x1bOo", 0xE02F},  {"\x1bOp", 0x5230},
      {"\x1bOy", 0x4939},  {"\x1bO5M", 0xE00A},    {"\x1bO3M", 0xA600}, {"\x1bO5j", 0x9600},
      {"\x1bO3j", 0x3700}, {"\x1bO5k", 0x9000},    {"\x1bO3k", 0x4E00}, {"\x1bO5m", 0x8E00},
      {"\x1bO3m", 0x4A00}, {"\x1bO5o", 0x9500},    {"\x1bO3o", 0xA400},
  });
}

TEST(KeyDecoder, Utf8CharactersOfTheCodePage) {
  ExpectKeys({
      {"\xc3\xa9", 0x0082},      // é
      {"\xc3\xbc", 0x0081},      // ü
      {"\xc3\x9f", 0x00E1},      // ß
      {"\xc2\xa3", 0x009C},      // £
      {"\xe2\x96\x91", 0x00B0},  // ░
      {"\xe2\x98\xba", 0x0001},  // ☺
  });
}

TEST(KeyDecoder, DiscardsWhatIsNoPcKey) {
  const std::string_view cases[] = {
      "\xe2\x82\xac",      // € is not in the code page
      "\xf0\x9f\x98\x80",  // nor is an emoji
      "\xc2\x85",          // a C1 control
      "\xff",              // never UTF-8
      "\x80",              // a stray continuation byte
      "\xc3\x41",          // a lead byte cut short
      "\x1b\xc3\xa9",      // Alt with a character the PC has no Alt word for
      "\x1b[99~",          // unknown key number
      "\x1b[200~",         // start of a paste
      "\x1b[I",            // focus report
      "\x1b[<0;10;5M",     // mouse report
      "\x1b[?1;2c",        // device attributes reply
      "\x1b[1;2;3;4;5A",   // too many parameters
      "\x1b[3;99~",        // modifier out of range
      "\x1b[1:2A",         // sub-parameters
      "\x1b[1;3E",         // Alt with keypad 5
      "\x1bO5p",           // Ctrl with a keypad digit
      "\x1b[[F",           // past the console's F5
      "\x1b[ q",           // an intermediate byte
      "\x1b[12\x01",       // a control byte inside a sequence
      "\x1b[1\x1b",        // a sequence cut by another ESC
  };
  for (const std::string_view bytes : cases) {
    EXPECT_EQ(Feed(bytes).status, KeyDecodeStatus::Discard)
        << testing::PrintToString(std::string(bytes));
  }
}

// What xterm sends for the keys of the PC's table that are no characters (the keypad in
// application mode): the plain sequence, and the one with a modifier parameter at '#'.
struct XtermKey {
  std::string_view name;
  std::string_view plain;
  std::string_view modified;
};

constexpr XtermKey kXtermKeys[] = {
    {"up", "\x1b[A", "\x1b[1;#A"},        {"down", "\x1b[B", "\x1b[1;#B"},
    {"right", "\x1b[C", "\x1b[1;#C"},     {"left", "\x1b[D", "\x1b[1;#D"},
    {"home", "\x1b[H", "\x1b[1;#H"},      {"end", "\x1b[F", "\x1b[1;#F"},
    {"ins", "\x1b[2~", "\x1b[2;#~"},      {"del", "\x1b[3~", "\x1b[3;#~"},
    {"pgup", "\x1b[5~", "\x1b[5;#~"},     {"pgdn", "\x1b[6~", "\x1b[6;#~"},
    {"f1", "\x1bOP", "\x1b[1;#P"},        {"f2", "\x1bOQ", "\x1b[1;#Q"},
    {"f3", "\x1bOR", "\x1b[1;#R"},        {"f4", "\x1bOS", "\x1b[1;#S"},
    {"f5", "\x1b[15~", "\x1b[15;#~"},     {"f6", "\x1b[17~", "\x1b[17;#~"},
    {"f7", "\x1b[18~", "\x1b[18;#~"},     {"f8", "\x1b[19~", "\x1b[19;#~"},
    {"f9", "\x1b[20~", "\x1b[20;#~"},     {"f10", "\x1b[21~", "\x1b[21;#~"},
    {"f11", "\x1b[23~", "\x1b[23;#~"},    {"f12", "\x1b[24~", "\x1b[24;#~"},
    {"kp-center", "\x1b[E", "\x1b[1;#E"}, {"kp-enter", "\x1bOM", "\x1bO#M"},
    {"kp-star", "\x1bOj", "\x1bO#j"},     {"kp-plus", "\x1bOk", "\x1bO#k"},
    {"kp-minus", "\x1bOm", "\x1bO#m"},    {"kp-dot", "\x1bOn", "\x1bO#n"},
    {"kp-slash", "\x1bOo", "\x1bO#o"},    {"kp-0", "\x1bOp", "\x1bO#p"},
    {"kp-1", "\x1bOq", "\x1bO#q"},        {"kp-2", "\x1bOr", "\x1bO#r"},
    {"kp-3", "\x1bOs", "\x1bO#s"},        {"kp-4", "\x1bOt", "\x1bO#t"},
    {"kp-5", "\x1bOu", "\x1bO#u"},        {"kp-6", "\x1bOv", "\x1bO#v"},
    {"kp-7", "\x1bOw", "\x1bO#w"},        {"kp-8", "\x1bOx", "\x1bO#x"},
    {"kp-9", "\x1bOy", "\x1bO#y"},
};

// Keys of the table that no terminal sends: Print Screen, and the keypad with Num Lock
// off, which reaches the terminal as the grey keys.
constexpr std::string_view kNotSent[] = {
    "prtsc",    "kp-ins",  "kp-end", "kp-down", "kp-pgdn", "kp-left",
    "kp-right", "kp-home", "kp-up",  "kp-pgup", "kp-del",
};

// The decoder gives the table's word, or drops the keystroke where the table has none.
void ExpectWord(std::string_view bytes, std::uint16_t word) {
  const KeyDecode decoded = Feed(bytes);
  const std::string shown = testing::PrintToString(std::string(bytes));
  if (word == 0) {
    EXPECT_EQ(decoded.status, KeyDecodeStatus::Discard) << shown;
    return;
  }
  EXPECT_EQ(decoded.status, KeyDecodeStatus::Key) << shown;
  EXPECT_EQ(decoded.keyWord, word)
      << shown << std::hex << ": got " << decoded.keyWord << ", want " << word;
}

TEST(KeyDecoder, EveryKeyOfThePcTableComesBackFromWhatXtermSends) {
  for (const pc::KeyCap& key : pc::KeyCaps()) {
    SCOPED_TRACE(key.name);
    const auto xterm = std::find_if(std::begin(kXtermKeys), std::end(kXtermKeys),
                                    [&](const XtermKey& x) { return x.name == key.name; });
    if (xterm != std::end(kXtermKeys)) {
      ExpectWord(xterm->plain, key.plain);
      for (const auto& [modifier, parameter] :
           {std::pair{pc::KeyModifier::Shift, '2'}, std::pair{pc::KeyModifier::Alt, '3'},
            std::pair{pc::KeyModifier::Ctrl, '5'}}) {
        std::string bytes(xterm->modified);
        bytes[bytes.find('#')] = parameter;
        ExpectWord(bytes, pc::WordOf(key, modifier));
      }
      continue;
    }
    if (std::find(std::begin(kNotSent), std::end(kNotSent), key.name) != std::end(kNotSent)) {
      continue;
    }
    // A key that types a character: the character, Shift's character, ESC before it for
    // Alt, and Ctrl's control byte for the letters (but H, I and M, whose bytes are
    // Backspace, Tab and Enter on a terminal).
    const std::string plain(1, static_cast<char>(key.plain & 0xFF));
    ASSERT_NE(plain[0], 0) << "a key no terminal sends, missing from the lists above";
    ExpectWord(plain, key.plain);
    const auto shifted = static_cast<char>(key.shift & 0xFF);
    if (shifted >= 0x20 && shifted < 0x7F) ExpectWord(std::string(1, shifted), key.shift);
    ExpectWord("\x1b" + plain, key.alt);
    if (key.name.size() == 1 && key.name[0] >= 'a' && key.name[0] <= 'z' &&
        std::string_view("him").find(key.name[0]) == std::string_view::npos) {
      ExpectWord(std::string(1, static_cast<char>(key.ctrl & 0xFF)), key.ctrl);
    }
  }
}

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(KeyDecoder, EscapeAloneIsTheEscKeyOnlyWhenNothingFollows) {
  EXPECT_EQ(DecodeKey(Bytes("\x1b"), true).status, KeyDecodeStatus::NeedMore);
  EXPECT_EQ(DecodeKey(Bytes("\x1b"), false).keyWord, 0x011B);
  // ESC [ and ESC O with nothing behind are Alt-[ and Alt-O (Alt-Shift-O).
  EXPECT_EQ(DecodeKey(Bytes("\x1b["), true).status, KeyDecodeStatus::NeedMore);
  EXPECT_EQ(DecodeKey(Bytes("\x1b["), false).keyWord, 0x1A00);
  EXPECT_EQ(DecodeKey(Bytes("\x1bO"), false).keyWord, 0x1800);
  EXPECT_EQ(DecodeKey(Bytes("\x1b\x1b"), true).status, KeyDecodeStatus::NeedMore);
  // Deeper into a sequence, a pause does not make a key: the rest is still to come.
  EXPECT_EQ(DecodeKey(Bytes("\x1b[1;"), false).status, KeyDecodeStatus::NeedMore);
  EXPECT_EQ(DecodeKey(Bytes("\xc3"), false).status, KeyDecodeStatus::NeedMore);
  EXPECT_EQ(DecodeKey({}, false).status, KeyDecodeStatus::NeedMore);
  // Bytes past the end of one keystroke are not taken for part of it.
  EXPECT_EQ(DecodeKey(Bytes("ab"), false).status, KeyDecodeStatus::Discard);
  EXPECT_EQ(DecodeKey(Bytes("\x1b[Ax"), false).status, KeyDecodeStatus::Discard);
}

TEST(KeyDecoder, AnEndlessSequenceIsDroppedAtABoundedLength) {
  std::vector<std::uint8_t> bytes = Bytes("\x1b[");
  KeyDecode decoded;
  while (bytes.size() < 100) {
    bytes.push_back('1');
    decoded = DecodeKey(bytes, true);
    if (decoded.status != KeyDecodeStatus::NeedMore) break;
  }
  EXPECT_EQ(decoded.status, KeyDecodeStatus::Discard);
  EXPECT_LE(bytes.size(), 40u);
}

// Random input through the loop a caller runs: never a crash, never a buffer that grows
// without end, and no key word 0.
TEST(KeyDecoder, SurvivesRandomInput) {
  std::uint32_t state = 12345;
  std::vector<std::uint8_t> buffer;
  int keys = 0;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1664525u + 1013904223u;
    // Plenty of ESC, '[', digits and ';' so that sequences get deep.
    const std::uint8_t pick = static_cast<std::uint8_t>(state >> 24);
    const std::uint8_t byte = pick < 40    ? 0x1B
                              : pick < 80  ? '['
                              : pick < 120 ? '1'
                              : pick < 140 ? ';'
                                           : pick;
    buffer.push_back(byte);
    const KeyDecode decoded = DecodeKey(buffer, (state & 0x100) != 0);
    ASSERT_LE(buffer.size(), 40u);
    if (decoded.status == KeyDecodeStatus::NeedMore) continue;
    if (decoded.status == KeyDecodeStatus::Key) {
      ++keys;
      EXPECT_NE(decoded.keyWord, 0);
    }
    buffer.clear();
  }
  EXPECT_GT(keys, 1000);
}

}  // namespace
}  // namespace host::terminal
