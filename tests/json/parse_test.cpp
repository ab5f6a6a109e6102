// Strict value parser: golden failure texts with their positions, number kinds,
// strings, nesting budget, duplicate names.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/writer.hpp"

namespace vantarel::json {
namespace {

// Pairs an input with the exact string that failure() must return for it. GoldenFailureTexts
// stores error texts in the second field, while ObjectsRepeatingEarlierNames also stores "OK "
// results there, so the field can describe a success too.
struct Golden {
    std::string text;
    std::string error;  // full text with " at line L column C"
};

// Folds both outcomes into one string, so a table can compare them directly. An input that is
// wrongly accepted comes back as "OK " plus its compact form, and the mismatch then shows what was
// read. With the default options a repeated name is an error, which the duplicate rows depend on.
std::string failure(std::string_view text, ParseOptions options = {}) {
    auto r = parse(text, options);
    if (r) return std::string("OK ") + to_compact(r->root());
    return r.error().text();
}

// Lines count from 1 and columns count bytes, not characters. An unexpected byte is reported at
// its own column, so "[,1]" gives 2, while running out of input gives the number of bytes read on
// that line, so "[1," gives 3. A newline belongs to the line it starts: when it is itself the
// offending byte, the position is column 0 of the next line.
TEST(Parse, GoldenFailureTexts) {
    // Some rows pin the order of checks. Bad UTF-8 is reported at the closing quote, so in
    // "\xff\x01" the control character wins although it comes later. An oversized exponent is
    // refused at the digit that makes it too big: 1e21474836480 has 13 bytes but fails at column
    // 12. The row with a NUL passes its length, because a plain literal would end there, and
    // "\xC2\xA0" is split from "1" so that the hex escape does not swallow the digit.
    const std::vector<Golden> cases = {
        // end of input
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\n\n", "EOF while parsing a value at line 3 column 0"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1, ", "EOF while parsing a value at line 1 column 4"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"ab\\", "EOF while parsing a string at line 1 column 4"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"\"\\ud83d", "EOF while parsing a string at line 1 column 7"},
        {"\"\\ud83d\\", "EOF while parsing a string at line 1 column 8"},
        // unexpected bytes
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"\f1", "expected value at line 1 column 1"},
        {"\xC2\xA0"
         "1",
         "expected value at line 1 column 1"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        {"True", "expected value at line 1 column 1"},
        {"[,1]", "expected value at line 1 column 2"},
        {"/* c */ 1", "expected value at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[1] [2]", "trailing characters at line 1 column 5"},
        {"{}\xEF\xBB\xBF", "trailing characters at line 1 column 3"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"truex", "trailing characters at line 1 column 5"},
        {"[1,2,]", "trailing comma at line 1 column 6"},
        {"[1,2, \n]", "trailing comma at line 2 column 1"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1:2]", "expected `,` or `]` at line 1 column 3"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\",1}", "expected `:` at line 1 column 5"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        {"{,}", "key must be a string at line 1 column 2"},
        // literals
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulL", "expected ident at line 1 column 4"},
        {"fals", "EOF while parsing a value at line 1 column 4"},
        {"fAlse", "expected ident at line 1 column 2"},
        {"{\n  \"a\": tru\n}", "expected ident at line 3 column 0"},
        // numbers
        {"01", "invalid number at line 1 column 2"},
        {"-01", "invalid number at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"- 1", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"1e2147483648", "number out of range at line 1 column 12"},
        {"1e21474836480", "number out of range at line 1 column 12"},
        {std::string("1") + std::string(400, '0'), "number out of range at line 1 column 401"},
        // strings
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {std::string("\"\0\"", 3),
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\U0041\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"\"\\ude00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud83d\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud83dx\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud83d\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\ud83d\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\ud83d\\ud83d\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\"ab\xC3\"", "invalid unicode code point at line 1 column 5"},
        {"\"\xC0\x80\"", "invalid unicode code point at line 1 column 4"},
        {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
        {"\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},
        {"\"\xff\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"{\"\xff\":1}", "invalid unicode code point at line 1 column 4"},
        // lines and columns
        {"[\n1,\n2 3]", "expected `,` or `]` at line 3 column 3"},
        {"{\r\n\"a\":1,\r\n}", "trailing comma at line 3 column 1"},
        // duplicates: the decoded name, at the position after the repeated member's value
        {"{\"id\":1,\"id\":2}", "duplicate JSON object member \"id\" at line 1 column 14"},
        {"{\"id\":1,\"id\":1}", "duplicate JSON object member \"id\" at line 1 column 14"},
        {"{\"a\":1,\"\\u0061\":2}", "duplicate JSON object member \"a\" at line 1 column 17"},
        {"{\"a\":1,\"a\":[1,2] }", "duplicate JSON object member \"a\" at line 1 column 16"},
        {"[{\"x\":{\"y\":1,\"y\":2}}]", "duplicate JSON object member \"y\" at line 1 column 18"},
        {"{\"a\":1,\"a\":2,", "duplicate JSON object member \"a\" at line 1 column 12"},
        {"{\"q\\\"\":1,\"q\\\"\":2}", "duplicate JSON object member \"q\\\"\" at line 1 column 16"},
    };
    // A duplicate is detected once the repeated member's value has been read, before the next
    // token. In {"a":1,"a":2, the value 2 ends at column 12, so the duplicate is reported there
    // and the missing rest of the object is never reached.
    for (const Golden& g : cases) {
        // Non-fatal on purpose: one wrong row does not hide the others, and the streamed input
        // tells which row failed.
        EXPECT_EQ(failure(g.text), g.error) << "input: " << g.text;
    }
}

TEST(Parse, AcceptedDocuments) {
    // The second string is the compact rewriting, not the input: whitespace goes, escapes are
    // normalised ("\/" becomes "/") and members come out sorted by byte, so "A" (0x41) precedes
    // "a" (0x61). A number too small for a double becomes zero and keeps its sign, and a zero
    // significand stays zero however large its exponent is, where 1e400 would be out of range.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{}\n\n", "{}"},
        {" \t\r\n[ 1 , 2 ]\r\n\t ", "[1,2]"},
        {"\"a\\tb\"", "\"a\\tb\""},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\\"\\\\/\\b\\f\\n\\r\\t\""},
        {"\"\\u00e9\\u00E9\"", "\"\xC3\xA9\xC3\xA9\""},
        {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
        {"\"\\uD83D\\uDE00\"", "\"\xF0\x9F\x98\x80\""},
        {"\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\"", "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\""},
        {"{\"a\":1,\"A\":2}", "{\"A\":2,\"a\":1}"},
        {"{\"b\":1,\"a\":{\"d\":[],\"c\":{}}}", "{\"a\":{\"c\":{},\"d\":[]},\"b\":1}"},
        {"[true,false,null]", "[true,false,null]"},
        {"1e-400", "0.0"},
        {"-1e-400", "-0.0"},
        {"0e99999999999", "0.0"},
        {"1e-99999999999", "0.0"},
        {"0.0000e5", "0.0"},
    };
    for (const auto& [text, compact] : cases) {
        // The "OK " prefix means a parse error can never match the expected text, so no separate
        // success check is needed.
        EXPECT_EQ(failure(text), std::string("OK ") + compact) << "input: " << text;
    }
}

TEST(Parse, EscapedNulIsKept) {
    auto r = parse("\"a\\u0000b\"");
    ASSERT_TRUE(r);
    // The explicit length of 3 matters: a view built from the bare literal would stop at the NUL
    // and hold only "a".
    EXPECT_EQ(r->root().as_string(), std::string_view("a\0b", 3));
}

TEST(Parse, NumberKinds) {
    // Returns Kind::Null when the parse fails, after recording the failure. No expectation below
    // asks for Null, so a failed parse cannot pass as the right kind. EXPECT is used because the
    // fatal ASSERT macros only work in functions returning void.
    auto kind_of = [](std::string_view t) {
        auto r = parse(t);
        EXPECT_TRUE(r) << t;
        return r ? r->root().kind() : Kind::Null;
    };
    EXPECT_EQ(kind_of("0"), Kind::UInt);
    EXPECT_EQ(kind_of("7"), Kind::UInt);
    EXPECT_EQ(kind_of("-1"), Kind::NegInt);
    // A point or an exponent makes the value a Float even when it is whole, so 1.0 and 1e0 differ
    // in kind from 1.
    EXPECT_EQ(kind_of("1.0"), Kind::Float);
    EXPECT_EQ(kind_of("1e0"), Kind::Float);
    EXPECT_EQ(kind_of("1E2"), Kind::Float);
    // Integers have no negative zero, so "-0" has to become a Float to keep its sign.
    EXPECT_EQ(kind_of("-0"), Kind::Float);
    EXPECT_EQ(kind_of("-0.0"), Kind::Float);
    // The largest unsigned 64-bit value, 2^64 - 1, is still a UInt; one more falls over to Float
    // instead of failing. The negative side does the same at -2^63.
    EXPECT_EQ(kind_of("18446744073709551615"), Kind::UInt);
    EXPECT_EQ(kind_of("18446744073709551616"), Kind::Float);
    EXPECT_EQ(kind_of("-9223372036854775808"), Kind::NegInt);
    EXPECT_EQ(kind_of("-9223372036854775809"), Kind::Float);

    EXPECT_EQ(parse("18446744073709551615")->root().as_uint(), UINT64_MAX);
    // 2^64 is a power of two, so the double holds it exactly although the integer kinds cannot.
    EXPECT_EQ(parse("18446744073709551616")->root().as_float(), 18446744073709551616.0);
    EXPECT_EQ(parse("-9223372036854775808")->root().as_neg_int(), INT64_MIN);
    // -(2^63 + 1) has no exact double, as neighbours there lie at least 1024 apart, so it rounds
    // to -2^63.
    EXPECT_EQ(parse("-9223372036854775809")->root().as_float(), -9223372036854775808.0);
    EXPECT_EQ(parse("-1")->root().as_neg_int(), -1);
    const double minus_zero = parse("-0")->root().as_float();
    EXPECT_EQ(minus_zero, 0.0);
    // -0.0 == 0.0 is true, so the equality above cannot see a lost sign; only the sign bit can.
    EXPECT_TRUE(std::signbit(minus_zero));
    EXPECT_EQ(parse("1.0")->root().as_float(), 1.0);
}

TEST(Parse, FloatsAreCorrectlyRounded) {
    // The rows sit where rounding is easy to get wrong: next to the smallest normal double, at the
    // smallest subnormal, at the largest finite value and on midpoints. 9007199254740993 is 2^53 +
    // 1, halfway between two doubles, and goes down to the even ...992, while ...995 goes up to
    // the even ...996. The last three rows differ only in their final digit, so dropping digits of
    // a long input would give a wrong answer.
    const std::vector<std::pair<std::string, double>> cases = {
        {"0.1", 0.1},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"5e-324", 5e-324},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"9007199254740993.0", 9007199254740992.0},
        {"9007199254740995.0", 9007199254740996.0},
        {"123.456e-2", 1.23456},
        {"0.30000000000000004", 0.30000000000000004},
        {std::string("1") + std::string(30, '0'), 1e30},
        {std::string("-1") + std::string(30, '0'), -1e30},
        {std::string("0.") + std::string(300, '0') + "1", 1e-301},
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},  // the midpoint: ties to even
        {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
        {"1.00000000000000011102230246251565404236316680908203124", 1.0},
    };
    for (const auto& [text, expected] : cases) {
        auto r = parse(text);
        // Fatal, because the next lines read through r and need a parsed document.
        ASSERT_TRUE(r) << text;
        ASSERT_EQ(r->root().kind(), Kind::Float) << text;
        EXPECT_EQ(r->root().as_float(), expected) << text;
    }
}

// Short decimals take a quicker conversion than long ones: both must give the correctly rounded double,
// which the standard library's conversion gives, on either side of every limit of the quick one.
TEST(Parse, ShortDecimalsConvertAsTheStandardLibraryDoes) {
    // Hand-picked values around two limits of exact double arithmetic: 10^22 is the largest power
    // of ten a double holds exactly, and 2^53 = 9007199254740992 is where whole numbers start to
    // have gaps. The negative zeros check that the sign survives.
    std::vector<std::string> texts = {"1e22",
                                      "1e23",
                                      "15e21",
                                      "-0.0",
                                      "0.000001",
                                      "9007199254740992.5",
                                      "900719925474099.3",
                                      "9007199254740992e-22",
                                      "1.5e-22",
                                      "3.25",
                                      "123456789012345.678",
                                      "0.1e1",
                                      "-0e5",
                                      "-7.125e-3",
                                      "4503599627370497.5"};
    // A fixed seed yields the same texts on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261229);
    for (int i = 0; i < 20000; ++i) {
        // The random shift of 0 to 63 bits spreads the values over all magnitudes. Without it
        // nearly all of them would have 19 or 20 digits and short decimals would hardly occur.
        const std::uint64_t digits = random() >> (random() % 64);
        const int point = 1 + static_cast<int>(random() % 20);
        std::string text = std::to_string(digits);
        // Here point counts the digits after the decimal point. It is inserted only if a digit
        // remains in front, since JSON refuses ".5": "12345" with 2 becomes "123.45", but with 5
        // it stays whole and gets an exponent below. That exponent lies between -30 and 30, so
        // with at most 20 digits the value stays within a double's range.
        if (point < static_cast<int>(text.size())) text.insert(text.size() - static_cast<std::size_t>(point), ".");
        // Always a float: a point, an exponent or both.
        if (text.find('.') == std::string::npos || random() % 3 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        if (random() % 2 == 0) text.insert(0, "-");
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = 0;
        // The library call is the reference. Checking its error code first ensures that expected
        // was really written and is not just the initial 0.
        ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), expected).ec, std::errc()) << text;
        auto r = parse(text);
        ASSERT_TRUE(r) << text;
        ASSERT_EQ(r->root().kind(), Kind::Float) << text;
        // Compares bit patterns, because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(r->root().as_float()), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

// Builds n arrays inside one another, closed properly, so that nothing but the depth can make the
// parse fail.
std::string nested_arrays(std::size_t n) { return std::string(n, '[') + std::string(n, ']'); }

TEST(Parse, NestingBudget) {
    // A budget of N admits N - 1 levels: 127 arrays pass, and the 128th opening bracket is refused
    // at its own column. The small budget at the end shows the same rule, as 2 allows [1] but not
    // [[1]].
    EXPECT_TRUE(parse(nested_arrays(127)));
    auto r = parse(nested_arrays(128));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "recursion limit exceeded at line 1 column 128");

