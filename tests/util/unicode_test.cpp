/*
 * Checks the UTF-8, UTF-16, white-space and control-character helpers against literal byte strings
 * and code points. Several tests walk a table of input and expected result and put the input in
 * hex into the failure message, since ill-formed or invisible bytes would not print usefully. The
 * UTF-8 tests pin down one rule for ill-formed input that conversion, validation, counting and
 * trimming must agree on, while the UTF-16 tests keep permissive unit decoding apart from strict
 * conversion to text.
 */
#include "util/unicode.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "util/hex.hpp"

namespace vantarel::util {
namespace {

// U+FFFD as UTF-8, for readable expectations.
#define R "\xEF\xBF\xBD"

TEST(Utf8, ReplacesEachMaximalSubpartWithOneReplacementCharacter) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    // Some literals are split because a hex escape swallows every hex digit after it: "\xA0"
    // followed directly by A would be read as one oversized escape. In the long row F1 80 80, E1
    // 80 and C2 are three unfinished sequences, hence three replacements between a and b, not six.
    const Case cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
         "\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF"},
        // The Unicode Standard's own example (Table 3-8).
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" R R R "b" R "c" R R "d"},
        {"\xC0\x80", R R},  // overlong lead bytes are never valid
        {"\xC1\xBF", R R},
        {"\xE0\x80\x80", R R R},  // overlong three-byte form: E0 needs A0..BF next
        {"\xE0\xA0", R},          // truncated at the end: one subpart
        {"\xE0\xA0"
         "A",
         R "A"},
        {"\xED\xA0\x80", R R R},           // a surrogate
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},  // U+D7FF, just below the surrogates
        {"\xF0\x8F\xBF\xBF", R R R R},     // overlong four-byte form
        {"\xF0\x9F\x98", R},
        {"\xF0\x9F\x98"
         "A",
         R "A"},
        {"\xF4\x90\x80\x80", R R R R},  // above U+10FFFF
        {"\xF5\x80", R R},
        {"\xFF", R},
        {"\x80\xBF", R R},  // lone continuation bytes
        {"a\xC3", "a" R},
        {"\xC3\xA9\xC3", "\xC3\xA9" R},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected) << hex_lower(c.input);
        // Text is valid exactly when the lossy conversion leaves it unchanged, so the expected
        // column also gives the validity answer. U+FFFF in the third row counts as valid, although
        // it is a noncharacter.
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << hex_lower(c.input);
    }
}

TEST(Utf8, DecodesScalarsOrReportsTheFirstBadByte) {
    const auto good = decode_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, std::u32string(U"a\u00E9\u20AC\U0001F600"));

    // The error is a byte offset, not a character index: a and b take 0 and 1, C3 A9 takes 2 and
    // 3, so the surrogate's lead byte ED is at 4.
    const auto bad = decode_utf8("ab\xC3\xA9\xED\xA0\x80z");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), Utf8Error{4});
}

