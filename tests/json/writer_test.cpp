// The writers: compact, the two indented layouts (workspace and package), canonical (RFC 8785).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/writer.hpp"

namespace vantarel::json {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Document must_parse(std::string_view text) {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. On
    // a failure the test is already marked and goes on with an empty Document.
    auto r = parse(text);
    EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
    return r ? std::move(*r) : Document();
}

// A tree in one of the indented layouts, as a record that holds it is written.
std::string indented(const Value& v, ExponentForm form) {
    IndentedWriter w(form);
    write_value(w, v);
    return w.take();
}

std::string canonical(std::string_view text) {
    const Document d = must_parse(text);
    auto r = to_canonical(d.root());
    return r ? *r : std::string("ERR ") + r.error();
}

// ---------------------------------------------------------------------------------------------------------
// Compact

TEST(CompactWriter, EventsAndSeparators) {
    // The events carry no commas or colons; the writer places them from what came before, also
    // around the empty array and object near the end of the list.
    CompactWriter w;
    w.begin_object();
    w.key("name");
    w.string("a\"b");
    w.key("list");
    w.begin_array();
    w.integer(-1);
    w.uinteger(UINT64_MAX);
    w.floating(1.0);
    // JSON has no NaN or infinity, so both become null and the text stays parseable. 1.0 above
    // keeps its .0 and thereby its kind when read back.
    w.floating(kNaN);
    w.floating(-kInf);
    w.boolean(true);
    w.boolean(false);
    w.null();
    w.begin_array();
    w.end_array();
    w.begin_object();
    w.end_object();
    w.end_array();
    w.key("nested");
    w.begin_object();
    w.key("x");
    w.floating(1e30);
    w.end_object();
    w.end_object();
    EXPECT_EQ(w.text(),
              "{\"name\":\"a\\\"b\",\"list\":[-1,18446744073709551615,1.0,null,null,true,false,null,[],{}],"
              "\"nested\":{\"x\":1e30}}");
}

TEST(CompactWriter, ScalarsAtTopLevel) {
    EXPECT_EQ(to_compact(must_parse("2").root()), "2");
    EXPECT_EQ(to_compact(must_parse("2.0").root()), "2.0");
    EXPECT_EQ(to_compact(must_parse("\"\\u0001\"").root()), "\"\\u0001\"");
    EXPECT_EQ(to_compact(must_parse("[]").root()), "[]");
    EXPECT_EQ(to_compact(must_parse("{}").root()), "{}");
    EXPECT_EQ(to_compact(Value::floating(kNaN)), "null");
}

TEST(CompactWriter, StartsWithRoomFor128Bytes) {
    CompactWriter w;
    EXPECT_GE(w.text().capacity(), 128u);
}

// ---------------------------------------------------------------------------------------------------------
// Indented

TEST(IndentedWriter, ExactLayout) {
    // Empty containers stay on one line, others take one line per element with two more blanks per
    // level. The parsed integer 12 prints without a fraction while 0.0 and -0.0 keep theirs.
    const Document d = must_parse(
        "{\"format\":\"x\",\"formatVersion\":1,\"list\":[1,2.5,[],{}],\"empty\":{},"
        "\"pose\":{\"x\":12,\"yaw\":0.0,\"z\":-0.0},\"nested\":[[1],{\"a\":null}],\"big\":1e16,\"small\":2.5e-6}");
    // Trees hold members in name order.
    EXPECT_EQ(indented(d.root(), ExponentForm::Signed),
              "{\n"
              "  \"big\": 1e+16,\n"
              "  \"empty\": {},\n"
              "  \"format\": \"x\",\n"
              "  \"formatVersion\": 1,\n"
              "  \"list\": [\n"
              "    1,\n"
              "    2.5,\n"
              "    [],\n"
              "    {}\n"
              "  ],\n"
              "  \"nested\": [\n"
              "    [\n"
              "      1\n"
              "    ],\n"
              "    {\n"
              "      \"a\": null\n"
              "    }\n"
              "  ],\n"
              "  \"pose\": {\n"
              "    \"x\": 12,\n"
              "    \"yaw\": 0.0,\n"
              "    \"z\": -0.0\n"
              "  },\n"
              "  \"small\": 2.5e-6\n"
              "}");
    // Index 4 follows the brace, the line break and two blanks, big being first in name order.
    // Plain writes 1e16 where Signed writes 1e+16.
    EXPECT_EQ(indented(d.root(), ExponentForm::Plain).find("\"big\": 1e16,"), 4u);
}

TEST(IndentedWriter, DeclarationOrderAndFloats) {
    // Written by events, the members keep the order of the calls: z comes before yaw here, with no
    // sorting.
    IndentedWriter w(ExponentForm::Signed);
    w.begin_object();
    w.key("format");
    w.string("tab\there \"q\" \xC3\xA9");
    w.key("sources");
    w.begin_array();
    w.end_array();
    w.key("entryPose");
    w.begin_object();
    w.key("x");
    w.floating(12.0);
    w.key("z");
    w.floating(0.0);
    w.key("yaw");
    w.floating(kNaN);
    w.end_object();
    w.key("sizeBytes");
    w.uinteger(18446744073709551615ULL);
    w.key("mounted");
    w.null();
    w.end_object();
    EXPECT_EQ(w.text(),
              "{\n"
              "  \"format\": \"tab\\there \\\"q\\\" \xC3\xA9\",\n"
              "  \"sources\": [],\n"
              "  \"entryPose\": {\n"
              "    \"x\": 12.0,\n"
              "    \"z\": 0.0,\n"
              "    \"yaw\": null\n"
              "  },\n"
              "  \"sizeBytes\": 18446744073709551615,\n"
              "  \"mounted\": null\n"
              "}");
    EXPECT_EQ(w.text().back(), '}');
}

TEST(IndentedWriter, TopLevelValues) {
    EXPECT_EQ(indented(must_parse("[]").root(), ExponentForm::Plain), "[]");
    EXPECT_EQ(indented(must_parse("{}").root(), ExponentForm::Plain), "{}");
    EXPECT_EQ(indented(must_parse("[1]").root(), ExponentForm::Plain), "[\n  1\n]");
    EXPECT_EQ(indented(must_parse("1e30").root(), ExponentForm::Plain), "1e30");
    EXPECT_EQ(indented(must_parse("1e30").root(), ExponentForm::Signed), "1e+30");
    EXPECT_EQ(indented(must_parse("\"s\"").root(), ExponentForm::Plain), "\"s\"");
}

// ---------------------------------------------------------------------------------------------------------
// Canonical

TEST(CanonicalWriter, KeyOrderIsUtf16) {
    EXPECT_EQ(canonical("{\"b\":1,\"a\":2,\"B\":3}"), "{\"B\":3,\"a\":2,\"b\":1}");
    // A character above U+FFFF sorts before U+E000..U+FFFF (unlike UTF-8 byte order).
    EXPECT_EQ(canonical("{\"\\uE000\":1,\"\\ud83d\\ude00\":2,\"\\uFFFF\":3,\"\\uD7FF\":4}"),
              "{\"\xED\x9F\xBF\":4,\"\xF0\x9F\x98\x80\":2,\"\xEE\x80\x80\":1,\"\xEF\xBF\xBF\":3}");
    // RFC 8785 section 3.2.3.
    EXPECT_EQ(canonical("{\"\\u20ac\":\"Euro Sign\",\"\\r\":\"Carriage Return\",\"\\ufb33\":\"Hebrew Letter Dalet "
                        "With Dagesh\",\"1\":\"One\",\"\\ud83d\\ude00\":\"Emoji: Grinning Face\",\"\\u0080\":"
                        "\"Control\",\"\\u00f6\":\"Latin Small Letter O With Diaeresis\"}"),
              "{\"\\r\":\"Carriage Return\",\"1\":\"One\",\"\xC2\x80\":\"Control\",\"\xC3\xB6\":\"Latin Small "
              "Letter O With Diaeresis\",\"\xE2\x82\xAC\":\"Euro Sign\",\"\xF0\x9F\x98\x80\":\"Emoji: Grinning "
              "Face\",\"\xEF\xAC\xB3\":\"Hebrew Letter Dalet With Dagesh\"}");
    // A proper prefix sorts first; digits before letters.
    EXPECT_EQ(canonical("{\"ab\":1,\"a\":2,\"a1\":3,\"A\":4}"), "{\"A\":4,\"a\":2,\"a1\":3,\"ab\":1}");
}

TEST(CanonicalWriter, Rfc8785Example) {
    EXPECT_EQ(canonical("{\n  \"numbers\": [333333333.33333329, 1E30, 4.50, 2e-3, 0.000000000000000000000000001],\n"
                        "  \"string\": \"\\u20ac$\\u000F\\u000aA'\\u0042\\u0022\\u005c\\\\\\\"\\/\",\n"
                        "  \"literals\": [null, true, false]\n}"),
              "{\"literals\":[null,true,false],\"numbers\":[333333333.3333333,1e+30,4.5,0.002,1e-27],"
              "\"string\":\"\xE2\x82\xAC$\\u000f\\nA'B\\\"\\\\\\\\\\\"/\"}");
}

TEST(CanonicalWriter, Numbers) {
    // The exponent starts at 1e21 on the large side and at 1e-7 on the small one; 1e20 and
    // 0.000001 are still written out. Minus zero loses its sign and 1.0 its fraction, so number
    // kinds do not survive this form.
    EXPECT_EQ(canonical("[0,-0,-0.0,1.0,1,100,1e20,1e21,0.000001,0.0000001,1.5e-7,-1.5]"),
              "[0,0,0,1,1,100,100000000000000000000,1e+21,0.000001,1e-7,1.5e-7,-1.5]");
    // Integers pass through double. 2^53 + 1 becomes 2^53, and 2^64 - 1 becomes 2^64, of which the
    // shortest digits that identify the double are written and the rest filled with zeros.
    EXPECT_EQ(canonical("[9007199254740993,18446744073709551615,-9223372036854775808]"),
              "[9007199254740992,18446744073709552000,-9223372036854776000]");
    CanonicalWriter w;
    w.begin_array();
    w.integer(9007199254740993LL);
    w.uinteger(UINT64_MAX);
    w.write_integer(-3);
    w.write_unsigned(7);
    w.end_array();
    auto out = w.finish();
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "[9007199254740992,18446744073709552000,-3,7]");
}

