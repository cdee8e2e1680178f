// Numbers as text without printf, held to printf's own text for the same numbers.
#include "platform/host/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace host {
namespace {

// The buffer holds 127 characters and the terminating zero, and snprintf cuts longer text off
// there. The longest formats used here, a width of 25 and "%.40e", stay well below that.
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
    // Width 0 asks for no padding, and 25 is wider than the 20 characters of the least int64, so
    // even that value gets zeros. The sign counts towards the width and stands before the zeros:
    // -5 at width 3 is "-05".
    for (const int width : {0, 2, 3, 9, 25}) {
      SCOPED_TRACE(Printed("%" PRId64 " width %d", value, width));
      EXPECT_EQ(Decimal(value, width), Printed("%0*" PRId64, width, value));
      // The conversion keeps the two's complement bits, so -5 is compared as FFFFFFFFFFFFFFFB and
      // a negative number never has a minus sign in hex.
      const auto bits = static_cast<std::uint64_t>(value);
      EXPECT_EQ(HexDigits(bits, width), Printed("%0*" PRIX64, width, bits));
      EXPECT_EQ(HexDigits(bits, width, HexCase::Lower), Printed("%0*" PRIx64, width, bits));
    }
  }
}

TEST(NumberText, SeventeenDigitsAreWhatPrintfWrites) {
  // "%.17g" changes from plain digits to an exponent below 1e-4 and from 1e17 up, so values on
  // both sides of those limits are listed. Negative zero must keep its sign and print as "-0".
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
    // Raw bits reach every kind of double, including subnormals, infinities and NaNs of either
    // sign. The remainder below is under 100000000, so it converts to a double exactly.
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

// The standard library's nearest double, or nothing where it finds no number in the whole
// text, or one out of range or below the least normal double.
std::optional<double> Standard(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so "1x" gives 1 with end short of the
  // text and counts as no number. The comparison with the least normal double also refuses
  // negative values such as -1, while zero is let through.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
      (value != 0 && value < std::numeric_limits<double>::min())) {
    return std::nullopt;
  }
  return value;
}

TEST(NumberText, DecimalsReadAsTheNearestDouble) {
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
  // 9007199254740992; 9007199254740995 goes up to 9007199254740996 by the same rule.
  std::vector<std::string> texts = {
      "0", "000", "0.0", "1", "1.", ".5", "3", "0.25", "100", "1e5", "1E+5", "2.5e-3", "0.1", "0.3",
      "123456789012345678901234567890", "9007199254740993", "9007199254740995",
      "1.7976931348623157e308", "1.7976931348623159e308", "2.2250738585072014e-308",
      "4.9406564584124654e-324", "1e-400", "1e400", "0e999999", "1e999999999999",
      "2.4703282292062328e-324", "7.2057594037927933e16", "1e23", "8.98846567431158e307",
      "0.000000000000000000000000000000000001", "179769313486231580793728971405301e276",
      // Not numbers.
      "", ".", "e5", "1e", "1e+", "1.2.3", "1e5.5", "1x", "+1", "-1", " 1"};
  // Halfway cases and their neighbours, and random digits at random scales.
  std::mt19937_64 random(28);
  for (int i = 0; i < 2000; ++i) {
    // The shift clears the sign bit and the top exponent bit, so value is at least 0 and below 2.
    // The target 2 * value + 1 is therefore above it, and nextafter steps upwards.
    const std::uint64_t bits = random() >> 2;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const double next = std::nextafter(value, 2 * value + 1);
    texts.push_back(Printed("%.40e", value / 2 + next / 2));
    texts.push_back(Printed("%.17g", value));
    std::string digits = std::to_string(random() % 1000000000000000000u);
    // With digits "4821" and a prefix length of 2 the text is "48.4821e" and an exponent from -350
    // to 349. The outer exponents leave the range of a double, where both readers must give
    // nothing.
    texts.push_back(digits.substr(0, 1 + random() % digits.size()) + "." + digits + "e" +
                    std::to_string(static_cast<int>(random() % 700) - 350));
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto read = ReadDecimal(text);
    const auto standard = Standard(text);
    // This has to stop the test on a mismatch, because the comparison below dereferences both
    // results after checking only one.
    ASSERT_EQ(read.has_value(), standard.has_value());
    if (read) {
      // "%a" writes the value exactly in hexadecimal, so neighbouring doubles differ in the text,
      // and so do 0 and -0, which == would take as equal.
      EXPECT_EQ(Printed("%a", *read), Printed("%a", *standard));
    }
  }
}

}  // namespace
}  // namespace host
