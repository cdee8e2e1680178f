// Numbers as text without printf, held to printf's own text for the same numbers.
#include "platform/host/number_text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace host {
namespace {

std::string Printed(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

TEST(NumberText, IntegersAreWhatPrintfWrites) {
  for (const std::int64_t value :
       {std::int64_t{0}, std::int64_t{7}, std::int64_t{-5}, std::int64_t{123456789},
        std::int64_t{-1000000000}, std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min()}) {
    for (const int width : {0, 2, 3, 9, 25}) {
      SCOPED_TRACE(Printed("%" PRId64 " width %d", value, width));
      EXPECT_EQ(Decimal(value, width), Printed("%0*" PRId64, width, value));
      const auto bits = static_cast<std::uint64_t>(value);
      EXPECT_EQ(HexDigits(bits, width), Printed("%0*" PRIX64, width, bits));
      EXPECT_EQ(HexDigits(bits, width, true), Printed("%0*" PRIx64, width, bits));
    }
  }
}

TEST(NumberText, SeventeenDigitsAreWhatPrintfWrites) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                1e-4,
                                9.99999999999999999e-5,
                                123456.0,
                                16777216.0,
                                1e16,
                                1e17,
                                99999999999999999.0,
                                0.30000000000000004,
                                2.5,
                                1.0 / 3,
                                std::ldexp(1.0, 1023),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Any double: random bits, and the whole numbers a count gives.
  std::mt19937_64 random(28);
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(static_cast<double>(bits % 100000000));
  }
  for (const double value : values) {
    SCOPED_TRACE(Printed("%a", value));
    EXPECT_EQ(SeventeenDigits(value), Printed("%.17g", value));
  }
}

}  // namespace
}  // namespace host
