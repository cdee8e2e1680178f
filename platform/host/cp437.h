#pragma once
#include <cstdint>
#include <string>
namespace host {
char32_t Cp437ToUnicode(std::uint8_t byte);
void AppendUtf8(std::string& out, char32_t c);
}  // namespace host