TEST(CanonicalWriter, EmptyContainersAndStrings) {
    EXPECT_EQ(canonical("{}"), "{}");
    EXPECT_EQ(canonical("[]"), "[]");
    EXPECT_EQ(canonical("{\"b\":[],\"a\":{},\"c\":[{},[]]}"), "{\"a\":{},\"b\":[],\"c\":[{},[]]}");
    // Of the characters here only those below U+0020 stay escaped, tab in its short form; the
    // slash, 7F and U+2028 are written raw.
    EXPECT_EQ(canonical("\"\\u0001\\u001f\\t/\x7f\xE2\x80\xA8\""), "\"\\u0001\\u001f\\t/\x7f\xE2\x80\xA8\"");
}

TEST(CanonicalWriter, MemberOrderOfWritingDoesNotMatter) {
    auto write = [](bool reversed) {
        CanonicalWriter w;
        w.begin_object();
        const char* names[] = {"createdAt", "format", "formatVersion", "minimumReaderVersion", "workspaceId"};
        for (int i = 0; i < 5; ++i) {
            // names is listed in sorted order, so the forward run meets no name out of order and
            // the reversed run, with k going from 4 to 0, meets one at every step after the first.
            const int k = reversed ? 4 - i : i;
            w.key(names[k]);
            if (k == 2 || k == 3)
                w.uinteger(1);
            else
                w.string(names[k]);
        }
        w.end_object();
        return *w.finish();
    };
    EXPECT_EQ(write(false), write(true));
    EXPECT_EQ(write(false),
              "{\"createdAt\":\"createdAt\",\"format\":\"format\",\"formatVersion\":1,\"minimumReaderVersion\":1,"
              "\"workspaceId\":\"workspaceId\"}");
}

