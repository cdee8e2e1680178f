#include "platform/host/outputs/capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "platform/host/cp437.h"
#include "platform/host/number_text.h"
#include "platform/host/outputs/output_path.h"
#include "platform/host/outputs/write_all.h"
#include "platform/host/png_writer.h"
#include "platform/host/quoted.h"
#include "platform/host/signals_held.h"

namespace host {
namespace {

std::string CannotMake(const std::string& dir, int error) {
  return "--capture: cannot make the directory " + Quoted(dir) + ": " + std::strerror(error);
}

std::string CannotWriteCapture(const std::string& path, int error) {
  return CannotWrite("--capture", path, error);
}

// The directories to make for dir, outermost first: dir and those above it that do not
// exist. False with errno set when one in the way exists but is no directory, or cannot be
// looked at.
bool DirsToMake(const std::string& dir, std::vector<std::string>& missing) {
  missing.clear();
  std::string path = LexicallyNormal(dir);
  for (;;) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) return true;
      errno = ENOTDIR;
      return false;
    }
    if (errno != ENOENT) return false;
    missing.insert(missing.begin(), path);
    const std::string parent = ParentPath(path);
    if (parent.empty() || parent == path) return true;  // the working directory is there
    path = parent;
  }
}

std::string Name(const Capture& capture, const pc::Machine& machine, const std::string& label) {
  const std::string name = Decimal(capture.count, 3) + "-" +
                           (label.empty() ? HexDigits(machine.display.mode.bios, 2) + "h" : label);
  const bool separated = capture.dir.empty() || capture.dir.ends_with('/');
  return capture.dir + (separated ? "" : "/") + name;
}

// The temporary file being written, for a signal handler to remove: set and cleared with
// signals held back, so that it names the file from its creation to its rename.
char gPartial[4096] = {};
volatile std::sig_atomic_t gPartialThere = 0;

// Opens the temporary file, noted as the one being written.
int OpenPartial(const std::string& partial) {
  const SignalsHeld held;
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd >= 0 && partial.size() < sizeof gPartial) {
    partial.copy(gPartial, partial.size());
    gPartial[partial.size()] = '\0';
    gPartialThere = 1;
  }
  return fd;
}

// Renames the temporary file to its own name, or removes it; no longer noted.
int FinishPartial(const std::string& partial, const std::string& path, bool keep) {
  const SignalsHeld held;
  const int result = keep ? rename(partial.c_str(), path.c_str()) : unlink(partial.c_str());
  const int error = errno;
  gPartialThere = 0;
  errno = error;
  return result;
}

// The bytes as the file at path, whole or not at all: written under a temporary name next
// to it, then renamed. Empty, or the one-line reason.
std::string WriteWhole(const std::string& path, std::string_view bytes) {
  std::string partial;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    partial = path + ".partial" + (attempt == 0 ? "" : std::to_string(attempt));
    fd = OpenPartial(partial);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return CannotWriteCapture(path, errno);
  int error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && FinishPartial(partial, path, true) != 0) error = errno;
  if (error != 0) {
    FinishPartial(partial, path, false);
    return CannotWriteCapture(path, error);
  }
  return {};
}

std::string WriteText(const std::string& base, const pc::VideoMode& mode,
                      const std::vector<std::uint8_t>& cells) {
  std::string text;
  for (int row = 0; row < mode.rows; ++row) {
    for (int column = 0; column < mode.columns; ++column) {
      AppendUtf8(
          text, Cp437ToUnicode(cells[static_cast<std::size_t>((row * mode.columns + column) * 2)]));
    }
    text += '\n';
  }
  std::string failure =
      WriteWhole(base + ".cells", {reinterpret_cast<const char*>(cells.data()), cells.size()});
  if (failure.empty()) failure = WriteWhole(base + ".txt", text);
  return failure;
}

// Whether the name is one a capture is written as, or its temporary file: NNN-MMh or
// NNN-end (three digits or more), then .png, .cells or .txt, then .partial and a number.
bool CaptureName(std::string_view name) {
  std::size_t at = 0;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9')
    ++at;
  if (at < 3 || at == name.size() || name[at] != '-') return false;
  name.remove_prefix(at + 1);
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  if (name.starts_with("end")) {
    name.remove_prefix(3);
  } else if (name.size() >= 3 && hex(name[0]) && hex(name[1]) && name[2] == 'h') {
    name.remove_prefix(3);
  } else {
    return false;
  }
  bool known = false;
  for (const std::string_view extension : {".png", ".cells", ".txt"}) {
    if (name.starts_with(extension)) {
      name.remove_prefix(extension.size());
      known = true;
      break;
    }
  }
  if (!known) return false;
  if (name.starts_with(".partial")) name.remove_prefix(8);
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string CheckApartFromCaptures(const std::string& path, const std::string& dir,
                                   const std::string& option) {
  if (dir.empty() || path.empty()) return {};
  // A path that ends in a folder ("/", "." or "..") names no file.
  const std::string_view last = FileName(path);
  if (last.empty() || last == "." || last == "..") return {};
  const std::string file = LexicallyNormal(path);
  if (!CaptureName(FileName(file))) return {};
  std::string folder = ParentPath(file);
  if (folder.empty()) folder = ".";
  if (NormalPath(folder) != NormalPath(dir)) return {};
  return option + ": " + Quoted(path) + " is where a capture of --capture " + Quoted(dir) +
         " would be written";
}

std::string CheckCaptureDir(const std::string& dir) {
  std::vector<std::string> missing;
  return DirsToMake(dir, missing) ? std::string() : CannotMake(dir, errno);
}

bool StartCapture(Capture& capture, const std::string& dir, std::string& error) {
  capture = Capture{};
  capture.dir = dir;
  if (!DirsToMake(dir, capture.madeDirs)) {
    error = CannotMake(dir, errno);
    capture.madeDirs.clear();
    return false;
  }
  const std::vector<std::string> toMake = std::move(capture.madeDirs);
  capture.madeDirs.clear();
  for (const std::string& each : toMake) {
    if (mkdir(each.c_str(), 0777) == 0) {
      capture.madeDirs.push_back(each);
    } else if (errno != EEXIST) {
      error = CannotMake(dir, errno);
      AbandonCapture(capture);
      return false;
    }
  }
  return true;
}

void AbandonCapture(Capture& capture) {
  // Innermost first; a directory that is not empty (someone else's now) stays.
  for (auto each = capture.madeDirs.rbegin(); each != capture.madeDirs.rend(); ++each) {
    rmdir(each->c_str());
  }
  capture.madeDirs.clear();
}

void RemovePartialCapture() {
  if (gPartialThere != 0) unlink(gPartial);
}

void CaptureScreen(Capture& capture, const pc::Machine& machine, const std::string& label) {
  if (capture.dir.empty()) return;
  ++capture.count;
  const auto base = Name(capture, machine, label);
  const pc::VideoMode& mode = machine.display.mode;
  std::string failure;
  if (mode.graphics) {
    std::string png;
    failure = EncodePalettePng(mode.width, mode.height, machine.display.pixels, png)
                  ? WriteWhole(base + ".png", png)
                  : "--capture: cannot encode " + Quoted(base + ".png");
  } else {
    failure = WriteText(base, mode, pc::ActivePageCells(machine.memory, machine.display));
  }
  if (capture.failure.empty()) capture.failure = failure;
}

}  // namespace host
