// The tests' main: Google Test's, except that
// - standard input is /dev/null, whatever the runner gave: no test reads the terminal it was
//   started from, or puts it in raw mode (a session started with no display takes its keys
//   from a terminal on standard input), and nothing a test starts inherits it; a test that
//   wants a terminal makes a pseudo-terminal of its own (tests/support/pseudo_terminal.h);
// - with MAZEWALK_NO_SKIPS set (as in CI) a test skipped for a missing tool fails the run,
//   so that a skip cannot hide a missing package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int null = open("/dev/null", O_RDONLY);
  if (null < 0 || dup2(null, STDIN_FILENO) < 0) {
    std::perror("tests: cannot put standard input on /dev/null");
    return 1;
  }
  if (null != STDIN_FILENO) close(null);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const char* const noSkips = std::getenv("MAZEWALK_NO_SKIPS");
  const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
  int skipped = 0;
  for (int s = 0; s < tests.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *tests.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      if (test.result()->Skipped()) ++skipped;
    }
  }
  if (result == 0 && noSkips != nullptr && *noSkips != '\0' && skipped > 0) {
    std::fprintf(stderr, "%d test(s) skipped while MAZEWALK_NO_SKIPS is set\n", skipped);
    return 1;
  }
  return result;
}
