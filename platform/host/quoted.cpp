/*
 * Walks the text once, decoding one UTF-8 character at a time, and either copies its bytes through
 * unchanged or passes them one by one to AppendEscaped. The result always opens and closes with a
 * quote, so empty text gives ''.
 */
#include "platform/host/quoted.h"

#include <cstdint>
#include <span>

#include "platform/host/cp437.h"
#include "platform/host/number_text.h"

namespace host {
namespace {

void AppendEscaped(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      out += "\\x" + HexDigits(byte, 2, HexCase::Lower);
  }
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string out = "'";
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size()};
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Utf8Step step = DecodeUtf8(bytes.subspan(at));
    const char32_t c = step.codePoint;
    if (step.status != Utf8Status::Complete) {
      AppendEscaped(out, bytes[at]);
      // Only one byte is consumed when decoding fails, so a good character right behind a bad byte
      // is kept: C3 41 comes out as \xc3 followed by A.
      ++at;
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      // A C1 control takes two bytes in UTF-8; both are shown.
      for (std::size_t i = 0; i < step.length; ++i)
        AppendEscaped(out, bytes[at + i]);
      at += step.length;
    } else {
      out.append(text.substr(at, step.length));
      at += step.length;
    }
  }
  return out + "'";
}

}  // namespace host
