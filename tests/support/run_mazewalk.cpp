/*
 * Starts the mazewalk binary as a child process with its standard streams on pipes, feeds it input
 * while collecting both outputs, and returns these with the exit code. One poll loop serves all
 * the pipes, so neither process can block on a full pipe while the other waits for it. The
 * remaining functions read back what a run leaves behind: directory listings, text, trace fields
 * and palette images. Failures to create a pipe or to read an image are thrown as
 * std::runtime_error.
 */
#include "tests/support/run_mazewalk.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <poll.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/pc/palette.h"
#include "tests/support/spawn.h"

namespace testing_support {

RunResult RunMazewalk(const std::vector<std::string>& args, const std::string& input) {
  RunSetup setup;
  setup.input = input;
  return RunMazewalk(args, setup);
}

RunResult RunMazewalk(const std::vector<std::string>& args, const RunSetup& setup) {
  const std::string& input = setup.input;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const std::string binary = BinaryPath();
  const pid_t pid = StartChild([&] {
    // No run of these opens a window on the tester's desktop.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A path wins over the input bytes; 126 is the exit code when it cannot be opened.
    if (!setup.inputFrom.empty()) {
      const int fd = open(setup.inputFrom.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      close(fd);
    } else {
      dup2(in[0], 0);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The copies on 0 to 2 stay. Were in[1] left open here, the child would hold a writer to its
    // own standard input and never see its end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      close(fd);
    // This comes after the dup2 calls, so the stream is really closed and not merely redirected.
    if (setup.closeInput) close(0);
    if (setup.closeOutput) close(1);
    setsid();
    if (setup.timeLimit_s > 0) alarm(setup.timeLimit_s);  // kept across exec
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
  });
  // The parent drops the child's ends; with its own copy of out[1] or err[1] open, the reads below
  // would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  RunResult result;
  std::size_t written = 0;
  // With nothing to send, the child finds end of file at its first read.
  if (input.empty()) close(in[1]);
  bool inOpen = !input.empty();
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    // poll skips an entry whose descriptor is negative and reports no events for it, which is how
    // finished streams drop out.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
    poll(fds, 3, -1);
    char buffer[65536];
    // Any event counts, not just POLLIN: a hang-up also needs the read, whose 0 marks the end of
    // the stream.
    if (fds[0].revents != 0) {
      const auto n = read(out[0], buffer, sizeof buffer);
      if (n <= 0)
        outOpen = false;
      else
        result.out.append(buffer, static_cast<std::size_t>(n));
      if (!outOpen) fds[0].fd = -1;
    }
    if (fds[1].revents != 0) {
      const auto n = read(err[0], buffer, sizeof buffer);
      if (n <= 0)
        errOpen = false;
      else
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    if (inOpen && fds[2].revents != 0) {
      // A pipe may take only part of the input, so written remembers where the next turn goes on.
      const auto n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) {
        close(in[1]);
        inOpen = false;
      }
    }
    if (!outOpen) out[0] = -1;
    if (!errOpen) err[0] = -1;
  }
  if (inOpen) close(in[1]);
  result.exitCode = WaitForExit(pid);
  return result;
}

std::filesystem::path TempDir(const std::string& name) {
  static const auto root = [] {
    auto dir =
        std::filesystem::temp_directory_path() / ("mazewalk-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A handler for atexit cannot capture anything, so it works out the root's path again from the
    // process id.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("mazewalk-tests-" + std::to_string(getpid())),
          ignored);
    });
    return dir;
  }();
  const auto dir = root / name;
  // Asking for the same name twice in one process empties the directory again.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::filesystem::path> ListDir(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Image ReadPalettePng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw std::runtime_error("cannot read " + path.string());
  }
  // Read the raw indices: the colour-mapped format keeps them as they are stored.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  Image result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.pixels.resize(PNG_IMAGE_SIZE(image));
  // The format above stores three bytes for each colour-map entry: entry 2 occupies bytes 6 to 8.
  std::vector<std::uint8_t> colourmap(PNG_IMAGE_COLORMAP_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, colourmap.data())) {
    throw std::runtime_error("cannot decode " + path.string());
  }
  // Map the colour-map entries back to the 16-colour palette's indices.
  std::vector<std::uint8_t> toPalette(image.colormap_entries, 0xFF);
  for (std::size_t i = 0; i < image.colormap_entries; ++i) {
    const pc::Rgb rgb{colourmap[i * 3], colourmap[i * 3 + 1], colourmap[i * 3 + 2]};
    for (std::uint8_t p = 0; p < 16; ++p) {
      if (pc::kDefaultPalette[p] == rgb) toPalette[i] = p;
    }
  }
  // A colour outside the 16-colour palette comes out as 0xFF, which no palette index equals.
  for (auto& pixel : result.pixels)
    pixel = toPalette[pixel];
  return result;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  return lines;
}

// Finds the key with its quotes and colon, so a space before the colon would hide it. In
// {"tick":12,"name":"ab"} the field tick gives 12, ending at the comma, and name gives ab without
// its quotes.
std::string JsonField(const std::string& line, const std::string& field) {
  const std::string key = "\"" + field + "\":";
  const auto at = line.find(key);
  if (at == std::string::npos) return {};
  auto start = at + key.size();
  if (line[start] == '"') {
    const auto end = line.find('"', start + 1);
    return line.substr(start + 1, end - start - 1);
  }
  const auto end = line.find_first_of(",}", start);
  return line.substr(start, end - start);
}

}  // namespace testing_support