TEST(Utf8, AppendWritesEveryLengthAndReplacesNonScalars) {
    std::string out;
    // The values sit on both sides of each length change: 7F/80 for one to two bytes, 7FF/800 for
    // two to three, FFFF/10000 for three to four. U+0000 must come out as a real zero byte.
    for (char32_t c : {U'\u0000', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'})
        append_utf8(out, c);
    EXPECT_EQ(hex_lower(out), "007fc280dfbfe0a080efbfbff0908080f48fbfbf");
    out.clear();
    // A surrogate and the first value past U+10FFFF each append one replacement character.
    append_utf8(out, 0xD800);
    append_utf8(out, 0x110000);
    EXPECT_EQ(out, R R);
}

TEST(Utf8, CountsAndCutsByScalarValues) {
    const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    EXPECT_EQ(count_scalars(text), 4u);
    EXPECT_EQ(count_scalars(""), 0u);
    // Ill-formed input counts as many scalars as its lossy form would have: 80 cannot follow E0,
    // so each byte counts alone.
    EXPECT_EQ(count_scalars("\xE0\x80"), 2u);
    EXPECT_EQ(truncate_scalars(text, 0), "");
    // The limit is in scalars, so a limit of 2 keeps three bytes here and never splits a sequence.
    EXPECT_EQ(truncate_scalars(text, 2), "a\xC3\xA9");
    EXPECT_EQ(truncate_scalars(text, 3), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(truncate_scalars(text, 4), text);
    EXPECT_EQ(truncate_scalars(text, 100), text);
}

TEST(WhiteSpace, IsExactlyUnicodesTwentyFiveCodePoints) {
    const std::vector<char32_t> expected{0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                         0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                         0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    std::vector<char32_t> found;
    // The sweep covers the whole code space, surrogates included, so an extra match fails as
    // surely as a missing one. Matches arrive in ascending order, which the expected list must
    // follow.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (is_white_space(c)) found.push_back(c);
    EXPECT_EQ(found, expected);
}

TEST(WhiteSpace, TrimRemovesItFromBothEndsOnly) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\n\r\v\f", ""},
        {"\xE3\x80\x80 name\xC2\xA0\n", "name"},  // ideographic space, no-break space
        {"\xC2\x85"
         "a b\xE2\x80\xA8",
         "a b"},  // next line, line separator
        {"\xE2\x80\x8B"
         "a\xE2\x80\x8B",
         "\xE2\x80\x8B"
         "a\xE2\x80\x8B"},  // U+200B is not white space
        {"\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a"},               // nor is the byte-order mark
        {" \xFF ", "\xFF"},  // ill-formed bytes are not white space
        {"  inner  space  ", "inner  space"},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.input), c.expected) << hex_lower(c.input);
}

TEST(ControlCharacters, AreC0DeleteAndC1) {
    // These are the edges of the control ranges; the next loop takes neighbours such as 20, 7E and
    // A0 that must stay outside.
    for (char32_t c : {0x00, 0x1F, 0x7F, 0x80, 0x9F}) EXPECT_TRUE(is_control_character(c)) << static_cast<unsigned>(c);
    for (char32_t c : {0x20, 0x7E, 0xA0, 0x2028, 0xFFFD})
        EXPECT_FALSE(is_control_character(c)) << static_cast<unsigned>(c);

    EXPECT_TRUE(contains_control_character("a\tb"));
    EXPECT_TRUE(contains_control_character("a\xC2\x85"));  // U+0085 as UTF-8
    EXPECT_FALSE(contains_control_character("a\x85"));     // a stray byte, not the character
    EXPECT_FALSE(contains_control_character("caf\xC3\xA9"));

    EXPECT_EQ(replace_control_characters("a\tb\xC2\x9F"
                                         "c\x7F",
                                         R),
              "a" R "b" R "c" R);
    // Replacement is one for one without collapsing, so CR LF becomes two spaces.
    EXPECT_EQ(replace_control_characters("line\r\nnext", " "), "line  next");
    // Only the escape byte goes; the printable rest of the terminal sequence stays.
    EXPECT_EQ(replace_control_characters("e\x1B[0msc", ""), "e[0msc");
    // Unlike the lossy conversion, this function passes ill-formed bytes through untouched.
    EXPECT_EQ(replace_control_characters("keep\xFF", " "), "keep\xFF");
}

TEST(Utf16, Utf16leBytesOfText) {
    struct Case {
        std::string_view text;
        std::string_view hex;
    };
    // Each unit is written low byte first. U+1F600 needs a surrogate pair: less 10000 it is F600,
    // whose upper ten bits 3D give D83D and lower ten bits 200 give DE00, hence 3dd800de.
    const Case cases[] = {
        {"", ""},
        {"A", "4100"},
        {"\xC3\xA9", "e900"},
        {"\xE2\x82\xAC", "ac20"},
        {"C:\\", "43003a005c00"},
        {"\xF0\x9F\x98\x80", "3dd800de"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex_lower(encode_utf16le(c.text)), c.hex) << c.hex;
        EXPECT_EQ(utf16_to_utf8(decode_utf16le_units(encode_utf16le(c.text))).value(), c.text) << c.hex;
    }
    EXPECT_EQ(utf8_to_utf16("a\xF0\x9F\x98\x80"), std::u16string(u"a\xD83D\xDE00"));
}

TEST(Utf16, UnitDecodingIgnoresAnOddByteAndKeepsLoneSurrogates) {
    // 41 00 gives 0041 and 00 D8 gives D800, kept although it has no partner; the fifth byte has
    // no second half and is dropped.
    const std::vector<std::uint8_t> bytes{0x41, 0x00, 0x00, 0xD8, 0x7A};
    EXPECT_EQ(decode_utf16le_units(bytes), std::u16string(u"A\xD800"));
    EXPECT_TRUE(decode_utf16le_units({}).empty());
}

TEST(Utf16, TextFromUnitsRefusesUnpairedSurrogates) {
    struct Case {
        std::u16string units;
        std::size_t bad_unit;
    };
    // The index names the first unit that cannot be paired. In the last row that is 0, because the
    // first D800 is followed by another high surrogate, even though units 1 and 2 form a pair.
    const Case cases[] = {
        {u"a\xD800", 1},  // high surrogate at the end
        {u"\xD800"
         "b",
         0},             // high surrogate before a non-surrogate
        {u"\xDC00", 0},  // low surrogate first
        {u"\xD83D\xDE00\xDE00", 2},
        {u"\xD800\xD800\xDC00", 0},
    };
    for (const Case& c : cases) {
        const auto text = utf16_to_utf8(c.units);
        ASSERT_FALSE(text) << c.bad_unit;
        EXPECT_EQ(text.error(), Utf16Error{c.bad_unit});
    }
    EXPECT_EQ(utf16_to_utf8(u"\xD7FF\xE000\xFFFF").value(), "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF");
}

#undef R

}  // namespace
}  // namespace vantarel::util
