// --start-screen: the start page of a text mode from a file, either exactly its raw cells
// (rows x columns x 2 bytes of character and attribute) or UTF-8 text of at most 25 lines
// of at most the mode's columns, converted to code page 437 with attribute 07h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/display.h"

namespace host {

// More than any start screen can be: the largest raw page is 8000 bytes, the longest text
// 25 lines of 80 four-byte characters with their line ends.
inline constexpr std::size_t kMostStartScreenBytes = 64 * 1024;

struct StartScreen {
  std::vector<std::uint8_t> cells;  // the page's character/attribute pairs
  std::string error;                // one line, empty when the file gave a page
};

// Reads a regular file of at most kMostStartScreenBytes without waiting on it: anything
// else (a directory, a FIFO, a device) is refused before a byte is read.
StartScreen ReadStartScreen(const std::string& path, const pc::VideoMode& mode);

// Text as a page of the mode: the cells, or why it is not text for the screen.
StartScreen CellsOfText(std::string_view text, const pc::VideoMode& mode);

}  // namespace host