    std::string objects;
    for (int i = 0; i < 127; ++i) objects += "{\"a\":";
    objects += "1";
    for (int i = 0; i < 127; ++i) objects += "}";
    EXPECT_TRUE(parse(objects));
    // The 127 objects alone are accepted, so the single array around them is what exceeds the
    // budget. This shows that arrays and objects draw on the same count.
    std::string deeper = std::string("[") + objects + "]";
    auto d = parse(deeper);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message, "recursion limit exceeded");

    // Levels are given back when a container closes.
    std::string siblings = std::string("[") + nested_arrays(126) + std::string(",") + nested_arrays(126) + "]";
    // The deepest point is 1 + 126 = 127 levels, which just fits. If closing an array did not
    // return its level, the second sibling would start with the budget already spent.
    EXPECT_TRUE(parse(siblings));

    // A smaller budget.
    EXPECT_TRUE(parse("[1]", ParseOptions{DuplicateNames::Refuse, 2}));
    auto small = parse("[[1]]", ParseOptions{DuplicateNames::Refuse, 2});
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().text(), "recursion limit exceeded at line 1 column 2");
}

TEST(Parse, HostileNestingFailsCleanly) {
    // The brackets are never closed, so an error about the end of input would mean that the parser
    // had gone through all 100000 levels. Column 128 shows that it stops at the budget instead,
    // which keeps its depth independent of the input's length.
    const std::string deep(100000, '[');
    auto r = parse(deep);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "recursion limit exceeded at line 1 column 128");
    std::string mixed;
    // Each round opens two levels, an object and an array, so the limit is met within the first 64
    // rounds.
    for (int i = 0; i < 50000; ++i) mixed += "{\"a\":[";
    auto m = parse(mixed);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message, "recursion limit exceeded");
}

