#include "platform/host/terminal/image_bytes.h"

#include <charconv>
#include <cstddef>

namespace host::terminal {

void AppendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

void AppendNumber(std::string& out, long long value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* next = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = static_cast<unsigned>(bytes[i]) << 16 |
                           static_cast<unsigned>(bytes[i + 1]) << 8 | bytes[i + 2];
    *next++ = kDigits[group >> 18];
    *next++ = kDigits[group >> 12 & 63];
    *next++ = kDigits[group >> 6 & 63];
    *next++ = kDigits[group & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned group = static_cast<unsigned>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned>(bytes[i + 1]) << 8 : 0U);
    *next++ = kDigits[group >> 18];
    *next++ = kDigits[group >> 12 & 63];
    *next++ = two ? kDigits[group >> 6 & 63] : '=';
    *next++ = '=';
  }
}

}  // namespace host::terminal