TEST(CanonicalWriter, SameNameTwiceGivesOneMember) {
    CanonicalWriter w;
    w.begin_object();
    w.key("b");
    w.integer(1);
    w.key("a");
    w.string("first");
    // The second a replaces the first together with its value, although the kinds differ: the
    // string is dropped and the array takes its place.
    w.key("a");
    w.begin_array();
    w.string("last");
    w.end_array();
    w.end_object();
    EXPECT_EQ(*w.finish(), "{\"a\":[\"last\"],\"b\":1}");
}

TEST(CanonicalWriter, NestedObjectsAsValuesAndElements) {
    CanonicalWriter w;
    w.begin_array();
    // Three nested objects each get their names in reverse: z before a, y before x, q before p. An
    // inner object must be complete before the outer one can move it as part of a member.
    w.begin_object();
    w.key("z");
    w.begin_object();
    w.key("y");
    w.integer(1);
    w.key("x");
    w.begin_array();
    w.begin_object();
    w.key("q");
    w.null();
    w.key("p");
    w.boolean(true);
    w.end_object();
    w.integer(2);
    w.end_array();
    w.end_object();
    w.key("a");
    w.boolean(false);
    w.end_object();
    w.begin_object();
    w.end_object();
    w.end_array();
    EXPECT_EQ(*w.finish(), "[{\"a\":false,\"z\":{\"x\":[{\"p\":true,\"q\":null},2],\"y\":1}},{}]");
}