TEST(Parse, DuplicatesLastWins) {
    auto r = parse_arguments("{\"a\":1,\"b\":2,\"a\":3}");
    ASSERT_TRUE(r);
    EXPECT_EQ(to_compact(r->root()), "{\"a\":3,\"b\":2}");
    // The later "x" replaces the earlier one whole: the object with "k" disappears and is not
    // merged with the array. The rule also holds inside nested containers, where "k" keeps 2.
    auto nested = parse_arguments("{\"x\":{\"k\":1,\"k\":{\"z\":true}},\"x\":[{\"k\":1,\"k\":2}]}");
    ASSERT_TRUE(nested);
    EXPECT_EQ(to_compact(nested->root()), "{\"x\":[{\"k\":2}]}");
}

TEST(Parse, CaseDifferentNamesAreKept) {
    auto r = parse("{\"formatVersion\":1,\"FormatVersion\":2}");
    ASSERT_TRUE(r);
    // Names are compared exactly, so a difference in case makes two members and not a duplicate.
    EXPECT_EQ(r->root().size(), 2u);
}

TEST(Parse, LargeObjectsSortAndFindDuplicates) {
    // Names in descending order; enough of them to leave the linear duplicate check behind.
    std::string text = "{";
    const int n = 5000;
    for (int i = n - 1; i >= 0; --i) {
        // The value repeats the number in the name, so a lookup can show that sorting moved each
        // value together with its name.
        text += std::string("\"k") + std::to_string(i) + std::string("\":") + std::to_string(i);
        if (i > 0) text += ",";
    }
    text += "}";
    auto r = parse(text);
    ASSERT_TRUE(r);
    const auto members = r->root().as_object();
    ASSERT_EQ(members.size(), static_cast<std::size_t>(n));
    // Strictly less, not just ordered, so equal neighbours would fail as well. The order is that
    // of the text, not of the numbers: "k10" comes before "k2".
    for (std::size_t i = 1; i < members.size(); ++i) EXPECT_LT(members[i - 1].name, members[i].name);
    ASSERT_NE(r->root().find("k1234"), nullptr);
    EXPECT_EQ(r->root().find("k1234")->as_uint(), 1234u);
    // The numbers end at 4999, so this name is absent and find answers with a null pointer.
    EXPECT_EQ(r->root().find("k5000"), nullptr);

    // Drops the closing brace and appends a second "k17" as the last member, far from the first
    // one, so the duplicate check has to cover the whole object.
    std::string dup = text.substr(0, text.size() - 1) + ",\"k17\":0}";
    auto d = parse(dup);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message, "duplicate JSON object member \"k17\"");
    // The text is a single line, so a column equals a byte count. The repeated value 0 is the byte
    // just before the closing brace, at dup.size() - 1.
    EXPECT_EQ(d.error().position.column, dup.size() - 1);

    auto last = parse_arguments(dup);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->root().find("k17")->as_uint(), 0u);
    // The size stays at n because the repeated member replaces the value 17 and adds no entry.
    EXPECT_EQ(last->root().size(), static_cast<std::size_t>(n));
}

