// The tests' main: Google Test's, except that with MAZEWALK_NO_SKIPS set (as in CI) a test
// skipped for a missing tool fails the run, so that a skip cannot hide a missing package.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const char* const noSkips = std::getenv("MAZEWALK_NO_SKIPS");
  const int skipped = testing::UnitTest::GetInstance()->skipped_test_count();
  if (result == 0 && noSkips != nullptr && *noSkips != '\0' && skipped > 0) {
    std::fprintf(stderr, "%d test(s) skipped while MAZEWALK_NO_SKIPS is set\n", skipped);
    return 1;
  }
  return result;
}
