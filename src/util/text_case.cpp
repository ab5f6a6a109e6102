/*
 * Lower-cases UTF-8 names and orders two names by their lower-cased bytes. Both functions scan for
 * bytes of 0x80 and above first: pure ASCII is folded byte by byte, and other text goes through
 * ICU's UTF-16 lower-casing and back.
 */
#include "util/text_case.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vantarel::util {
namespace {

bool is_ascii(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

std::string lowercase_full(std::string_view text) {
    if (is_ascii(text)) {  // the common case needs no conversion to UTF-16
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString wide =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    wide.toLower(icu::Locale::getRoot());
    std::string out;
    wide.toUTF8String(out);
    return out;
}

std::strong_ordering compare_lowercased(std::string_view a, std::string_view b) {
    // Both texts must be ASCII: the Kelvin sign U+212A lower-cases to plain k, so a mixed pair can
    // still be equal and needs the full conversion.
    if (is_ascii(a) && is_ascii(b)) {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
            if (x != y) return static_cast<unsigned char>(x) <=> static_cast<unsigned char>(y);
        }
        // After an equal common prefix the shorter text sorts first, matching the std::string
        // comparison below.
        return a.size() <=> b.size();
    }
    const std::string la = lowercase_full(a), lb = lowercase_full(b);
    const int c = la.compare(lb);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

}  // namespace vantarel::util
