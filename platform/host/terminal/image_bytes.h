// Pieces the pixel encoders share: cursor moves, numbers and base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host::terminal {

// CUP to the cell at column, row (0-based).
void AppendCursorTo(std::string& out, int column, int row);

// A number in decimal.
void AppendNumber(std::string& out, long long value);

// Standard base64 (RFC 4648, with '=' padding).
void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace host::terminal
