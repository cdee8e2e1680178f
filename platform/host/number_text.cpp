#include "platform/host/number_text.h"

#include <cmath>
#include <cstdlib>

namespace host {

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
  if (digits.size() + sign < wanted) digits.insert(0, wanted - digits.size() - sign, '0');
  return (sign != 0 ? "-" : "") + digits;
}

std::string HexDigits(std::uint64_t value, int width, bool lower) {
  const char* const symbols = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string digits;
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
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  constexpr int kFront = 320;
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

}  // namespace host
