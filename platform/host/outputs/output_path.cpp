#include "platform/host/outputs/output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/quoted.h"

namespace host {
namespace {

// The path's parts between separators, "." and empty ones left out.
std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// The absolute form of path: itself when it starts at the root, else under the working
// directory ("" is the working directory). Empty when the working directory is unknown.
std::string Absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  const std::unique_ptr<char, decltype(&std::free)> here(getcwd(nullptr, 0), &std::free);
  if (!here) return {};
  return std::string(here.get()) + "/" + path;
}

// Whether the captures will make the folder: the capture folder or one above it.
bool MadeByCaptures(const std::string& folder, const std::string& captureDir) {
  if (captureDir.empty()) return false;
  const std::string wanted = NormalPath(folder);
  for (std::string made = NormalPath(captureDir);; made = ParentPath(made)) {
    if (made == wanted) return true;
    if (made == "/" || made.empty()) return false;
  }
}

}  // namespace

std::string LexicallyNormal(std::string_view path) {
  const bool rooted = path.starts_with('/');
  std::vector<std::string_view> kept;
  for (const std::string_view part : Parts(path)) {
    if (part != "..") {
      kept.push_back(part);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!rooted) {
      kept.push_back(part);  // above where a relative path starts; at the root, the root
    }
  }
  std::string normal = rooted ? "/" : "";
  for (const std::string_view part : kept) {
    if (!normal.empty() && normal.back() != '/') normal += '/';
    normal += part;
  }
  return normal.empty() ? "." : normal;
}

std::string ParentPath(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return "";
  const auto end = path.find_last_not_of('/', slash);
  return end == std::string_view::npos ? "/" : std::string(path.substr(0, end + 1));
}

std::string_view FileName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string NormalPath(const std::string& path) {
  const std::string absolute = Absolute(path);
  if (absolute.empty()) return LexicallyNormal(path);
  // The longest part from the root that exists, with its links followed, and the rest as
  // written; a part that cannot be looked at leaves the whole as written.
  const std::vector<std::string_view> parts = Parts(absolute);
  for (std::size_t exists = parts.size();; --exists) {
    std::string head = "/";
    for (std::size_t i = 0; i < exists; ++i)
      head += std::string(parts[i]) + (i + 1 < exists ? "/" : "");
    struct stat status {};
    if (stat(head.c_str(), &status) == 0) {
      char found[PATH_MAX];
      if (realpath(head.c_str(), found) == nullptr) break;
      std::string normal = found;
      for (std::size_t i = exists; i < parts.size(); ++i)
        normal += "/" + std::string(parts[i]);
      return LexicallyNormal(normal);
    }
    if ((errno != ENOENT && errno != ENOTDIR) || exists == 0) break;
  }
  return LexicallyNormal(absolute);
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
  std::string folder = ParentPath(path);
  if (folder.empty()) folder = ".";
  if (stat(folder.c_str(), &status) == 0) {
    return S_ISDIR(status.st_mode) ? std::string() : CannotWrite(option, path, ENOTDIR);
  }
  const int error = errno;
  if (error == ENOENT && MadeByCaptures(folder, captureDir)) return {};
  return CannotWrite(option, path, error);
}

}  // namespace host
