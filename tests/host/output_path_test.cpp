// The outputs' path rules in plain strings, held to std::filesystem's: the parts of a path
// as written, and the normal path of places that exist, do not, and are reached through a
// link or "..".
#include "platform/host/outputs/output_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// std::filesystem's normal path, as the outputs had it.
std::string StandardNormalPath(const std::string& path) {
  std::error_code ignored;
  auto normal = fs::weakly_canonical(fs::absolute(path, ignored), ignored);
  if (normal.empty()) normal = fs::absolute(path, ignored).lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal.string();
}

// ("//", the root spelt twice, std::filesystem keeps as written; here it is "/".)
const char* const kWritten[] = {"",       "a",     "a/b",        "a/b/", "a//b",  "/",
                                "/a",     "/a/",   "a/./b",      "./a",  ".",     "..",
                                "../a",   "a/..",  "a/../..",    "/..",  "/../a", "a/b/../c",
                                "a/b/..", "a/b/.", "001-03h.png"};

TEST(OutputPath, PartsAsWrittenAreStdFilesystemsParts) {
  for (const char* written : kWritten) {
    SCOPED_TRACE(written);
    const fs::path path(written);
    EXPECT_EQ(ParentPath(written), path.parent_path().string());
    EXPECT_EQ(FileName(written), path.filename().string());
    // The lexical form without std's trailing separator, and "." for nothing.
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
      normal = normal.parent_path();
    }
    EXPECT_EQ(LexicallyNormal(written), normal.empty() ? "." : normal.string());
  }
}

TEST(OutputPath, NormalPathFollowsLinksAsFarAsThePathExists) {
  const fs::path root = fs::path(::testing::TempDir()) / "output_path_test";
  fs::remove_all(root);
  fs::create_directories(root / "real" / "inner");
  fs::create_directory_symlink(root / "real", root / "link");
  fs::create_symlink(root / "nowhere", root / "dangling");
  std::ofstream(root / "real" / "file") << "x";
  const fs::path was = fs::current_path();
  fs::current_path(root / "real" / "inner");
  // ("" is left empty by std::filesystem, where here it is the working directory.)
  for (const std::string& path : std::vector<std::string>{
           ".", "..", "x", "x/../y", "../file", "../file/x", "../../link/inner/../file",
           "../../link/missing/../../link", "../../dangling/x", "../../link/", "/", "/..",
           (root / "link" / "inner").string(), (root / "link" / "a" / ".." / "b/").string(),
           (root / "real//inner/./").string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(NormalPath(path), StandardNormalPath(path));
  }
  EXPECT_TRUE(SameFile("../../link/file", (root / "real" / "file").string()));
  EXPECT_FALSE(SameFile("../../link/file", "../../link/other"));
  fs::current_path(was);
  fs::remove_all(root);
}

}  // namespace
}  // namespace host
