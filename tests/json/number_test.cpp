// Number and string texts: the workspace and package float layouts, the ECMAScript form
// (RFC 8785 Appendix B vectors), the display form of failure texts, and string escaping.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "json/number.hpp"
#include "json/writer.hpp"

namespace vantarel::json {
namespace {

// A float as the writers write it: the compact writer in the plain layout, the indented writer in either.
std::string written(double v, ExponentForm form) {
    IndentedWriter w(form);
    w.floating(v);
    return w.take();
}
// The compact writer takes no form, so this is its single float layout. The table in FloatLayouts
// checks Plain through this helper, while IndentedWriter in its Plain form is exercised by the
// round-trip test alone.
std::string plain(double v) {
    CompactWriter w;
    w.floating(v);
    return w.take();
}
std::string signed_form(double v) { return written(v, ExponentForm::Signed); }
std::string ecma(double v) {
    std::string s;
    append_ecmascript_number(s, v);
    return s;
}
std::string display(double v) {
    std::string s;
    append_float_display(s, v);
    return s;
}
std::string escaped(std::string_view v) {
    std::string s;
    append_escaped_string(s, v);
    return s;
}

TEST(Number, FloatLayouts) {
    // One value with its text in both layouts. The two columns differ in one respect: a positive
    // exponent has a plus sign in the signed form (1e16 against 1e+16), while negative exponents
    // and fixed texts are identical.
    struct Case {
        double v;
        const char* plain;
        const char* signed_form;
    };
    // The rows sit around the switch between fixed and scientific. Decimal exponents from -5 to 15
    // are written out, so 0.00001 stays fixed while 0.000001 becomes 1e-6, and 1e15 stays fixed
    // while 1e16 does not. Fixed whole numbers keep a trailing .0, and negative zero keeps its
    // sign.
    const std::vector<Case> cases = {
        {0.0, "0.0", "0.0"},
        {-0.0, "-0.0", "-0.0"},
        {1.0, "1.0", "1.0"},
        {-1.0, "-1.0", "-1.0"},
        {12.0, "12.0", "12.0"},
        {100.0, "100.0", "100.0"},
        {12.5, "12.5", "12.5"},
        {0.5, "0.5", "0.5"},
        {0.005, "0.005", "0.005"},
        {0.00001, "0.00001", "0.00001"},
        {0.000015, "0.000015", "0.000015"},
        {0.000001, "1e-6", "1e-6"},
        {2.5e-6, "2.5e-6", "2.5e-6"},
        {1e-7, "1e-7", "1e-7"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
        {0.1, "0.1", "0.1"},
        {0.30000000000000004, "0.30000000000000004", "0.30000000000000004"},
        {123456789.125, "123456789.125", "123456789.125"},
        {1e15, "1000000000000000.0", "1000000000000000.0"},
        {1234567890123456.0, "1234567890123456.0", "1234567890123456.0"},
        {9007199254740992.0, "9007199254740992.0", "9007199254740992.0"},  // 2^53: e = 15
        {1e16, "1e16", "1e+16"},
        {1.5e16, "1.5e16", "1.5e+16"},
        {1e30, "1e30", "1e+30"},
        {1.5e33, "1.5e33", "1.5e+33"},
        {-1.5e33, "-1.5e33", "-1.5e+33"},
        {1.7976931348623157e308, "1.7976931348623157e308", "1.7976931348623157e+308"},
        {5e-324, "5e-324", "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308", "2.2250738585072014e-308"},
        {18446744073709551616.0, "1.8446744073709552e19", "1.8446744073709552e+19"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain(c.v), c.plain) << c.plain;
        EXPECT_EQ(signed_form(c.v), c.signed_form) << c.signed_form;
    }
}

TEST(Number, FloatLayoutRoundTrips) {
    // The fixed seed makes every run draw the same values, so a failure can be reproduced.
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 200000; ++i) {
        // Reinterpreting random bits spreads the values over the whole exponent range, subnormals
        // included, which a uniform distribution over an interval would hardly reach.
        const double v = std::bit_cast<double>(rng());
        // About one pattern in 2048 has an all-ones exponent, meaning infinity or NaN. NaN never
        // compares equal to itself, so the checks below would fail on it.
        if (!std::isfinite(v)) continue;
        for (const ExponentForm form : {ExponentForm::Plain, ExponentForm::Signed}) {
            const std::string s = written(v, form);
            // The comparison is exact, without tolerance: a text with one digit too few would
            // parse to a neighbouring double and fail.
            EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
        }
        EXPECT_EQ(std::strtod(ecma(v).c_str(), nullptr), v) << ecma(v);
        EXPECT_EQ(std::strtod(display(v).c_str(), nullptr), v) << display(v);
    }
}

// A reference for the Plain layout straight from std::to_chars (scientific, shortest).
std::string reference_plain(double v) {
    // The value must be finite, since the steps below rely on an 'e' in the text. The longest
    // shortest-form scientific text of a double has 24 characters, so 64 is ample.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    // to_chars writes no terminating null, so the end of the text comes from r.ptr.
    std::string sci(buf, r.ptr);
    std::string sign;
    // The sign is set aside so that the digits and the exponent can be handled as for a positive
    // number.
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    // Dropping the point leaves just the significant digits: 12.5 arrives as 1.25e+01 and gives
    // digits 125, e = 1 and k = 3.
    std::string digits = sci.substr(0, epos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // stoi reads base ten and accepts a sign and leading zeros, so "+01" gives 1 and "-07" gives
    // -7.
    const int e = std::stoi(sci.substr(epos + 1));
    const int k = static_cast<int>(digits.size());
    std::string out = sign;
    if (e >= -5 && e <= 15) {
        if (e >= 0) {
            // With no digits left for the fraction, zeros fill up to the units place: 100.0 has
            // digits 1 and e = 2, so two zeros and .0 follow. Otherwise the point goes after e + 1
            // digits, as in 12.5.
            if (k <= e + 1)
                out += digits + std::string(static_cast<std::size_t>(e + 1 - k), '0') + ".0";
            else
                out += digits.substr(0, static_cast<std::size_t>(e + 1)) + std::string(".") +
                       digits.substr(static_cast<std::size_t>(e + 1));
        } else {
            // For 0.005 the digit is 5 and e = -3, so two zeros come between the point and the
            // digit.
            out += std::string("0.") + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
        }
    } else {
        // A single digit gets no point, so 1e16 stays 1e16 while 1.5e-7 is built from digits 15.
        // to_string adds neither a plus sign nor padding to the exponent.
        out += digits.substr(0, 1);
        if (k > 1) out += std::string(".") + digits.substr(1);
        out += std::string("e") + std::to_string(e);
    }
    return out;
}

TEST(Number, ShortDecimalsMatchTheReference) {
    std::mt19937_64 rng(777);
    // Each of these powers is exactly representable as a double, so the division below rounds just
    // once.
    const double pow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = rng();
        // The first shift leaves 53 bits, which a double holds exactly. The second drops 0 to 49
        // more, so m ranges from a few units to sixteen digits.
        const std::uint64_t m = (bits >> 11) >> (bits % 50);
        const double v = static_cast<double>(m) / pow10[bits % 13];
        if (v == 0) continue;
        // ASSERT leaves the test at the first mismatch, which avoids a flood of repeated failures
        // from this long loop.
        ASSERT_EQ(plain(v), reference_plain(v)) << m << " / 10^" << bits % 13;
        ASSERT_EQ(plain(-v), reference_plain(-v));
    }
    // Random bit patterns mostly have large positive or negative exponents, so this loop covers
    // the scientific branch that the short decimals rarely reach.
    for (int i = 0; i < 200000; ++i) {
        const double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v) || v == 0) continue;
        ASSERT_EQ(plain(v), reference_plain(v));
    }
}

