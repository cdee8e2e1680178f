#include "platform/host/cp437.h"
namespace host {
char32_t Cp437ToUnicode(std::uint8_t byte) {
  return byte < 0x20 || byte > 0x7E ? U' ' : byte;
}
void AppendUtf8(std::string& out, char32_t c) {
  out += static_cast<char>(c);
}
}  // namespace host
