// Numbers as text, as printf writes them, without printf: the WebAssembly build is smaller
// without its formatter and the long double arithmetic that comes with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Never inlined: their callers include functions the WebAssembly build instruments for the
// page's turns (cmake/web.cmake), which grow with every function put into them.

// The value in decimal, at least width characters, zeros after the sign ("%0*lld").
[[gnu::noinline]] std::string Decimal(std::int64_t value, int width = 0);

enum class HexCase { Upper, Lower };

// The value in hexadecimal, at least width digits ("%0*llX", or "%0*llx" in lower case).
[[gnu::noinline]] std::string HexDigits(std::uint64_t value, int width,
                                        HexCase letters = HexCase::Upper);

// The value to 17 significant digits, without trailing zeros ("%.17g"): the double exactly,
// read back.
[[gnu::noinline]] std::string SeventeenDigits(double value);

// The decimal number text writes (digits with at most one point, then an exponent, no sign),
// as the double nearest to it, a tie to even: nothing for other text, and for a number
// too large for a double or, other than 0, below the least normal one.
std::optional<double> ReadDecimal(std::string_view text);

}  // namespace host
