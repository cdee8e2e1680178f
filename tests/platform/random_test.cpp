/*
 * Pins the random number generator to exact states and results, together with the rounding helpers
 * used on numbers. A draw steps the 24-bit session.randomState and returns the new state divided
 * by 2^24, so tests can compare the state and the float side by side. Starting a session puts the
 * state back to its start value, which the fixture does before each of its tests.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/random.h"
#include "platform/runtime.h"
#include "tests/platform/session_fixture.h"

namespace {

using testing_support::ErrorCodeOf;

class RandomTest : public testing_support::SessionTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(RandomTest, UnseededFirstDrawFromTheStartValue) {
  EXPECT_EQ(session.randomState, 0x050000u);
  const float r = NextRandom();
  EXPECT_EQ(session.randomState, 0xB49EC3u);
  EXPECT_EQ(r, 11837123.0f / 16777216.0f);
}

TEST_F(RandomTest, SeedingReplacesTheMiddleAndHighBytesOnly) {
  // The upper 32 bits of the double 1000.0 are 408F4000h, and 408Fh XOR 4000h is 008Fh, the value
  // expected in the state's upper 16 bits. The low byte was already 00h.
  SeedRandom(1000.0);
  EXPECT_EQ(session.randomState, 0x008F00u);
  EXPECT_EQ(NextRandom(), static_cast<float>(0xBDF1C3) / 16777216.0f);
  EXPECT_EQ(session.randomState, 0xBDF1C3u);
  EXPECT_NEAR(NextRandom(), 0.4710308, 1e-7);
  EXPECT_EQ(session.randomState, 0x78957Au);

  session.randomState = 0x123456;
  SeedRandom(0.0);
  EXPECT_EQ(session.randomState, 0x000056u) << "bits 0-7 stay";
  SeedRandom(-0.0);  // sign bit is in bits 48-63
  EXPECT_EQ(session.randomState, 0x800056u);
}

TEST_F(RandomTest, FullPeriodAndNeverOne) {
  // The generator visits all 2^24 states before repeating; 0 occurs, 1 never.
  session.randomState = 0;
  bool sawZero = false;
  for (std::uint32_t i = 0; i < (1u << 24); ++i) {
    const float r = NextRandom();
    ASSERT_LT(r, 1.0f);
    sawZero = sawZero || r == 0.0f;
    // The last draw is left out because it must bring the state back to 0. No earlier return to 0
    // means that all 2^24 states were visited.
    if (i + 1 < (1u << 24)) {
      ASSERT_NE(session.randomState, 0u) << "period shorter than 2^24 at " << i;
    }
  }
  EXPECT_TRUE(sawZero);
  EXPECT_EQ(session.randomState, 0u);
}

TEST(RoundToInt16, TiesGoToEvenAndOverflowIsError6) {
  struct Case {
    double value;
    int expected;
  };
  // The limits follow from ties going to even: -32768.5 rounds to -32768 and fits, while 32767.5
  // would round to 32768 and overflows.
  for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{0.5, 0},
                       Case{1.5, 2}, Case{2.4999, 2}, Case{32767.4, 32767}, Case{-32768.5, -32768},
                       Case{-0.4, 0}, Case{32766.5, 32766}, Case{32767.49, 32767},
                       Case{-32767.5, -32768}, Case{-32767.49, -32767}, Case{-32768.49, -32768}}) {
    EXPECT_EQ(RoundToInt16(c.value), c.expected) << c.value;
  }
  for (const double value :
       {32767.5, 32768.0, -32769.0, -32768.51, 1e300, -1e300,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorCodeOf([value] { RoundToInt16(value); }), Overflow) << value;
  }
  EXPECT_EQ(FloorOf(-0.5), -1.0);
  EXPECT_EQ(FloorOf(3.999999), 3.0);
}

TEST(RandomProducts, ScaledDrawStaysBelowTheCount) {
  // The largest value the generator can return, times each candidate count.
  const float largest = static_cast<float>(0xFFFFFF) / 16777216.0f;
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(FloorOf(static_cast<double>(largest) * n), n - 1);
  }
}

}  // namespace
