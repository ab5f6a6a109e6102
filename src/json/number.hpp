#pragma once
// Number and string texts shared by every JSON writer and by the readers' failure texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantarel::json {

// The largest integer that every JSON number reads back exactly (as an IEEE double, RFC 8785): 2^53 - 1.
// Digested documents refuse integers beyond ±this, so that two documents differing there never share a
// digest, and counters written into them stop below it.
inline constexpr std::uint64_t kLargestExactInteger = (std::uint64_t{1} << 53) - 1;

// How a float outside the positional range writes its exponent.
enum class ExponentForm : std::uint8_t {
    Plain,   // 1e30, 1.5e33, 1e-7   (compact form, workspace documents)
    Signed,  // 1e+16, 2.5e-6        (package documents)
};

// RFC 8785 / ECMAScript Number-to-String of a finite double: 1, 1.5, 1e+21, 1.5e-7, "0" for both zeros.
void append_ecmascript_number(std::string& out, double v);

// The value as failure texts show it ("floating point `2.5`"): shortest digits, never scientific,
// with ".0" for whole numbers (100.0, 0.0000001).
void append_float_display(std::string& out, double v);

void append_integer(std::string& out, std::int64_t v);
void append_unsigned(std::string& out, std::uint64_t v);

// The string between quotation marks with the minimal escapes: \" \\ \b \f \n \r \t, other bytes below
// 0x20 as \u00xx (lower case); everything else, '/' and non-ASCII included, as its bytes.
void append_escaped_string(std::string& out, std::string_view s);

}  // namespace vantarel::json
