/*
 * Loads the start page of a text mode from a file and reports failure as a line of text instead of
 * throwing. ReadStartScreen checks the path, reads a bounded number of bytes and then decides by
 * length alone: exactly the page's raw size is taken as cells, anything else goes through
 * CellsOfText. Both return a StartScreen whose cells are empty when its error is set.
 */
#include "platform/host/start_screen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/cp437.h"
#include "platform/host/number_text.h"
#include "platform/host/quoted.h"

namespace host {
namespace {

// Closes the file on every return path of ReadStartScreen; not copyable, so that no descriptor is
// closed twice. A failed open (-1) is left alone.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

std::string CannotRead(const std::string& path, int error) {
  return "cannot read the file " + Quoted(path) + ": " + std::strerror(error);
}

std::string NotAFile(const std::string& path) {
  return Quoted(path) + " is not a regular file";
}

std::string TooLarge(const std::string& path) {
  return Quoted(path) + " is larger than any start screen (at most " +
         std::to_string(kMostStartScreenBytes) + " bytes)";
}

}  // namespace

// The page starts as blanks in the fill attribute and characters are written over it, so short
// lines and lines that the text lacks need no padding.
StartScreen CellsOfText(std::string_view text, const pc::VideoMode& mode) {
  StartScreen screen;
  for (int i = 0; i < mode.rows * mode.columns; ++i) {
    screen.cells.push_back(' ');
    screen.cells.push_back(pc::kTextFillAttribute);
  }
  // Drops the half-filled page, so that an error never comes with cells.
  const auto problem = [&screen](const std::string& what) {
    screen.cells.clear();
    screen.error = what;
    return screen;
  };
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  constexpr int kMostLines = 25;
  int line = 0;
  int column = 0;
  while (!text.empty()) {
    if (line >= kMostLines) return problem("more than " + std::to_string(kMostLines) + " lines");
    // A carriage return without a line feed is no line end; it falls through and is refused below
    // as U+000D.
    if (text.starts_with("\r\n") || text.front() == '\n') {
      text.remove_prefix(text.front() == '\r' ? 2 : 1);
      ++line;
      column = 0;
      continue;
    }
    const std::string where =
        "line " + std::to_string(line + 1) + ", column " + std::to_string(column + 1);
    const auto step = DecodeUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (step.status != Utf8Status::Complete) return problem("not UTF-8 at " + where);
    text.remove_prefix(step.length);
    const char32_t c = step.codePoint;
    const std::string code = "U+" + HexDigits(c, 4);
    // Control characters other than the line ends have no place on a screen of text.
    if (c < 0x20 || c == 0x7F)
      return problem("control character " + std::string(code) + " at " + where);
    const auto character = UnicodeToCp437(c);
    if (!character)
      return problem(std::string(code) + " at " + where + " has no code page 437 character");
    // A line may fill the width exactly: after 80 characters of 80 the line end is taken above,
    // before this test.
    if (column >= mode.columns) {
      return problem("line " + std::to_string(line + 1) + " is longer than " +
                     std::to_string(mode.columns) + " characters");
    }
    const auto cell = static_cast<std::size_t>((line * mode.columns + column) * 2);
    screen.cells[cell] = *character;
    ++column;
  }
  return screen;
}

StartScreen ReadStartScreen(const std::string& path, const pc::VideoMode& mode) {
  StartScreen screen;
  // Looked at before it is opened, so that opening it cannot wait (a FIFO waits for a
  // writer) or act (a device); and again once open, in case it has been replaced.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {{}, CannotRead(path, errno)};
  if (!S_ISREG(status.st_mode)) return {{}, NotAFile(path)};
  if (static_cast<std::uint64_t>(status.st_size) > kMostStartScreenBytes) {
    return {{}, TooLarge(path)};
  }
  // O_NONBLOCK keeps the open from waiting should a FIFO have taken the file's place since stat;
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return {{}, CannotRead(path, errno)};
  if (fstat(file.fd, &status) != 0) return {{}, CannotRead(path, errno)};
  if (!S_ISREG(status.st_mode)) return {{}, NotAFile(path)};
  // The size said is not trusted (a file may grow, some files report none): the read
  // stops one byte past the most a start screen can be.
  std::string bytes(kMostStartScreenBytes + 1, '\0');
  std::size_t got = 0;
  // A read may give fewer bytes than asked for, so it goes on until the end of the file or a full
  // buffer.
  while (got < bytes.size()) {
    const auto n = read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {{}, CannotRead(path, errno)};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMostStartScreenBytes) return {{}, TooLarge(path)};
  bytes.resize(got);
  const auto rawBytes = static_cast<std::size_t>(mode.rows * mode.columns * 2);
  // For 80x25 this is 4000 bytes; a text of just that length is taken as raw cells too.
  if (bytes.size() == rawBytes) return {{bytes.begin(), bytes.end()}, {}};
  screen = CellsOfText(bytes, mode);
  if (!screen.error.empty()) {
    screen.error = Quoted(path) + " is neither raw cells (" + std::to_string(rawBytes) +
                   " bytes for " + std::to_string(mode.columns) + "x" + std::to_string(mode.rows) +
                   ") nor text for the screen: " + screen.error;
  }
  return screen;
}

}  // namespace host