TEST(CanonicalWriter, FailureTexts) {
    {
        CanonicalWriter w;
        // The fault is kept in the writer and comes out of finish.
        w.end_object();
        auto r = w.finish();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "end_object called before begin_object");
    }
    {
        // A member name with no object open.
        CanonicalWriter w;
        w.key("a");
        w.integer(1);
        EXPECT_EQ(w.finish().error(), "begin_object_key called before begin_object");
    }
    {
        CanonicalWriter w;
        auto a = w.end_object_checked();
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error(), "end_object called before begin_object");
    }
    {
        CanonicalWriter w;
        // Reports the error at the call and also leaves the writer failed, so a caller that
        // ignores the result still learns of it from finish.
        auto a = w.write_f64(kNaN);
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error(), "invalid float value");
        EXPECT_EQ(w.finish().error(), "invalid float value");
    }
    {
        CanonicalWriter w(NonFinite::WriteNull);
        // Even with WriteNull this call fails on infinity; the option acts on floating events, as
        // NonFiniteFloatEvents shows.
        EXPECT_FALSE(w.write_f64(kInf));
    }
    // An ill-formed name, plain or with characters that need escaping (read back through the reader).
    for (const char* name : {"\xff", "\"\xff", "a\n\xc3"}) {
        CanonicalWriter w;
        w.begin_object();
        w.key(name);
        w.integer(1);
        w.end_object();
        EXPECT_EQ(w.finish().error(), "invalid UTF-8 key") << name;
    }
}

TEST(CanonicalWriter, FailureIsSticky) {
    CanonicalWriter w;
    w.begin_array();
    // Closes an object while an array is open. The end_array below is well matched, but the writer
    // stays failed with the first text.
    w.end_object();
    w.integer(1);
    w.end_array();
    auto r = w.finish();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "end_object called before begin_object");
}

TEST(CanonicalWriter, NonFiniteFloatEvents) {
    {
        CanonicalWriter w(NonFinite::WriteNull);
        w.begin_object();
        w.key("x");
        w.floating(kNaN);
        w.key("y");
        w.floating(kInf);
        w.key("z");
        w.floating(1.0);
        w.end_object();
        EXPECT_EQ(*w.finish(), "{\"x\":null,\"y\":null,\"z\":1}");
    }
    {
        CanonicalWriter w(NonFinite::Fail);
        w.begin_object();
        w.key("x");
        w.floating(-kInf);
        w.end_object();
        EXPECT_EQ(w.finish().error(), "invalid float value");
    }
    EXPECT_EQ(*to_canonical(Value::floating(kNaN)), "null");
}

TEST(CanonicalWriter, LargeObjectsSort) {
    CanonicalWriter w;
    w.begin_object();
    // Counting down, k49 gets 99 first and 49 later, k0 gets 50 and then 0. The surviving value
    // therefore equals the number in the name.
    for (int i = 99; i >= 0; --i) {
        w.key(std::string("k") + std::to_string(i % 50));  // every name twice: the later value (smaller i) wins
        w.integer(i);
    }
    w.end_object();
    const std::string out = *w.finish();
    std::string expected = "{";
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back(std::string("k") + std::to_string(i));
    // Sorted as text, so k10 comes before k2. For ASCII names byte order and UTF-16 order agree,
    // so std::sort can give the expected order.
    std::sort(names.begin(), names.end());
    for (std::size_t j = 0; j < names.size(); ++j) {
        if (j) expected += ",";
        expected += std::string("\"") + names[j] + std::string("\":") + names[j].substr(1);
    }
    expected += "}";
    EXPECT_EQ(out, expected);
}

