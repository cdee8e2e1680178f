/*
 * Checks, opens, writes and closes a trace of one JSON object per line. CheckTracePath only looks
 * at the path; OpenTrace creates or empties the file, TraceEvent appends lines, and CloseTrace
 * flushes and releases it, also from the destructor. Write and close failures are not returned but
 * kept in the trace's error, the first one winning, for TraceFailure to put into words.
 */
#include "platform/host/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "platform/host/quoted.h"

namespace host {
namespace {

std::string CannotWrite(const std::string& path, int error) {
  return "--trace: cannot write " + Quoted(path) + ": " + std::strerror(error);
}

// Absolute, without "." and "..", and without a trailing separator.
std::filesystem::path Normal(const std::filesystem::path& path) {
  std::error_code ignored;
  auto normal = std::filesystem::absolute(path, ignored).lexically_normal();
  // A trailing separator leaves an empty filename: "/a/b/" becomes "/a/b", while the root stays as
  // it is.
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

// Whether the captures will make the folder: the capture folder or one above it.
bool MadeByCaptures(const std::filesystem::path& folder, const std::string& captureDir) {
  if (captureDir.empty()) return false;
  const auto wanted = Normal(folder);
  // Climbs from the capture folder to the root, which is its own parent and ends the loop. With
  // captures in /a/b/c, /a/b matches and /a/d does not.
  for (auto made = Normal(captureDir);; made = made.parent_path()) {
    if (made == wanted) return true;
    if (made == made.parent_path()) return false;
  }
}

}  // namespace

TraceFile::TraceFile(TraceFile&& other) noexcept
    : file(other.file), path(std::move(other.path)), error(other.error) {
  // Leaves one owner of the FILE, so the source's destructor closes nothing.
  other.file = nullptr;
}

TraceFile& TraceFile::operator=(TraceFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is flushed and closed before its pointer is overwritten.
    CloseTrace(*this);
    file = other.file;
    path = std::move(other.path);
    error = other.error;
    other.file = nullptr;
  }
  return *this;
}

TraceFile::~TraceFile() {
  CloseTrace(*this);
}

std::string CheckTracePath(const std::string& path, const std::string& captureDir) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    return S_ISDIR(status.st_mode) ? CannotWrite(path, EISDIR) : std::string();
  }
  // Only a missing file goes on to the folder check; an empty result means no objection.
  if (errno != ENOENT) return CannotWrite(path, errno);
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (stat(folder.c_str(), &status) == 0) {
    return S_ISDIR(status.st_mode) ? std::string() : CannotWrite(path, ENOTDIR);
  }
  const int error = errno;
  if (error == ENOENT && MadeByCaptures(folder, captureDir)) return {};
  return CannotWrite(path, error);
}

bool OpenTrace(TraceFile& trace, const std::string& path, std::string& error) {
  trace.path = path;
  trace.error = 0;
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of hanging.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = CannotWrite(path, errno);
    return false;
  }
  // Non-blocking only to open it: the run's writes wait for a slow reader.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  trace.file = fdopen(fd, "w");
  if (trace.file == nullptr) {
    error = CannotWrite(path, errno);
    // A failed fdopen does not take over the descriptor. The message is built first, since close
    // may change errno.
    close(fd);
    return false;
  }
  return true;
}

void TraceEvent(TraceFile& trace, const TraceStamp& stamp, std::string_view event,
                std::string_view fields) {
  // After the first failure nothing more is written, which keeps that error.
  if (trace.file == nullptr || trace.error != 0) return;
  const auto seconds = stamp.now_ns / 1'000'000'000;
  // 1'500'000'000 ns gives 1 and 500'000'000, printed as 1.500000000; the nine-digit padding keeps
  // leading zeros.
  const auto fraction = stamp.now_ns % 1'000'000'000;
  errno = 0;
  // The fields go in verbatim before the closing brace, so they must be empty or start with a
  // comma and be valid JSON already.
  const int written =
      std::fprintf(trace.file,
                   "{\"t\":%" PRId64 ".%09" PRId64 ",\"event\":\"%.*s\",\"random\":\"%06" PRIX32
                   "\",\"polls\":%" PRIu64 "%.*s}\n",
                   seconds, fraction, static_cast<int>(event.size()), event.data(), stamp.random,
                   stamp.polls, static_cast<int>(fields.size()), fields.data());
  if (written < 0) trace.error = errno != 0 ? errno : EIO;
}

void CloseTrace(TraceFile& trace) {
  if (trace.file == nullptr) return;
  errno = 0;
  // Output is buffered, so a failed write may show only here; ferror also catches one from
  // earlier.
  const bool flushed = std::fflush(trace.file) == 0 && std::ferror(trace.file) == 0;
  const int flushError = errno != 0 ? errno : EIO;
  errno = 0;
  const bool closed = std::fclose(trace.file) == 0;
  const int closeError = errno != 0 ? errno : EIO;
  // fclose releases the stream even when it fails; the null makes a second CloseTrace do nothing.
  trace.file = nullptr;
  if (trace.error == 0 && !flushed) trace.error = flushError;
  if (trace.error == 0 && !closed) trace.error = closeError;
}

std::string TraceFailure(const TraceFile& trace) {
  return trace.error == 0 ? std::string() : CannotWrite(trace.path, trace.error);
}

}  // namespace host
