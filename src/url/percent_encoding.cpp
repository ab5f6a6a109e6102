/*
 * Escapes single bytes as "%XY" where a set demands it, and reverses such escapes in plain text
 * and in form-encoded pairs. append_encoded asks in_encode_set about its byte and copies it
 * unchanged when the answer is no. parse_form_urlencoded splits the text first and decodes
 * afterwards, so an escaped '&' or '=' stays inside its name or value.
 */
#include "url/percent_encoding.hpp"

#include <string_view>

#include "url/url.hpp"
#include "util/unicode.hpp"

namespace vantarel::url {

namespace detail {

namespace {

bool contains(std::string_view set, unsigned char byte) {
    return set.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    // '%' is in none of the sets below, so escapes already present pass through and do not turn
    // into "%25".
    if (byte < 0x20 || byte > 0x7E) return true;
    switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return contains(" \"<>`", byte);
    case EncodeSet::Query: return contains(" \"#<>", byte);
    case EncodeSet::SpecialQuery: return contains(" \"#<>'", byte);
    case EncodeSet::Path: return contains(" \"#<>?^`{}", byte);
    case EncodeSet::Userinfo: return contains(" \"#<>?^`{}/:;=@[\\]|", byte);
    }
    return true;
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
    if (!in_encode_set(byte, set)) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

}  // namespace detail

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist: in "ab%4" the '%' at index 2 fails the test 4 < 4 and is copied
        // as it stands, as is one before non-hex characters.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string piece(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;
        std::string name = piece;
        std::string value;
        // Only the first '=' splits: "a=b=c" gives "a" and "b=c", and a piece without one gets an
        // empty value.
        if (const std::size_t eq = piece.find('='); eq != std::string::npos) {
            name = piece.substr(0, eq);
            value = piece.substr(eq + 1);
        }
        // Done before decoding, so that "%2B" still comes out as a plus and not as a space.
        for (char& c : name)
            if (c == '+') c = ' ';
        for (char& c : value)
            if (c == '+') c = ' ';
        // Decoding can produce bytes that are not valid UTF-8, so the repair has to follow it.
        pairs.emplace_back(util::utf8_lossy(percent_decode(name)), util::utf8_lossy(percent_decode(value)));
    }
    return pairs;
}

}  // namespace vantarel::url
