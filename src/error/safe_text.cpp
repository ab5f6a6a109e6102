/*
 * Escapes text for debug renderings and lower-cases ASCII. The quoting walks the input one decoded
 * UTF-8 step at a time, so printable characters beyond ASCII pass through whole while malformed
 * bytes are shown in hex.
 */
#include "error/safe_text.hpp"

#include <cstdint>

#include "util/unicode.hpp"

namespace vantarel::safe_text {

std::string quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const util::Utf8Step step = util::decode_utf8_step(text, i);
        const char32_t c = step.scalar;
        if (!step.valid) {
            for (std::size_t k = 0; k < step.length; ++k) {
                // The cast to unsigned matters: where char is signed, a byte such as 0xFF would be
                // negative and give a bad table index.
                const auto b = static_cast<std::uint8_t>(text[i + k]);
                out += "\\x";
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 0xF]);
            }
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == 0) {
            out += "\\0";
        } else if (util::is_control_character(c)) {
            out += "\\u{";
            if (c >= 0x10) out.push_back(kHex[(c >> 4) & 0xF]);
            out.push_back(kHex[c & 0xF]);
            out.push_back('}');
        } else {
            out.append(text.substr(i, step.length));
        }
        i += step.length;
    }
    out.push_back('"');
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace vantarel::safe_text