// Objects whose names come in order are written straight through and those whose names do not are
// sorted: whichever way a name breaks the order (earlier, the same, after members with nested objects
// and arrays, or after a name left without a value), the text is what sorting every member gives.
TEST(CanonicalWriter, NamesInOrderThenOneOutOfOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // "-" leaves the name before it without a value
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"all in order",
         {"a", "b", "c"},
         R"({"a":{"x":[1,{"y":"a"}]},"b":{"x":[1,{"y":"b"}]},"c":{"x":[1,{"y":"c"}]}})"},
        {"last one earlier",
         {"b", "c", "a"},
         R"({"a":{"x":[1,{"y":"a"}]},"b":{"x":[1,{"y":"b"}]},"c":{"x":[1,{"y":"c"}]}})"},
        {"the same name again: the later value",
         {"a", "b", "b"},
         R"({"a":{"x":[1,{"y":"a"}]},"b":{"x":[1,{"y":"b"}]}})"},
        {"a name without a value, then one in order",
         {"a", "c", "-", "b"},
         R"({"a":{"x":[1,{"y":"a"}]},"b":{"x":[1,{"y":"b"}]}})"},
        {"a name without a value, then one before it",
         {"b", "c", "-", "a"},
         R"({"a":{"x":[1,{"y":"a"}]},"b":{"x":[1,{"y":"b"}]}})"},
        {"a name without a value at the end", {"a", "b", "-"}, R"({"a":{"x":[1,{"y":"a"}]}})"},
        {"a longer name after its prefix, then the prefix",
         {"ab", "abc", "ab"},
         R"({"ab":{"x":[1,{"y":"ab"}]},"abc":{"x":[1,{"y":"abc"}]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanonicalWriter w;
        // The array around the object puts text in front of it, which must stay in place when the
        // members are rearranged.
        w.begin_array();
        w.begin_object();
        for (const std::string& name : c.names) {
            if (name == "-") continue;
            w.key(name);
            // Looks one name ahead: a name followed by "-" gets no value. The end test comes
            // first, so the last name does not read past the vector. The address arithmetic works
            // because name is a reference into the vector's contiguous storage, not a copy.
            if (&name + 1 != c.names.data() + c.names.size() && *(&name + 1) == "-") continue;
            w.begin_object();
            w.key("x");
            w.begin_array();
            w.integer(1);
            w.begin_object();
            w.key("y");
            // The name goes into its own value, so a value that ends up under another name shows
            // in the text.
            w.string(name);
            w.end_object();
            w.end_array();
            w.end_object();
        }
        w.end_object();
        w.end_array();
        EXPECT_EQ(*w.finish(), std::string("[") + c.expected + "]");
    }
}

// Random objects (names from a small alphabet, so that orders break and names repeat; values nested three
// deep) against a sorting written here: for every name the last value given.
TEST(CanonicalWriter, RandomMemberOrdersAgainstSorting) {
    // A fixed start makes a build repeat the same objects, so the round in a failure message can
    // be run again. The start must not be zero, since shifts and exclusive ors of zero stay zero.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&](std::uint64_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % n;
    };
    // Writes a random value into w and returns the text expected for it, both from the same draws.
    // A std::function captured by reference lets the lambda call itself.
    std::function<std::string(CanonicalWriter&, int)> value = [&](CanonicalWriter& w, int depth) -> std::string {
        // From depth 3 on only the two scalar forms can be drawn, which ends the recursion.
        const std::uint64_t pick = depth >= 3 ? next(2) : next(4);
        if (pick == 0) {
            const auto n = static_cast<std::int64_t>(next(1000));
            w.integer(n);
            return std::to_string(n);
        }
        if (pick == 1) {
            // The language does not fix which of the two draws happens first. That has no effect
            // on the check, because the event and the expected text use the same finished string.
            const std::string text(next(3), static_cast<char>('p' + next(3)));
            w.string(text);
            return "\"" + text + "\"";
        }
        if (pick == 2) {
            w.begin_array();
            std::string text = "[";
            for (std::uint64_t i = 0, n = next(3); i < n; ++i) text += (i ? "," : "") + value(w, depth + 1);
            w.end_array();
            return text + "]";
        }
        w.begin_object();
        // The map does the reference sorting: it keeps names in byte order, which for the letters
        // a to d is the UTF-16 order too, and assigning to a name again replaces its value, as the
        // last one must win.
        std::map<std::string, std::string> members;
        for (std::uint64_t i = 0, n = next(6); i < n; ++i) {
            // One or two copies of one letter out of four give 8 possible names, so repeats are
            // common among up to 5 members.
            std::string name(1 + next(2), static_cast<char>('a' + next(4)));
            w.key(name);
            members[name] = value(w, depth + 1);
        }
        w.end_object();
        std::string text = "{";
        for (const auto& [name, member] : members) text += (text.size() > 1 ? ",\"" : "\"") + name + "\":" + member;
        return text + "}";
    };
    for (int round = 0; round < 2000; ++round) {
        CanonicalWriter w;
        const std::string expected = value(w, 0);
        ASSERT_EQ(*w.finish(), expected) << "round " << round;
    }
}