// An object that repeats the names of an earlier object in the same place is placed without looking its
// names up: any way of differing from those names must still be read, sorted and checked for duplicates.
TEST(Parse, ObjectsRepeatingEarlierNames) {
    // The first object sets a name order and later ones depart from it in one way each: fewer
    // names, an extra one, another order, an escaped spelling, or a longer name with the same
    // beginning ("bb", "b "). A third object often returns to the first order, to show that the
    // departure left no trace. In the last row a bracket stands where "x" needs its colon, yet the
    // earlier duplicate "a" is what gets reported.
    const std::vector<Golden> cases = {
        {R"([{"b":1,"a":2},{"b":3,"a":4}])", R"(OK [{"a":2,"b":1},{"a":4,"b":3}])"},
        {R"([{"b":1,"a":2},{"b":3}])", R"(OK [{"a":2,"b":1},{"b":3}])"},
        {R"([{"b":1,"a":2},{"b":3,"a":4,"c":5}])", R"(OK [{"a":2,"b":1},{"a":4,"b":3,"c":5}])"},
        {R"([{"b":1,"a":2},{"a":3,"b":4}])", R"(OK [{"a":2,"b":1},{"a":3,"b":4}])"},
        {R"([{"b":1,"a":2},{"\u0062":3,"a":4},{"b":5,"a":6}])", R"(OK [{"a":2,"b":1},{"a":4,"b":3},{"a":6,"b":5}])"},
        {R"([{"b":1,"a":2},{"bb":3,"a":4},{"b":5,"a":6}])", R"(OK [{"a":2,"b":1},{"a":4,"bb":3},{"a":6,"b":5}])"},
        {R"([{"b":1,"a":2},{"b ":3,"a":4}])", R"(OK [{"a":2,"b":1},{"a":4,"b ":3}])"},
        {R"([{"":1,"a":2},{"":3,"a":4}])", R"(OK [{"":1,"a":2},{"":3,"a":4}])"},
        {R"({"k":{"k":{"x":1,"y":2},"y":3},"y":{"k":{"y":4,"x":5}}})",
         R"(OK {"k":{"k":{"x":1,"y":2},"y":3},"y":{"k":{"x":5,"y":4}}})"},
        {R"([{"a":[{"a":1,"b":2}],"b":3},{"a":[{"b":4,"a":5}],"b":6}])",
         R"(OK [{"a":[{"a":1,"b":2}],"b":3},{"a":[{"a":5,"b":4}],"b":6}])"},
        {R"([{"q\"":1,"a":2},{"q\"":3,"a":4}])", R"(OK [{"a":2,"q\"":1},{"a":4,"q\"":3}])"},
        // a repeated name after, inside and beyond the earlier object's names
        {R"([{"b":1,"a":2},{"b":3,"b":4}])", "duplicate JSON object member \"b\" at line 1 column 27"},
        {R"([{"b":1,"a":2},{"b":3,"a":4,"b":5}])", "duplicate JSON object member \"b\" at line 1 column 33"},
        {R"([{"b":1,"a":2},{"b":3,"a":4,"\u0061":5}])", "duplicate JSON object member \"a\" at line 1 column 38"},
        {R"([{"b":1,"a":2},{"b":3,"a":4},{"b":5,"a":6,"a":7,"x"])",
         "duplicate JSON object member \"a\" at line 1 column 47"},
    };
    for (const Golden& g : cases) EXPECT_EQ(failure(g.text), g.error) << "input: " << g.text;
    // The second object goes one name beyond the first and repeats "b", so 5 must replace the 3
    // already placed. The third then follows the original order again.
    auto last = parse_arguments(R"([{"b":1,"a":2},{"b":3,"a":4,"b":5},{"b":6,"a":7}])");
    ASSERT_TRUE(last);
    EXPECT_EQ(to_compact(last->root()), R"([{"a":2,"b":1},{"a":4,"b":5},{"a":7,"b":6}])");
}