// RFC 8785 Appendix B, plus the layout boundaries of the canonical form.
TEST(Number, EcmaScriptForm) {
    // The input is given as bits so that neighbouring doubles, one unit in the last place apart,
    // can be told apart without relying on decimal literals.
    struct Case {
        std::uint64_t bits;
        const char* text;
    };
    const std::vector<Case> vectors = {
        {0x0000000000000000, "0"},
        {0x8000000000000000, "0"},
        {0x0000000000000001, "5e-324"},
        {0x8000000000000001, "-5e-324"},
        {0x7fefffffffffffff, "1.7976931348623157e+308"},
        {0xffefffffffffffff, "-1.7976931348623157e+308"},
        {0x4340000000000000, "9007199254740992"},
        {0xc340000000000000, "-9007199254740992"},
        {0x4430000000000000, "295147905179352830000"},
        {0x44b52d02c7e14af5, "9.999999999999997e+22"},
        {0x44b52d02c7e14af6, "1e+23"},
        {0x44b52d02c7e14af7, "1.0000000000000001e+23"},
        {0x444b1ae4d6e2ef4e, "999999999999999700000"},
        {0x444b1ae4d6e2ef4f, "999999999999999900000"},
        {0x444b1ae4d6e2ef50, "1e+21"},
        {0x3eb0c6f7a0b5ed8c, "9.999999999999997e-7"},
        {0x3eb0c6f7a0b5ed8d, "0.000001"},
        {0x41b3de4355555553, "333333333.3333332"},
        {0x41b3de4355555554, "333333333.33333325"},
        {0x41b3de4355555555, "333333333.3333333"},
        {0x41b3de4355555556, "333333333.3333334"},
        {0x41b3de4355555557, "333333333.33333343"},
        {0xbecbf647612f3696, "-0.0000033333333333333333"},
        {0x43143ff3c1cb0959, "1424953923781206.2"},
    };
    for (const Case& c : vectors) EXPECT_EQ(ecma(std::bit_cast<double>(c.bits)), c.text) << c.text;

    EXPECT_EQ(ecma(1.0), "1");
    EXPECT_EQ(ecma(1.5), "1.5");
    EXPECT_EQ(ecma(100.0), "100");
    EXPECT_EQ(ecma(123.456), "123.456");
    EXPECT_EQ(ecma(0.5), "0.5");
    EXPECT_EQ(ecma(1e20), "100000000000000000000");
    EXPECT_EQ(ecma(1e21), "1e+21");
    EXPECT_EQ(ecma(1.5e21), "1.5e+21");
    EXPECT_EQ(ecma(0.000001), "0.000001");
    EXPECT_EQ(ecma(0.0000001), "1e-7");
    EXPECT_EQ(ecma(0.00000015), "1.5e-7");
    EXPECT_EQ(ecma(1e30), "1e+30");
    EXPECT_EQ(ecma(4.5), "4.5");
    EXPECT_EQ(ecma(0.002), "0.002");
    EXPECT_EQ(ecma(1e-27), "1e-27");
    EXPECT_EQ(ecma(-1.0), "-1");
    // 2^53 + 1 has no double of its own; the conversion rounds it to the even neighbour, 2^53.
    EXPECT_EQ(ecma(static_cast<double>(9007199254740993ULL)), "9007199254740992");
    // The conversion rounds up to 2^64. Its shortest digits are 18446744073709552, and the
    // remaining places are filled with zeros rather than the exact digits.
    EXPECT_EQ(ecma(static_cast<double>(UINT64_MAX)), "18446744073709552000");
    EXPECT_EQ(ecma(static_cast<double>(INT64_MIN)), "-9223372036854776000");
}

