// The start-screen reader: any file given to --start-screen, in each start mode, is either
// refused in one line or becomes the start page exactly: raw cells as they are, text laid
// out line by line in code page 437 with attribute 07h and blanks elsewhere.
//
// The first byte of the input picks the start mode and whether the rest is cut or
// repeated to the mode's raw size (so that the raw form is reached too); the rest is the
// file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/host/command_line.h"
#include "platform/host/cp437.h"
#include "platform/pc/display.h"

namespace {

struct ModeChoice {
  const char* adapter;
  const char* startMode;
  int rows, columns;
};
constexpr ModeChoice kModes[] = {
    {"vga", "03h", 25, 80},    {"vga", "01h", 25, 40},    {"mda", "07h", 25, 80},
    {"vga", "03h-43", 43, 80}, {"vga", "03h-50", 50, 80}, {"cga", "01h", 25, 40},
};
constexpr std::uint8_t kTextAttribute = 0x07;

// The page the text should give, from a plain reading of the rules: nullopt where the
// reader must refuse it. Lines end with LF or CR LF; a byte order mark may lead.
std::optional<std::vector<std::uint8_t>> ExpectedTextPage(std::string_view text, int rows,
                                                          int columns) {
  std::vector<std::uint8_t> page;
  for (int i = 0; i < rows * columns; ++i) {
    page.push_back(' ');
    page.push_back(kTextAttribute);
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int line = 0;
  int column = 0;
  while (!text.empty()) {
    if (line == 25) return std::nullopt;
    if (text.front() == '\n' || text.starts_with("\r\n")) {
      text.remove_prefix(text.front() == '\n' ? 1 : 2);
      ++line;
      column = 0;
      continue;
    }
    const host::Utf8Step step =
        host::DecodeUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (step.status != host::Utf8Status::Complete) return std::nullopt;
    text.remove_prefix(step.length);
    if (step.codePoint < 0x20 || step.codePoint == 0x7F || column == columns) return std::nullopt;
    const auto byte = host::UnicodeToCp437(step.codePoint);
    if (!byte) return std::nullopt;
    page[static_cast<std::size_t>((line * columns + column) * 2)] = *byte;
    ++column;
  }
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterWorkDirectory("mazewalk-fuzz-start-screen");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const ModeChoice& mode = kModes[data[0] % std::size(kModes)];
  const auto rawBytes = static_cast<std::size_t>(mode.rows * mode.columns * 2);
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 0x80) != 0 && !file.empty()) {
    while (file.size() < rawBytes)
      file += file;
    file.resize(rawBytes);
  }
  std::ofstream("screen", std::ios::binary | std::ios::trunc) << file;

  const char* argv[] = {"mazewalk",     "--adapter",      mode.adapter, "--start-mode",
                        mode.startMode, "--start-screen", "screen",     nullptr};
  const host::ParsedCommandLine parsed = host::ParseCommandLine(7, argv);
  const std::vector<std::uint8_t>& cells = parsed.options.machine.startCells;
  if (file.size() == rawBytes) {
    fuzz::Check(parsed.error.empty(), "raw cells of the page's size are taken");
    fuzz::Check(cells == std::vector<std::uint8_t>(file.begin(), file.end()),
                "raw cells are taken as they are");
    return 0;
  }
  const auto expected = ExpectedTextPage(file, mode.rows, mode.columns);
  if (!expected) {
    fuzz::Check(parsed.error.starts_with("--start-screen: "), "refused by --start-screen");
    fuzz::Check(parsed.error.find('\n') == std::string::npos, "refused in one line");
    return 0;
  }
  fuzz::Check(parsed.error.empty(), "good text is taken");
  fuzz::Check(cells == *expected, "the text becomes the page");
  return 0;
}
