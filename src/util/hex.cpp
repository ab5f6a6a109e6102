/*
 * Turns bytes into lower-case hex text and back. The digest check and both decoders judge digits
 * through one helper, so they accept the same characters.
 */
#include "util/hex.hpp"

namespace vantarel::util {
namespace {

int lower_hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void append_hex_lower(std::string& out, ByteView bytes) {
    out.reserve(out.size() + bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // The byte 0xA7 gives 10 and then 7, written as "a7".
        out.push_back(kLowerHexDigits[b >> 4]);
        out.push_back(kLowerHexDigits[b & 0x0F]);
    }
}

std::string hex_lower(ByteView bytes) {
    std::string out;
    append_hex_lower(out, bytes);
    return out;
}

bool is_lower_hex_digest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (lower_hex_value(c) < 0) return false;
    return true;
}

std::optional<std::uint8_t> decode_lower_hex_pair(char high, char low) {
    const int h = lower_hex_value(high);
    const int l = lower_hex_value(low);
    if (h < 0 || l < 0) return std::nullopt;
    return static_cast<std::uint8_t>((h << 4) | l);
}

Expected<std::vector<std::uint8_t>, HexDecodeError> decode_hex_lower(std::string_view text) {
    // An even length also keeps text[i + 1] in range below; empty text passes and yields an empty
    // vector.
    if (text.size() % 2 != 0) return Unexpected(HexDecodeError{HexDecodeError::Reason::OddLength, text.size()});
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto byte = decode_lower_hex_pair(text[i], text[i + 1]);
        if (!byte) {
            // The pair decoder does not say which digit failed, so the high one is tested again:
            // "0G" at the start reports offset 1, "G0" and "GG" offset 0.
            const std::size_t bad = lower_hex_value(text[i]) < 0 ? i : i + 1;
            return Unexpected(HexDecodeError{HexDecodeError::Reason::NotLowerHex, bad});
        }
        out.push_back(*byte);
    }
    return out;
}

}  // namespace vantarel::util