// Many objects drawn from a few names, in varying order and number, some spelt with escapes, some too
// long to share: each object holds exactly its names and last values, sorted.
TEST(Parse, ObjectsOfVaryingNamesReadAsWritten) {
    // Keeps the two forms apart because duplicates are decided on the decoded text. Two entries of
    // the pool decode to "id", so a repeat can also arise between different spellings.
    struct Name {
        std::string text;      // decoded
        std::string spelling;  // as written
    };
    const std::vector<Name> pool = {{"id", "id"},
                                    {"id", "\\u0069d"},
                                    {"name", "name"},
                                    {"x", "x"},
                                    {"y", "y"},
                                    {"kind", "kind"},
                                    {"q\"", "q\\\""},
                                    {std::string(60, 'n'), std::string(60, 'n')},
                                    {"caf\xC3\xA9", "caf\xC3\xA9"},
                                    {"", ""}};
    // Seeded once, before the loop over both modes, so the second mode continues the sequence and
    // gets a different document from the first.
    std::mt19937_64 random(73);
    for (const auto duplicates : {DuplicateNames::LastWins, DuplicateNames::Refuse}) {
        std::string text = "[";
        std::vector<std::vector<std::pair<std::string, int>>> expected;
        std::string first_duplicate;
        // Zero stands for no duplicate so far. It cannot be a real end, because the text already
        // starts with a bracket.
        std::size_t first_duplicate_end = 0;
        for (int o = 0; o < 2000; ++o) {
            if (o) text += ',';
            text += '{';
            std::vector<std::pair<std::string, int>> members;  // last value of each name, in order met
            // Mostly the same three names in the same order, as records are; sometimes others.
            std::vector<std::size_t> picks = {0, 2, 3};
            if (random() % 4 == 0) {
                picks.clear();
                // Draws 0 to 5 names with repetition. This is the only source of duplicates, as
                // the usual three names differ, and a count of 0 yields an empty object.
                for (std::size_t n = random() % 6; n > 0; --n) picks.push_back(random() % pool.size());
            }
            for (std::size_t i = 0; i < picks.size(); ++i) {
                const Name& name = pool[picks[i]];
                const int value = static_cast<int>(random() % 100);
                if (i) text += ',';
                text += '"' + name.spelling + "\":" + std::to_string(value);
                auto it =
                    std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name.text; });
                if (it == members.end()) {
                    members.emplace_back(name.text, value);
                } else {
                    // Overwriting in place models the last-wins result. For the refusing mode only
                    // the first repeat in the whole text is recorded, since parsing stops there.
                    it->second = value;
                    if (first_duplicate_end == 0) {
                        first_duplicate = name.text;
                        // Taken right after the value is appended. The text has no line breaks and
                        // columns count bytes, so its size at this moment is the column of the
                        // value's last byte, even after the two-byte character in one of the
                        // names.
                        first_duplicate_end = text.size();
                    }
                }
            }
            text += '}';
            // Matches the sorted order that the parser gives members. The names in the list are
            // unique by now, so the values never decide the order.
            std::sort(members.begin(), members.end());
            expected.push_back(members);
        }
        text += ']';
        auto r = parse(text, ParseOptions{duplicates, 128});
        if (duplicates == DuplicateNames::Refuse) {
            // Guards the test itself: if the random picks held no repeat, the refusing mode would
            // have nothing to report.
            ASSERT_NE(first_duplicate_end, 0u);
            ASSERT_FALSE(r);
            // The message shows the name with JSON escaping, so the quote in q" appears as \". The
            // other names in the pool appear as they are.
            EXPECT_EQ(r.error().message, "duplicate JSON object member \"" +
                                             (first_duplicate == "q\"" ? std::string("q\\\"") : first_duplicate) +
                                             "\"");
            EXPECT_EQ(r.error().position.column, first_duplicate_end);
            // A refused text gives no document, so the member comparison below applies only to the
            // last-wins mode.
            continue;
        }
        ASSERT_TRUE(r);
        const auto objects = r->root().as_array();
        ASSERT_EQ(objects.size(), expected.size());
        for (std::size_t o = 0; o < objects.size(); ++o) {
            const auto members = objects[o].as_object();
            ASSERT_EQ(members.size(), expected[o].size()) << "object " << o;
            for (std::size_t i = 0; i < members.size(); ++i) {
                EXPECT_EQ(members[i].name, expected[o][i].first) << "object " << o;
                EXPECT_EQ(members[i].value.as_uint(), static_cast<std::uint64_t>(expected[o][i].second))
                    << "object " << o;
            }
        }
    }
}