// Whole numbers of every size up to 2^53 and just past it, and their negatives, against the shortest
// fixed form of the standard library (exact for these).
TEST(Number, EcmascriptWholeNumbers) {
    std::mt19937_64 rng(7);
    std::vector<double> values = {
        1, 9, 10, 99, 100, 1e15, 1e16 - 1, 9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 1e17};
    // Each width gets 200 draws. Adding 1 gives the range 1 to 2^bits, which keeps zero out:
    // to_chars would write its negative as -0, whereas this form gives 0.
    for (int bits = 1; bits <= 53; ++bits)
        for (int i = 0; i < 200; ++i) values.push_back(static_cast<double>(rng() >> (64 - bits)) + 1);
    for (const double v : values) {
        for (const double signed_v : {v, -v}) {
            char text[64];
            const auto end = std::to_chars(text, text + sizeof text, signed_v, std::chars_format::fixed).ptr;
            EXPECT_EQ(ecma(signed_v), std::string(text, end)) << std::string(text, end);
        }
    }
    EXPECT_EQ(ecma(-0.0), "0");
}

TEST(Number, DisplayForm) {
    EXPECT_EQ(display(2.5), "2.5");
    EXPECT_EQ(display(1.0), "1.0");
    EXPECT_EQ(display(100.0), "100.0");
    EXPECT_EQ(display(0.0), "0.0");
    EXPECT_EQ(display(-0.0), "-0.0");
    EXPECT_EQ(display(-1.5), "-1.5");
    // Display never switches to an exponent here, unlike the other forms, which give 1e-7 for this
    // value.
    EXPECT_EQ(display(1e-7), "0.0000001");
    EXPECT_EQ(display(1.5e-7), "0.00000015");
    EXPECT_EQ(display(1e21), "1000000000000000000000.0");
    EXPECT_EQ(display(1e16), "10000000000000000.0");
    EXPECT_EQ(display(0.1), "0.1");
    EXPECT_EQ(display(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(display(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(display(-std::numeric_limits<double>::infinity()), "-inf");
    // 1e300 has 301 digits before the point, and the final .0 adds two characters.
    EXPECT_EQ(display(1e300).size(), 301u + 2u);
}

TEST(Number, Integers) {
    std::string s;
    append_integer(s, 0);
    s += ' ';
    append_integer(s, -42);
    s += ' ';
    // The magnitude of INT64_MIN does not fit in a signed 64-bit integer, so negating it before
    // writing the digits would overflow.
    append_integer(s, INT64_MIN);
    s += ' ';
    append_unsigned(s, UINT64_MAX);
    EXPECT_EQ(s, "0 -42 -9223372036854775808 18446744073709551615");
}

TEST(Number, StringEscapes) {
    EXPECT_EQ(escaped("plain"), "plain");
    EXPECT_EQ(escaped("\x01"), "\\u0001");
    EXPECT_EQ(escaped("\x1f"), "\\u001f");
    // The explicit length is needed: built from the literal alone, the view would end at the null
    // byte and be empty.
    EXPECT_EQ(escaped(std::string_view("\0", 1)), "\\u0000");
    EXPECT_EQ(escaped("\x0b"), "\\u000b");
    EXPECT_EQ(escaped("\t\n\r\b\f"), "\\t\\n\\r\\b\\f");
    EXPECT_EQ(escaped("\"\\"), "\\\"\\\\");
    EXPECT_EQ(escaped("a/b"), "a/b");
    EXPECT_EQ(escaped("\x7f"), "\x7f");
    EXPECT_EQ(escaped("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(escaped("\xE2\x80\xA8\xE2\x80\xA9"), "\xE2\x80\xA8\xE2\x80\xA9");
    EXPECT_EQ(escaped("tab\there \"q\" done"), "tab\\there \\\"q\\\" done");
}

TEST(Number, StringEscapesMatchTheReference) {
    auto reference = [](std::string_view v) {
        std::string out;
        for (const char ch : v) {
            // Where char is signed, a byte such as 0xC3 is negative and would pass the c < 0x20
            // test below without this cast.
            const unsigned char c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    // Six characters of escape and the terminating null fit in these eight bytes.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
            }
        }
        return out;
    };
    std::mt19937_64 rng(99);
    // A braced list adds no terminating null, so sizeof is exactly the number of choices. The two
    // high bytes are drawn independently, so many strings are not valid UTF-8 and both sides must
    // still copy those bytes unchanged.
    const char alphabet[] = {'a', 'b', '"', '\\', '\n', '\x01', '\x1f', ' ', '/', '\x7f', '\xC3', '\xA9', 'z'};
    for (int i = 0; i < 100000; ++i) {
        // Lengths run from 0 to 39, so the empty string is covered too.
        const std::size_t len = rng() % 40;
        std::string v;
        for (std::size_t j = 0; j < len; ++j) {
            // Mostly plain letters, now and then a byte to escape.
            v += (rng() % 6 == 0) ? alphabet[rng() % sizeof alphabet] : static_cast<char>('a' + rng() % 26);
        }
        ASSERT_EQ(escaped(v), reference(v)) << v;
    }
}

}  // namespace
}  // namespace vantarel::json
