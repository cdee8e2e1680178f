/*
 * Writes numbered copies of the virtual screen into one directory. StartCapture stores that
 * directory, and CaptureScreen then makes one PNG or a pair of text-mode files that share a base
 * path. A failed write does not stop the run but sets a flag that stays set.
 */
#include "platform/host/capture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/png_writer.h"

namespace host {
namespace {

// Count 3 in BIOS mode 07h gives 003-07h, or 003-end with the label "end"; snprintf cuts the name
// at 31 characters.
std::string Name(const Capture& capture, const pc::Machine& machine, const std::string& label) {
  char name[32];
  if (label.empty()) {
    std::snprintf(name, sizeof name, "%03d-%02Xh", capture.count, machine.display.mode.bios);
  } else {
    std::snprintf(name, sizeof name, "%03d-%s", capture.count, label.c_str());
  }
  return (std::filesystem::path(capture.dir) / name).string();
}

bool WriteText(const std::string& base, const pc::VideoMode& mode,
               const std::vector<std::uint8_t>& cells) {
  std::ofstream cellsFile(base + ".cells", std::ios::binary);
  cellsFile.write(reinterpret_cast<const char*>(cells.data()),
                  static_cast<std::streamsize>(cells.size()));
  std::string text;
  for (int row = 0; row < mode.rows; ++row) {
    for (int column = 0; column < mode.columns; ++column) {
      // A cell is a character byte and then its attribute, hence the doubling: row 1, column 2 of
      // 80 columns is byte 164.
      AppendUtf8(
          text, Cp437ToUnicode(cells[static_cast<std::size_t>((row * mode.columns + column) * 2)]));
    }
    text += '\n';
  }
  std::ofstream textFile(base + ".txt", std::ios::binary);
  textFile << text;
  return cellsFile.good() && textFile.good();
}

}  // namespace

bool StartCapture(Capture& capture, const std::string& dir) {
  capture.dir = dir;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // create_directories also returns false when the directory already exists, so success is judged
  // by what is there now.
  return std::filesystem::is_directory(dir, error);
}

void CaptureScreen(Capture& capture, const pc::Machine& machine, const std::string& label) {
  if (capture.dir.empty()) return;
  ++capture.count;
  const auto base = Name(capture, machine, label);
  const pc::VideoMode& mode = machine.display.mode;
  const bool written =
      mode.graphics
          ? WritePalettePng(base + ".png", mode.width, mode.height, machine.display.pixels)
          : WriteText(base, mode, pc::ActivePageCells(machine.memory, machine.display));
  if (!written) capture.failed = true;
}

}  // namespace host