// Integer and fraction digits are read several at a time: every length on either side of those steps
// and of the integer limits, ending at the text's end or before more text.
TEST(Parse, DigitRunsOfEveryLength) {
    // Long enough to pass both integer limits. The first 19 digits, 9876543210987654321, fit in 64
    // unsigned bits but exceed 2^63, so that length is a UInt when positive and a Float when
    // negative. From 20 digits on, both signs give a Float.
    const std::string digits = "98765432109876543210987";
    for (std::size_t n = 1; n <= digits.size(); ++n) {
        const std::string integer = digits.substr(0, n);
        for (const std::string& text : {integer, "[" + integer + ",1]", "-" + integer, "[-" + integer + "]"}) {
            auto r = parse(text);
            ASSERT_TRUE(r) << text;
            // Refers into the document held by r, so it must not be used beyond this round of the
            // loop.
            const Value& v = r->root().is_array() ? r->root().as_array()[0] : r->root();
            const bool negative = text.find('-') != std::string::npos;
            std::uint64_t u = 0;
            const auto fits = std::from_chars(integer.data(), integer.data() + n, u);
            // The bound is 2^63 inclusive, because the lowest signed 64-bit value is exactly
            // -2^63.
            if (fits.ec == std::errc() && (!negative || u <= (std::uint64_t{1} << 63))) {
                ASSERT_EQ(v.kind(), negative ? Kind::NegInt : Kind::UInt) << text;
                if (negative) {
                    // Negates in unsigned arithmetic, where wrapping is defined: for u = 9, 0 - u
                    // is 2^64 - 9, which converts to -9. Negating after the conversion would
                    // overflow for 2^63.
                    EXPECT_EQ(v.as_neg_int(), static_cast<std::int64_t>(0 - u)) << text;
                } else {
                    EXPECT_EQ(v.as_uint(), u) << text;
                }
            } else {
                double d = 0;
                std::from_chars(integer.data(), integer.data() + n, d);
                ASSERT_EQ(v.kind(), Kind::Float) << text;
                // Converting the digits without their sign and negating afterwards is exact, as
                // rounding to nearest treats both signs alike.
                EXPECT_EQ(v.as_float(), negative ? -d : d) << text;
            }
        }
        for (std::size_t whole = 1; whole <= 17; whole += 4) {
            // Splits the digits after 1, 5, 9, 13 or 17 places. substr stops at the end of the
            // string, so a large n simply takes what is left, and since 17 is less than the 23
            // digits available, the fraction is never empty.
            const std::string decimal = digits.substr(0, whole) + "." + digits.substr(whole, n);
            for (const std::string& text : {decimal, "[" + decimal + "]", "0." + digits.substr(0, n) + "e3"}) {
                // from_chars does not accept the bracket, so the reference conversion gets only
                // the number inside it. The view points into text, which lives for the whole
                // round.
                const std::string_view number =
                    text[0] == '[' ? std::string_view(text).substr(1, text.size() - 2) : text;
                double expected = 0;
                ASSERT_EQ(std::from_chars(number.data(), number.data() + number.size(), expected).ec, std::errc());
                auto r = parse(text);
                ASSERT_TRUE(r) << text;
                const Value& v = r->root().is_array() ? r->root().as_array()[0] : r->root();
                ASSERT_EQ(v.kind(), Kind::Float) << text;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(v.as_float()), std::bit_cast<std::uint64_t>(expected)) << text;
            }
        }
    }
    // A digit run broken by each kind of byte that may follow a number.
    for (const char* text : {"[1234567,8]", "[12345678]", "{\"a\":123456789}", "[1234567.5e1]", "[12345678 ]"}) {
        auto r = parse(text);
        ASSERT_TRUE(r) << text;
    }
    // The number simply ends at the first byte that cannot continue it, so the complaint comes
    // from the list: after the bracket and nine digits, the "a" stands at column 11.
    EXPECT_EQ(failure("[123456789a]"), "expected `,` or `]` at line 1 column 11");
    EXPECT_EQ(failure("[1.2345678:]"), "expected `,` or `]` at line 1 column 11");
}

