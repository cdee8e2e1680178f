/*
 * Writes integers and doubles as text and reads decimal text back to a double, using whole-number
 * arithmetic where doubles would round. SeventeenDigits expands a value into its exact decimal
 * digits, rounds those and picks fixed or exponent form. ReadDecimal collects digits and a power
 * of ten, then either computes directly in doubles or does a long division with the Big helpers.
 * Those helpers accept zero words at the top of a number.
 */
#include "platform/host/number_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace host {
namespace {

// A whole number of any size, 32 bits a word, the least significant first.
using Big = std::vector<std::uint32_t>;

// An empty Big is zero and grows only when a carry is left over. The 64-bit carry cannot overflow,
// even with the largest word, factor and add.
void MultiplyAdd(Big& big, std::uint32_t factor, std::uint32_t add) {
  std::uint64_t carry = add;
  for (std::uint32_t& word : big) {
    carry += static_cast<std::uint64_t>(word) * factor;
    word = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  if (carry != 0) big.push_back(static_cast<std::uint32_t>(carry));
}

// The place of the highest set bit, counted from 1: {0, 1} gives 33. Zero words on top are
// skipped, as Shifted leaves them and __builtin_clz is undefined for 0.
int Bits(const Big& big) {
  for (auto word = big.size(); word-- > 0;) {
    if (big[word] != 0) return static_cast<int>(word) * 32 + 32 - __builtin_clz(big[word]);
  }
  return 0;
}

// bits must not be negative. {1} shifted by 33 gives {0, 2, 0}; whole multiples of 32 are handled
// apart because shifting a word by 32 is undefined.
Big Shifted(const Big& big, int bits) {
  Big shifted(static_cast<std::size_t>(bits / 32), 0);
  std::uint32_t carry = 0;
  for (const std::uint32_t word : big) {
    shifted.push_back(bits % 32 == 0 ? word : (word << (bits % 32)) | carry);
    carry = bits % 32 == 0 ? 0 : word >> (32 - bits % 32);
  }
  shifted.push_back(carry);
  return shifted;
}

// Whether a >= b.
bool AtLeast(const Big& a, const Big& b) {
  for (auto word = std::max(a.size(), b.size()); word-- > 0;) {
    const std::uint32_t x = word < a.size() ? a[word] : 0;
    const std::uint32_t y = word < b.size() ? b[word] : 0;
    if (x != y) return x > y;
  }
  return true;
}

// a -= b, for a >= b.
void Subtract(Big& a, const Big& b) {
  std::int64_t borrow = 0;
  for (std::size_t word = 0; word < a.size(); ++word) {
    // The cast keeps the difference modulo 2^32; a negative one takes 1 from the next word.
    borrow += static_cast<std::int64_t>(a[word]) - (word < b.size() ? b[word] : 0);
    a[word] = static_cast<std::uint32_t>(borrow);
    borrow = borrow < 0 ? -1 : 0;
  }
}

}  // namespace

std::string Decimal(std::int64_t value, int width) {
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  const std::size_t sign = value < 0 ? 1 : 0;
  const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
  // The sign counts towards the width: -5 at width 3 becomes -05.
  if (digits.size() + sign < wanted) digits.insert(0, wanted - digits.size() - sign, '0');
  return (sign != 0 ? "-" : "") + digits;
}

std::string HexDigits(std::uint64_t value, int width, HexCase letters) {
  const char* const symbols = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string digits;
  // Runs once even for 0, which so gives one digit.
  do {
    digits.insert(digits.begin(), symbols[value % 16]);
    value /= 16;
  } while (value != 0);
  const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), '0');
  return digits;
}

std::string SeventeenDigits(double value) {
  constexpr int kDigits = 17;
  // signbit also sees the sign of negative zero, written as -0.
  std::string text = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return text + "nan";
  if (std::isinf(value)) return text + "inf";
  value = std::fabs(value);
  if (value == 0) return text + "0";

  // The exact decimal digits of value = mantissa * 2^exponent, the most significant first,
  // with value = 0.digits * 10^point: in an array with room for the most of them (a double
  // has at most 309 digits before its point and 1074 after it), no allocation.
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  // The fraction is at least 0.5 and below 1 with at most 53 significant bits, so the product is
  // whole and the cast loses nothing.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  constexpr int kFront = 320;
  // The smallest double takes 1126 halvings, of which the first 52 leave no remainder: 1074 digits
  // are added at the end, within the 1120 places.
  unsigned char digits[kFront + 1120];
  int first = kFront;
  int end = kFront;
  for (; mantissa != 0; mantissa /= 10)
    digits[--first] = static_cast<unsigned char>(mantissa % 10);
  int point = end - first;
  for (; exponent > 0; --exponent) {
    int carry = 0;
    for (int at = end - 1; at >= first; --at) {
      const int doubled = digits[at] * 2 + carry;
      digits[at] = static_cast<unsigned char>(doubled % 10);
      carry = doubled / 10;
    }
    if (carry != 0) {
      digits[--first] = static_cast<unsigned char>(carry);
      ++point;
    }
  }
  // Halving runs from the front, the remainder passing down as ten; one left at the end always
  // adds a 5. A leading zero is dropped and the point moves: digit 1 with point 1 becomes digit 5
  // with point 0, which is 0.5.
  for (; exponent < 0; ++exponent) {
    int carry = 0;
    for (int at = first; at < end; ++at) {
      const int whole = carry * 10 + digits[at];
      digits[at] = static_cast<unsigned char>(whole / 2);
      carry = whole % 2;
    }
    if (carry != 0) digits[end++] = 5;
    if (digits[first] == 0) {
      ++first;
      --point;
    }
  }

  // Rounded to kDigits, a tie to even as printf rounds.
  if (end - first > kDigits) {
    const int next = digits[first + kDigits];
    bool beyond = false;
    // A 5 is a tie only when nothing but zeros follows it.
    for (int at = first + kDigits + 1; at < end && !beyond; ++at)
      beyond = digits[at] != 0;
    end = first + kDigits;
    if (next > 5 || (next == 5 && (beyond || digits[end - 1] % 2 != 0))) {
      int at = end - 1;
      for (; at >= first && digits[at] == 9; --at)
        digits[at] = 0;
      if (at >= first) {
        ++digits[at];
      } else {
        // All nines became zeros: a 1 goes in front, and end steps back to keep 17 digits.
        digits[--first] = 1;
        --end;
        ++point;
      }
    }
  }
  while (end - first > 1 && digits[end - 1] == 0)
    --end;

  const int decimalExponent = point - 1;
  const int count = end - first;
  // Places past the last digit read as 0, since trailing zeros were cut: digit 1 with point 3 is
  // written 100.
  const auto digit = [&](int at) {
    return at < count ? static_cast<char>('0' + digits[first + at]) : '0';
  };
  if (decimalExponent >= -4 && decimalExponent < kDigits) {
    // Fixed: the digits with the point in its place, zeros before it as needed.
    if (point <= 0) {
      text += "0.";
      text.append(static_cast<std::size_t>(-point), '0');
      for (int at = 0; at < count; ++at)
        text += digit(at);
    } else {
      for (int at = 0; at < point; ++at)
        text += digit(at);
      if (count > point) {
        text += '.';
        for (int at = point; at < count; ++at)
          text += digit(at);
      }
    }
    return text;
  }
  text += digit(0);
  if (count > 1) {
    text += '.';
    for (int at = 1; at < count; ++at)
      text += digit(at);
  }
  text += decimalExponent < 0 ? "e-" : "e+";
  return text + Decimal(std::abs(decimalExponent), 2);
}

