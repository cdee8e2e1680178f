// The tests' main: Google Test's, except that with MAZEWALK_NO_SKIPS set (as in CI) a test
// skipped for a missing tool fails the run, so that a skip cannot hide a missing package.
// A case skipped as "pending: ..." is a known fault that work under way will fix: it is
// listed, and does not fail the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Whether the test was skipped as pending.
bool Pending(const testing::TestResult& result) {
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (part.skipped() && std::string(part.message()).starts_with("pending: ")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const char* const noSkips = std::getenv("MAZEWALK_NO_SKIPS");
  const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
  int skipped = 0;
  for (int s = 0; s < tests.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *tests.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      if (!test.result()->Skipped()) continue;
      if (Pending(*test.result())) {
        std::fprintf(stderr, "pending: %s.%s\n", suite.name(), test.name());
      } else {
        ++skipped;
      }
    }
  }
  if (result == 0 && noSkips != nullptr && *noSkips != '\0' && skipped > 0) {
    std::fprintf(stderr, "%d test(s) skipped while MAZEWALK_NO_SKIPS is set\n", skipped);
    return 1;
  }
  return result;
}