// Strings are scanned several bytes at a time: a byte that needs a look at every offset of those steps,
// in a string that ends at the text's end or before more text.
TEST(Parse, StringBytesAtEveryOffset) {
    // The byte under test moves through offsets 0 to 40, and k varies how much text follows it, so
    // it falls both within full steps and in the remainder at the end.
    for (std::size_t n = 0; n <= 40; ++n) {
        for (std::size_t k : {std::size_t{0}, std::size_t{5}, std::size_t{23}}) {
            const std::string before(n, 'a'), after(k, 'b');
            const std::string at = std::to_string(n) + "/" + std::to_string(k);
            // The quote takes column 1 and the n letters follow, so the tab stands at n + 2,
            // whatever comes after it.
            EXPECT_EQ(failure("\"" + before + "\t" + after + "\""),
                      "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                          std::to_string(n + 2))
                << at;
            // Unlike the tab, the bad byte is reported at the closing quote: bracket, quote, n
            // letters, the byte, k letters and the quote make n + k + 4.
            EXPECT_EQ(failure("[\"" + before + "\xff" + after + "\"]"),
                      "invalid unicode code point at line 1 column " + std::to_string(n + k + 4))
                << at;
            EXPECT_EQ(failure("\"" + before + after),
                      "EOF while parsing a string at line 1 column " + std::to_string(n + k + 1))
                << at;
            // Pairs the bytes in the JSON text with the bytes expected after decoding. The last
            // pair is empty, which leaves a plain run of letters as the control case.
            for (const auto& [written, read] :
                 std::vector<std::pair<std::string, std::string>>{{"\\n", "\n"},
                                                                  {"\\\"", "\""},
                                                                  {"\xC3\xA9", "\xC3\xA9"},
                                                                  {"\xE5\x9B\xBE", "\xE5\x9B\xBE"},
                                                                  {"", ""}}) {
                // The ",1" puts more text behind the string, so a scan that ran past the closing
                // quote would be noticed.
                auto r = parse("[\"" + before + written + after + "\",1]");
                ASSERT_TRUE(r) << at;
                EXPECT_EQ(r->root().as_array()[0].as_string(), before + read + after) << at;
            }
        }
    }
}

TEST(Parse, DocumentOwnsItsStrings) {
    Document doc;
    {
        std::string text = "{\"name\":\"plain text\",\"list\":[\"a\",\"b\\n\"]}";
        auto r = parse(text);
        ASSERT_TRUE(r);
        // The document is moved out of the result, so doc must keep its strings valid after both r
        // and the input text are gone at the end of this block.
        doc = std::move(*r);
        // Overwrites the input while it still exists. A string that merely pointed into it would
        // then read as x's, a clear mismatch. "plain text" needs no decoding and so could be left
        // in place by a parser, whereas "b\n" has to be rewritten.
        std::fill(text.begin(), text.end(), 'x');
    }
    EXPECT_EQ(doc.root().find("name")->as_string(), "plain text");
    EXPECT_EQ(doc.root().find("list")->as_array()[1].as_string(), "b\n");
}

TEST(Parse, TextErrorText) {
    // Builds the error by hand, so the joining of message, line and column is checked without the
    // parser.
    TextError e{"expected value", Position{3, 7}};
    EXPECT_EQ(e.text(), "expected value at line 3 column 7");
}

}  // namespace
}  // namespace vantarel::json