std::optional<double> ReadDecimal(std::string_view text) {
  // The digits without their point, leading and trailing zeros left out, and the power of
  // ten that scales them.
  std::string digits;
  std::int64_t scale = 0;
  bool any = false;
  bool point = false;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      // Leading zeros are not stored, but those after the point still lower the scale: .05 gives
      // digit 5 and scale -2.
      if (c != '0' || !digits.empty()) digits += c;
      if (point) --scale;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  if (at < text.size()) {
    if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    if (at == text.size()) return std::nullopt;
    std::int64_t exponent = 0;
    for (; at < text.size(); ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      // Capped so that a long exponent cannot overflow.
      exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 1'000'000);
    }
    scale += negative ? -exponent : exponent;
  }
  // Zero is returned here whatever its exponent, before the final test that refuses values under
  // DBL_MIN.
  if (digits.empty()) return 0.0;
  while (digits.back() == '0') {
    digits.pop_back();
    ++scale;
  }
  const auto count = static_cast<std::int64_t>(digits.size());
  // The value is below 10^(count + scale), so this drops only what is far out of range; the exact
  // limits are tested at the end.
  if (count + scale > 310 || count + scale < -310) return std::nullopt;

  double value = 0;
  // 15 digits stay below 2^53, and 10^22 is the highest power of ten that a double holds exactly.
  if (count <= 15 && scale >= -22 && scale <= 22) {
    // Both exact as doubles, so that the one product or quotient is the nearest.
    double whole = 0;
    for (const char c : digits)
      whole = whole * 10 + (c - '0');
    double power = 1;
    for (std::int64_t i = 0; i < (scale < 0 ? -scale : scale); ++i)
      power *= 10;
    value = scale < 0 ? whole / power : whole * power;
  } else {
    // digits * 10^scale as numerator / denominator, divided to 55 or 56 bits and rounded
    // with what is left.
    Big numerator;
    Big denominator{1};
    for (const char c : digits)
      MultiplyAdd(numerator, 10, static_cast<std::uint32_t>(c - '0'));
    for (std::int64_t i = 0; i < (scale < 0 ? -scale : scale); ++i) {
      MultiplyAdd(scale < 0 ? denominator : numerator, 10, 0);
    }
    // Leaves the numerator 55 bits longer than the denominator, which puts the quotient between
    // 2^54 and 2^56. For 1e23 the lengths are 77 and 1, so shift is -21 and the denominator is
    // moved instead.
    const int shift = Bits(denominator) - Bits(numerator) + 55;
    if (shift >= 0) {
      numerator = Shifted(numerator, shift);
    } else {
      denominator = Shifted(denominator, -shift);
    }
    std::uint64_t quotient = 0;
    // Long division in binary, from the highest bit down; what stays in numerator is the
    // remainder.
    for (int bit = 56; bit >= 0; --bit) {
      const Big part = Shifted(denominator, bit);
      if (AtLeast(numerator, part)) {
        Subtract(numerator, part);
        quotient |= std::uint64_t{1} << bit;
      }
    }
    const bool rest = Bits(numerator) != 0;
    // 2 or 3 bits more than a double's 53, so half below is never a shift by a negative count.
    const int drop = 64 - __builtin_clzll(quotient) - 53;
    std::uint64_t mantissa = quotient >> drop;
    const std::uint64_t below = quotient & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    // A remainder puts an apparent tie above half. Rounding up may carry the mantissa to 2^53,
    // which a double still holds exactly.
    if (below > half || (below == half && (rest || (mantissa & 1) != 0))) ++mantissa;
    value = std::ldexp(static_cast<double>(mantissa), drop - shift);
  }
  // A number too large has become infinity in ldexp and is refused here.
  if (!std::isfinite(value) || value < DBL_MIN) return std::nullopt;
  return value;
}

}  // namespace host
