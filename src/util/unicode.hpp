#pragma once
// UTF-8 reading and the character classes the core's text rules are written in: Unicode White_Space,
// control characters (C0, DEL, C1), counting and cutting by Unicode scalar values, replacement of
// ill-formed bytes with U+FFFD, and the UTF-16 forms used for portable path components.
//
// Every function here decodes through decode_utf8_step, so all of them agree on what is well-formed
// (Unicode Table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF) and on where one
// ill-formed sequence ends (the "maximal subpart" rule, as in WHATWG's decoder).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace vantarel::util {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One step of decoding at `pos` (which must be < text.size()). A well-formed sequence gives its scalar;
// an ill-formed one gives U+FFFD and the length of its maximal subpart (at least 1 byte).
struct Utf8Step {
    char32_t scalar;
    std::uint8_t length;
    bool valid;
};
Utf8Step decode_utf8_step(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a scalar value (a surrogate or a value above U+10FFFF appends U+FFFD).
void append_utf8(std::string& out, char32_t scalar);

struct Utf8Error {
    std::size_t offset;  // first byte of the first ill-formed sequence
    friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

bool is_valid_utf8(std::string_view bytes);
Expected<std::u32string, Utf8Error> decode_utf8(std::string_view bytes);

// Well-formed text with every ill-formed sequence replaced by one U+FFFD per maximal subpart.
std::string utf8_lossy(std::string_view bytes);

// Unicode scalar values in `text`; each ill-formed maximal subpart counts as one (as U+FFFD would).
std::size_t count_scalars(std::string_view text);

// The longest prefix of `text` holding at most `max_scalars` scalar values (never splits a sequence).
std::string_view truncate_scalars(std::string_view text, std::size_t max_scalars);

// Unicode's White_Space property: U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028,
// U+2029, U+202F, U+205F and U+3000 (25 code points).
bool is_white_space(char32_t c);

// `text` without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// U+0000-001F, U+007F-009F.
bool is_control_character(char32_t c);
bool contains_control_character(std::string_view text);

// Each control character replaced by `replacement` (empty: removed); ill-formed bytes are kept as they
// are, so a caller that wants well-formed output runs utf8_lossy first.
std::string replace_control_characters(std::string_view text, std::string_view replacement);

// UTF-16 code units of the text; ill-formed UTF-8 becomes U+FFFD (callers that must refuse it validate
// first).
std::u16string utf8_to_utf16(std::string_view text);

struct Utf16Error {
    std::size_t unit_offset;  // index of the unpaired surrogate
    friend bool operator==(const Utf16Error&, const Utf16Error&) = default;
};

// UTF-8 text of UTF-16 code units; an unpaired surrogate is refused.
Expected<std::string, Utf16Error> utf16_to_utf8(std::u16string_view units);

// Each UTF-16 code unit of the text as two bytes, low byte first; no byte-order mark or terminator.
std::vector<std::uint8_t> encode_utf16le(std::string_view text);

// One unit per complete pair of bytes, low byte first; a final odd byte is ignored (callers that must
// refuse an odd length check it first). Units are returned unpaired-surrogates and all.
std::u16string decode_utf16le_units(ByteView bytes);

}  // namespace vantarel::util
