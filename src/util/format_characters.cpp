/*
 * Looks up a character's Unicode general category through ICU, and scans UTF-8 text one decoded
 * step at a time until a hidden character turns up.
 */
#include "util/format_characters.hpp"

#include <unicode/uchar.h>

#include "util/unicode.hpp"

namespace vantarel::util {

bool is_hidden_format_character(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

bool contains_hidden_format_character(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_step(text, pos);
        // Malformed bytes have no scalar to classify and are stepped over.
        if (step.valid && is_hidden_format_character(step.scalar)) return true;
        pos += step.length;
    }
    return false;
}

}  // namespace vantarel::util
