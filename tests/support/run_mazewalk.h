// Runs the real mazewalk binary for end-to-end tests and reads back what it leaves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int exitCode = -1;  // 128 + signal when killed
  std::string out;    // standard output, as bytes
  std::string err;    // standard error
};

// Runs the binary with these arguments, standard input from the given bytes (a pipe,
// so the program sees it redirected) and standard output and error into pipes, in a session
// of its own: it has no controlling terminal, so /dev/tty is no terminal of the tester's.
RunResult RunMazewalk(const std::vector<std::string>& args, const std::string& input = {});

// How the standard streams and the process are set up for RunMazewalk.
struct RunSetup {
  std::string input;                // standard input: a pipe with these bytes, unless
  std::filesystem::path inputFrom;  // this path, opened for reading (a directory too)
  bool closeInput = false;          // or standard input closed
  bool closeOutput = false;         // standard output closed rather than a pipe
  unsigned timeLimit_s = 0;         // then killed by SIGALRM: exit code 128 + 14
};
RunResult RunMazewalk(const std::vector<std::string>& args, const RunSetup& setup);

// A fresh empty directory under the system's temporary directory, removed at exit.
std::filesystem::path TempDir(const std::string& name);

std::string ReadFile(const std::filesystem::path& path);
std::vector<std::filesystem::path> ListDir(const std::filesystem::path& dir);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // palette indices
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
// Reads an 8-bit palette PNG as written by the captures.
Image ReadPalettePng(const std::filesystem::path& path);

// The lines of a JSON Lines trace, and one field's raw value of a line ("" if absent).
std::vector<std::string> ReadLines(const std::filesystem::path& path);
std::string JsonField(const std::string& line, const std::string& field);

}  // namespace testing_support
