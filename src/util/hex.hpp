#pragma once
// Lower-case hexadecimal text of bytes, and its strict reverse. Digests, encoded path components and
// native locators are all written in lower case, and readers refuse anything else so that one value has
// exactly one text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace vantarel::util {

// The sixteen digits in order of value.
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Two digits per byte, high nibble first, digits 0-9 and a-f.
std::string hex_lower(ByteView bytes);
inline std::string hex_lower(std::string_view bytes) { return hex_lower(as_bytes(bytes)); }

// Appends the digits of `bytes` to `out`, for texts built up in steps.
void append_hex_lower(std::string& out, ByteView bytes);

// Exactly 64 lower-case digits: the text of a SHA-256 digest as every document and package writes it.
bool is_lower_hex_digest(std::string_view text);

// One byte from two lower-case digits; nullopt for an upper-case digit or any other character.
std::optional<std::uint8_t> decode_lower_hex_pair(char high, char low);

struct HexDecodeError {
    enum class Reason : std::uint8_t { OddLength, NotLowerHex };
    Reason reason;
    std::size_t offset;  // index of the first offending character (the text's length for OddLength)
    friend bool operator==(const HexDecodeError&, const HexDecodeError&) = default;
};

// Strict decoding: even length, lower-case digits only. Callers that bound the input check its length
// before calling, so an oversized text is refused without being decoded.
Expected<std::vector<std::uint8_t>, HexDecodeError> decode_hex_lower(std::string_view text);

}  // namespace vantarel::util