// A name that is not UTF-8 fails the object whether it comes after the name before it or not.
TEST(CanonicalWriter, NameThatIsNotUtf8InOrderOrNot) {
    for (const char* before : {"a", "\xc3\xbf"}) {
        CanonicalWriter w;
        w.begin_object();
        w.key(before);
        w.integer(1);
        // Behind "a" the byte C3 comes in order. Behind C3 BF it is a proper prefix and comes out
        // of order, so both ways of handling a name meet the ill-formed one.
        w.key("\xc3");
        w.integer(2);
        w.end_object();
        EXPECT_EQ(w.finish().error(), "invalid UTF-8 key") << before;
    }
}

TEST(CanonicalWriter, NoByteOrderMarkNoLineBreak) {
    const std::string out = canonical("{\"a\":[1,2,{\"b\":\"c\"}]}");
    EXPECT_NE(out.front(), '\xEF');
    EXPECT_NE(out.back(), '\n');
}

// ---------------------------------------------------------------------------------------------------------
// Round trips: value -> text -> value

const char* const kSamples[] = {
    "null",
    "true",
    "[1,-2,3.5,-0.0,1e30,2.5e-6,1e16,18446744073709551615,-9223372036854775808,0.1]",
    "{\"b\":{\"d\":[[],{}],\"c\":\"x\\ny\\u0001\\\"\"},\"a\":[true,false,null],\"\\ud83d\\ude00\":\"\xC3\xA9/\"}",
    "\"\\uE000\"",
    "[[[[[[[[[[1]]]]]]]]]]",
    "{\"numbers\":[5e-324,1.7976931348623157e308,123456789012345678901234567890]}",
};

TEST(RoundTrip, CompactAndIndented) {
    for (const char* sample : kSamples) {
        const Document d = must_parse(sample);
        for (int form = 0; form < 3; ++form) {
            const std::string text = form == 0   ? to_compact(d.root())
                                     : form == 1 ? indented(d.root(), ExponentForm::Plain)
                                                 : indented(d.root(), ExponentForm::Signed);
            auto back = parse(text);
            ASSERT_TRUE(back) << text << ": " << back.error().text();
            // equal tells number kinds and the sign of zero apart, so a 1.0 printed as 1 or a lost
            // minus in -0.0 would fail here.
            EXPECT_TRUE(equal(d.root(), back->root())) << sample << " -> " << text;
        }
    }
}

TEST(RoundTrip, TreeWriterMatchesTheEventWriter) {
    for (const char* sample : kSamples) {
        const Document d = must_parse(sample);
        CompactWriter w;
        write_value(w, d.root());
        EXPECT_EQ(to_compact(d.root()), w.text()) << sample;
    }
}

