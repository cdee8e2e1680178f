// What the fuzz targets share: a check that ends the process with a report libFuzzer keeps
// as a crash, and a private working directory for targets that read files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <source_location>
#include <string_view>

namespace fuzz {

// Ends the run when `ok` is false: libFuzzer saves the input that did it.
inline void Check(bool ok, std::string_view what,
                  const std::source_location where = std::source_location::current()) {
  if (ok) return;
  std::fprintf(stderr, "%s:%u: check failed: %.*s\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<int>(what.size()), what.data());
  std::abort();
}

// A fresh directory under the system's temporary one, made the working directory for the
// life of the process (removed at its normal end), so that a relative file name the target
// is given can only name what the target put there.
inline void EnterWorkDirectory(std::string_view name) {
  struct Owned {
    std::filesystem::path path;
    ~Owned() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  static const Owned directory{pattern};
  std::filesystem::current_path(directory.path);
}

}  // namespace fuzz
