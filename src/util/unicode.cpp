/*
 * Decodes, writes, measures and cleans UTF-8 text and converts it to and from UTF-16. The UTF-8
 * walks share one pattern: decode a step at the current position, act on it, and advance by its
 * length, which is at least 1, so the loops end. Strict functions stop at the first invalid step,
 * while the lenient ones use its replacement scalar or keep its bytes. No state is kept between
 * calls.
 */
#include "util/unicode.hpp"

namespace vantarel::util {
namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// Calls sink(char32_t) with every scalar of `text`, U+FFFD for each ill-formed maximal subpart.
template <class Sink>
void for_each_scalar(std::string_view text, Sink&& sink) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_step(text, pos);
        sink(step.scalar);
        pos += step.length;
    }
}

template <class Sink>
void for_each_utf16_unit(std::string_view text, Sink&& sink) {
    for_each_scalar(text, [&](char32_t c) {
        if (c < 0x10000) {
            sink(static_cast<char16_t>(c));
        } else {
            // Scalars above U+FFFF become a surrogate pair. U+1F600 leaves 0xF600 after the
            // subtraction; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
            // DE00.
            sink(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            sink(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    });
}

}  // namespace

// The lead byte fixes the length and the top bits of the value, and each continuation byte adds
// six more. E2 82 AC starts at 0x02, becomes 0x82 and ends as 0x20AC, the euro sign.
Utf8Step decode_utf8_step(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const std::size_t available = text.size() - pos;
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};

    // Length of the sequence and the range its second byte must lie in (Unicode Table 3-7).
    std::uint8_t length = 0;
    // Narrowing the range of the second byte rules out overlong forms, surrogates and values that
    // are too large before the value is complete, so the result needs no check. E0 80 fails here
    // because it would encode a value below 0x800.
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t value = 0;
    if (in_range(lead, 0xC2, 0xDF)) {
        length = 2;
        value = lead & 0x1F;
    } else if (in_range(lead, 0xE0, 0xEF)) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;  // U+D800-DFFF are not scalar values
    } else if (in_range(lead, 0xF0, 0xF4)) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {kReplacementCharacter, 1, false};  // continuation byte, C0, C1 or F5-FF as a lead
    }

    for (std::uint8_t i = 1; i < length; ++i) {
        const unsigned char low = i == 1 ? second_low : 0x80;
        const unsigned char high = i == 1 ? second_high : 0xBF;
        // The end of the text is tested before the byte is read. At this point i counts the bytes
        // accepted so far, and the offending byte is not among them: E2 82 41 gives an invalid
        // step of length 2, and the next step reads 41 as the letter A.
        if (i >= available || !in_range(byte(i), low, high)) return {kReplacementCharacter, i, false};
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return {value, length, true};
}

void append_utf8(std::string& out, char32_t c) {
    // Must come before the length is chosen, so that the substitute is written in its own
    // three-byte form.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 splits into 3 and 0x29 and is written as C3 A9; the longer forms add further
        // groups of six bits.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step step = decode_utf8_step(bytes, pos);
        if (!step.valid) return false;
        pos += step.length;
    }
    return true;
}

Expected<std::u32string, Utf8Error> decode_utf8(std::string_view bytes) {
    std::u32string out;
    // Each scalar takes at least one byte, so the byte count is an upper limit.
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step step = decode_utf8_step(bytes, pos);
        // The position has not moved past the failed sequence yet, so it is the offset of its
        // first byte.
        if (!step.valid) return Unexpected(Utf8Error{pos});
        out.push_back(step.scalar);
        pos += step.length;
    }
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    // Only a starting size: a single ill-formed byte grows to the three bytes of U+FFFD.
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step step = decode_utf8_step(bytes, pos);
        if (step.valid)
            out.append(bytes.substr(pos, step.length));
        else
            append_utf8(out, kReplacementCharacter);
        pos += step.length;
    }
    return out;
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    for_each_scalar(text, [&](char32_t) { ++count; });
    return count;
}

// Returns a view into the caller's text, which must outlive it. Ill-formed parts use up one of the
// allowed scalars each and are kept unchanged. A limit of 0 gives an empty view.
std::string_view truncate_scalars(std::string_view text, std::size_t max_scalars) {
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < max_scalars && pos < text.size(); ++taken)
        pos += decode_utf8_step(text, pos).length;
    return text.substr(0, pos);
}

bool is_white_space(char32_t c) {
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

// The result is a view into the argument. Text of nothing but white space ends with both bounds at
// the end and gives an empty view.
std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Step step = decode_utf8_step(text, begin);
        // Ill-formed bytes count as content, so trimming stops at them.
        if (!step.valid || !is_white_space(step.scalar)) break;
        begin += step.length;
    }
    // The scan runs forwards because a step can only be decoded from the start of a sequence. For
    // two spaces, "a b" and one space, begin is 2, end moves to 3 after the a and to 5 after the
    // b, and the last space leaves it there.
    std::size_t end = begin;  // end of the last character that is not white space
    for (std::size_t pos = begin; pos < text.size();) {
        const Utf8Step step = decode_utf8_step(text, pos);
        pos += step.length;
        if (!step.valid || !is_white_space(step.scalar)) end = pos;
    }
    return text.substr(begin, end - begin);
}

bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool contains_control_character(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_step(text, pos);
        // A lone byte 0x85 is ill-formed and does not count as a control character; U+0085 is
        // found only in its encoded form C2 85.
        if (step.valid && is_control_character(step.scalar)) return true;
        pos += step.length;
    }
    return false;
}

std::string replace_control_characters(std::string_view text, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_step(text, pos);
        if (step.valid && is_control_character(step.scalar))
            out.append(replacement);
        else
            out.append(text.substr(pos, step.length));
        pos += step.length;
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 needs bytes: one to three bytes give one unit and
    // four give two.
    out.reserve(text.size());
    for_each_utf16_unit(text, [&](char16_t unit) { out.push_back(unit); });
    return out;
}

Expected<std::string, Utf16Error> utf16_to_utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A low surrogate seen here has no partner, since the low half of a proper pair is skipped
        // together with its high half.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return Unexpected(Utf16Error{i});
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return Unexpected(Utf16Error{i});
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        append_utf8(out, unit);
    }
    return out;
}

std::vector<std::uint8_t> encode_utf16le(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2 < 8 ? 8 : text.size() * 2);
    for_each_utf16_unit(text, [&](char16_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    });
    return out;
}

std::u16string decode_utf16le_units(ByteView bytes) {
    // The halved size drops an odd last byte and keeps index 2 * k + 1 within the input: 3 bytes
    // give one unit, from bytes 0 and 1.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    return units;
}

}  // namespace vantarel::util