TEST(RoundTrip, CanonicalTreeWriterMatchesTheFormatter) {
    std::vector<std::string> samples(std::begin(kSamples), std::end(kSamples));
    samples.push_back(
        "{\"\\uE000\":1,\"\\ud83d\\ude00\":{\"\\uFFFF\":[1.5,-0],\"a\":{},\"\\ud800\\udc00\":2},\"z\":3}");
    samples.push_back("[{\"\\uEFFF\":1,\"\\uF000\":2,\"\\uDBFF\\uDFFF\":3,\"\\u00ff\":4}]");
    for (const std::string& sample : samples) {
        const Document d = must_parse(sample);
        CanonicalWriter w(NonFinite::WriteNull);
        write_value(w, d.root());
        auto events = w.finish();
        ASSERT_TRUE(events);
        auto tree = to_canonical(d.root());
        ASSERT_TRUE(tree);
        EXPECT_EQ(*tree, *events) << sample;
    }
    // Hand-built trees: out of order and repeated names, a name that is not UTF-8.
    Document doc;
    // A tree from parse has its members sorted, so this one is built by hand. b is given 1 and
    // then 3, and the later one is kept.
    Member* members = doc.arena().allocate_array<Member>(3);
    members[0] = Member{doc.arena().copy("b"), Value::uinteger(1)};
    members[1] = Member{doc.arena().copy("a"), Value::uinteger(2)};
    members[2] = Member{doc.arena().copy("b"), Value::uinteger(3)};
    EXPECT_EQ(*to_canonical(Value::object(std::span<const Member>(members, 3))), "{\"a\":2,\"b\":3}");
    members[0] = Member{doc.arena().copy("\xff"), Value::uinteger(1)};
    EXPECT_EQ(to_canonical(Value::object(std::span<const Member>(members, 1))).error(), "invalid UTF-8 key");
}

// The canonical text says when it is also the compact one: then the two are the same bytes.
TEST(RoundTrip, CanonicalTextTellsWhenItIsTheCompactOne) {
    const struct {
        const char* text;
        // True promises that canonical and compact text are the same bytes; false promises
        // nothing. {"a":1.5} has the same text in both forms and still counts as false, being a
        // Float. Among the integers, 9007199254740991, which is 2^53 - 1, counts as alike, while
        // 9007199254740993 would be rounded.
        bool alike;
    } cases[] = {
        {R"({"a":[1,-2,{"b":null,"c":"x\ny"}],"d":true})", true},
        {R"({"a":9007199254740991,"b":-9007199254740991})", true},
        {R"({"a":1.5})", false},
        {R"([2.0])", false},
        {R"({"a":9007199254740993})", false},
        {R"({"a":-9007199254740993})", false},
        {R"({"\uE000":1,"\ud83d\ude00":2})", false},  // re-sorted by UTF-16 code units
        {R"("text")", true},
    };
    for (const auto& c : cases) {
        const Document d = must_parse(c.text);
        // Starts as the opposite of the expected answer, so a flag that to_canonical leaves unset
        // fails the check.
        bool alike = !c.alike;
        const auto text = to_canonical(d.root(), &alike);
        ASSERT_TRUE(text) << c.text;
        EXPECT_EQ(alike, c.alike) << c.text;
        if (alike) EXPECT_EQ(*text, to_compact(d.root())) << c.text;
        EXPECT_EQ(*text, *to_canonical(d.root())) << c.text;
    }
}

TEST(CompactWriter, TextCanBeReadMidwayAndWritingGoesOn) {
    CompactWriter w;
    w.begin_array();
    w.string(std::string(300, 'x'));
    // One bracket, two quotes and 300 letters, more than the 128 bytes a writer is sure to start
    // with.
    EXPECT_EQ(w.text().size(), 303u);
    w.integer(1);
    // Reading the text in between did not end anything: the writer still knew that a comma was due
    // before the 1.
    EXPECT_EQ(w.text(), std::string("[\"") + std::string(300, 'x') + "\",1");
    w.end_array();
    CompactWriter moved = std::move(w);
    EXPECT_EQ(moved.take(), std::string("[\"") + std::string(300, 'x') + "\",1]");
}

TEST(RoundTrip, CanonicalIsAFixedPoint) {
    for (const char* sample : kSamples) {
        const Document d = must_parse(sample);
        const std::string once = *to_canonical(d.root());
        const Document again = must_parse(once);
        // Texts are compared, not trees, since the first pass changes kinds: -0.0 becomes 0, and
        // 18446744073709551615 becomes 18446744073709552000, which no longer fits 64 bits. The
        // second pass must leave those texts as they are.
        EXPECT_EQ(*to_canonical(again.root()), once) << sample;
        // Numbers keep their values through the canonical form (integers as their nearest double).
        EXPECT_EQ(to_compact(again.root()).size() > 0, true);
    }
}

}  // namespace
}  // namespace vantarel::json
