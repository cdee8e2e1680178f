#include "platform/host/outputs/output_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/host/quoted.h"

namespace host {
namespace {

// Whether the captures will make the folder: the capture folder or one above it.
bool MadeByCaptures(const std::filesystem::path& folder, const std::string& captureDir) {
  if (captureDir.empty()) return false;
  const auto wanted = NormalPath(folder.string());
  for (auto made = NormalPath(captureDir);; made = made.parent_path()) {
    if (made == wanted) return true;
    if (made == made.parent_path()) return false;
  }
}

}  // namespace

std::filesystem::path NormalPath(const std::string& path) {
  std::error_code ignored;
  auto normal =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
  if (normal.empty()) normal = std::filesystem::absolute(path, ignored).lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

bool SameFile(const std::string& one, const std::string& other) {
  if (NormalPath(one) == NormalPath(other)) return true;
  struct stat a {};
  struct stat b {};
  return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::string CannotWrite(const std::string& option, const std::string& path, int error) {
  return option + ": cannot write " + Quoted(path) + ": " + std::strerror(error);
}

std::string CheckFileOutput(const std::string& path, const std::string& option,
                            const std::string& captureDir) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    return S_ISDIR(status.st_mode) ? CannotWrite(option, path, EISDIR) : std::string();
  }
  if (errno != ENOENT) return CannotWrite(option, path, errno);
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (stat(folder.c_str(), &status) == 0) {
    return S_ISDIR(status.st_mode) ? std::string() : CannotWrite(option, path, ENOTDIR);
  }
  const int error = errno;
  if (error == ENOENT && MadeByCaptures(folder, captureDir)) return {};
  return CannotWrite(option, path, error);
}

}  // namespace host
