// The outputs' one rule for paths: how a path is compared with another, whether a file can
// be written at it, and the message when it cannot.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The path as the system finds it: absolute, without "." and "..", links followed as far as
// it exists, and without a trailing separator. Two spellings of one place give one path.
// Plain strings, not std::filesystem: the WebAssembly build is smaller without it.
std::string NormalPath(const std::string& path);

// The path without "." and "..", repeated separators and a trailing one, as written: no link
// followed ("a/../b" is "b", "/.." is "/", "../a" stays, "" and "a/.." are ".").
std::string LexicallyNormal(std::string_view path);

// The path without its last part, as written: "a/b" and "a//b" are "a", "a/b/" is "a/b", "a"
// and "" are "", "/a" and "/" are "/".
std::string ParentPath(std::string_view path);

// The last part of a path, as written: "a/b" is "b", "a/" and "/" are "".
std::string_view FileName(std::string_view path);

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
