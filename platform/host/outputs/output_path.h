// The outputs' one rule for paths: how a path is compared with another, whether a file can
// be written at it, and the message when it cannot.
#pragma once

#include <filesystem>
#include <string>

namespace host {

// The path as the system finds it: absolute, without "." and "..", links followed as far as
// it exists, and without a trailing separator. Two spellings of one place give one path.
std::filesystem::path NormalPath(const std::string& path);

// Whether two paths name one file however each is spelt: the same normal path, or, for two
// files that exist, the same file (a hard link).
bool SameFile(const std::string& one, const std::string& other);

// "<option>: cannot write '<path>': <the system's reason>".
std::string CannotWrite(const std::string& option, const std::string& path, int error);

// Whether a file can be written at path, found without creating or changing anything: empty,
// or the one-line reason for option (e.g. "--trace"). A missing folder is fine when it is
// the capture folder (captureDir, possibly empty) or one of the folders above it, which the
// captures make.
std::string CheckFileOutput(const std::string& path, const std::string& option,
                            const std::string& captureDir);

}  // namespace host
