// The pull reader: the same texts at the same positions as the value parser, the nesting budget, skipping,
// and the two-step member name reading.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/text_reader.hpp"
#include "json/writer.hpp"

namespace vantarel::json {
namespace {

// Reads any value through the pull reader into compact text, as a strict record reader walks a document.
Expected<void, TextError> walk(TextReader& r, CompactWriter& w) {
    const auto c = r.peek();
    if (!c) return Unexpected(r.peek_error("EOF while parsing a value"));
    switch (*c) {
    case '"': {
        auto s = r.read_string();
        if (!s) return Unexpected(s.error());
        w.string(*s);
        return {};
    }
    case 't':
    case 'f':
    case 'n': {
        const std::string_view word = *c == 't' ? "true" : *c == 'f' ? "false" : "null";
        auto l = r.read_literal(word);
        if (!l) return l;
        if (*c == 'n')
            w.null();
        else
            w.boolean(*c == 't');
        return {};
    }
    case '[': {
        // Takes the opening bracket and one level of the nesting budget. It comes before the
        // recursive walk, so the budget also bounds how deep this function recurses.
        if (auto e = r.enter(); !e) return e;
        w.begin_array();
        // first tells the reader whether a comma is due. For [1,2] the calls are
        // next_element(true), next_element(false), which takes the comma, and next_element(false)
        // again, which meets the bracket and yields false.
        for (bool first = true;; first = false) {
            auto more = r.next_element(first);
            if (!more) return Unexpected(more.error());
            if (!*more) break;
            if (auto e = walk(r, w); !e) return e;
        }
        // Gives back the level taken by enter, so that siblings do not add up against the budget.
        // The error returns above skip it, because a failed reader is not used again here.
        r.leave();
        w.end_array();
        return r.end_array();
    }
    case '{': {
        if (auto e = r.enter(); !e) return e;
        w.begin_object();
        for (bool first = true;; first = false) {
            // Three outcomes: an error, an empty name at the closing brace, or a name whose colon
            // has been passed too, so the value can be walked at once.
            auto name = r.next_member(first);
            if (!name) return Unexpected(name.error());
            if (!name->has_value()) break;
            w.key(**name);
            if (auto e = walk(r, w); !e) return e;
        }
        r.leave();
        w.end_object();
        return r.end_object();
    }
    default:
        // One character decides: "-a" and "01" go to read_number and get its error text, while
        // "+1" and "True" fall through to "expected value".
        if (*c == '-' || (*c >= '0' && *c <= '9')) {
            auto v = r.read_number();
            if (!v) return Unexpected(v.error());
            write_value(w, *v);
            return {};
        }
        return Unexpected(r.peek_error("expected value"));
    }
}

// Turns both outcomes into one string. The "OK " prefix keeps written JSON apart from an error
// text, and finish runs after the walk because walk stops behind the first value: in "1 2" the
// second number is noticed by finish alone.
std::string read_all(std::string_view text) {
    TextReader r(text);
    CompactWriter w;
    if (auto e = walk(r, w); !e) return e.error().text();
    if (auto e = r.finish(); !e) return e.error().text();
    return std::string("OK ") + w.text();
}

TEST(TextReader, SameTextsAsTheParser) {
    const std::vector<std::string> inputs = {
        "",
        "   ",
        "\n\n",
        "[",
        "[1",
        "[1,",
        "{",
        "{\"a\"",
        "{\"a\":",
        "{\"a\":1",
        "{\"a\":1,",
        "\"abc",
        "\"\\u12",
        "\"\\ud83d",
        "\xEF\xBB\xBF{}",
        "+1",
        "True",
        "[,1]",
        "{} x",
        "[1] [2]",
        "1 2",
        "[1,2,]",
        "{\"a\":1,}",
        "[1 2]",
        "{\"a\":1 \"b\":2}",
        "{\"a\" 1}",
        "{1:2}",
        "{\"a\":1,2:3}",
        "{,}",
        "tru",
        "trux",
        "nul",
        "{\n  \"a\": tru\n}",
        "01",
        "-",
        "-a",
        "1.",
        "1.x",
        "[1.]",
        "1e",
        "1e+",
        "1ex",
        "1e400",
        "[1e400]",
        "1e2147483648",
        "\"a\tb\"",
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\\ude00\"",
        "\"\\ud83d\"",
        "\"\\ud83d\\u0041\"",
        "\"\xff\"",
        "\"\xff\x01\"",
        "[\n1,\n2 3]",
        "{\r\n\"a\":1,\r\n}",
        // accepted
        "{}",
        "[]",
        "[1,-2,3.5,-0,1e-400,18446744073709551616]",
        "{\"b\":[true,false,null],\"a\":\"\\u00e9\"}",
        " \t\r\n{ \"k\" : [ 1 , { } ] }\n",
    };
    for (const std::string& text : inputs) {
        // The parser serves as the reference, so no expected text is spelled out: wording, line
        // and column of an error must all agree with what parse reports for the same input.
        auto parsed = parse(text, ParseOptions{DuplicateNames::LastWins, 128});
        std::string expected;
        if (parsed) {
            // The walker keeps document order; the tree sorts. Compare the parsed trees instead.
            const std::string got = read_all(text);
            ASSERT_EQ(got.substr(0, 3), "OK ") << text << ": " << got;
            auto again = parse(got.substr(3));
            ASSERT_TRUE(again) << got;
            EXPECT_TRUE(equal(parsed->root(), again->root())) << text;
        } else {
            EXPECT_EQ(read_all(text), parsed.error().text()) << "input: " << text;
        }
    }
}

// The default budget lets 127 containers be open at once; the 128th bracket fails, and the column
// names that bracket.
TEST(TextReader, NestingBudget) {
    const std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_EQ(read_all(ok), std::string("OK ") + ok);
    const std::string deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(read_all(deep), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(read_all(std::string(100000, '[')), "recursion limit exceeded at line 1 column 128");
    // The same rule with small numbers: a budget of 2 admits one open array, so the second
    // bracket, in column 2, is refused.
    TextReader small("[[1]]", 2);
    CompactWriter w;
    auto e = walk(small, w);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), "recursion limit exceeded at line 1 column 2");
}

TEST(TextReader, NumbersKeepTheirKinds) {
    TextReader r("[18446744073709551615, -9223372036854775808, -0, 1.0, 7]");
    ASSERT_EQ(r.peek(), '[');
    ASSERT_TRUE(r.enter());
    std::vector<Kind> kinds;
    for (bool first = true;; first = false) {
        auto more = r.next_element(first);
        ASSERT_TRUE(more);
        if (!*more) break;
        auto v = r.read_number();
        ASSERT_TRUE(v);
        kinds.push_back(v->kind());
    }
    r.leave();
    ASSERT_TRUE(r.end_array());
    ASSERT_TRUE(r.finish());
    // 18446744073709551615 is the largest 64-bit unsigned value and -9223372036854775808 the
    // smallest signed one, so both remain integers. -0 becomes a Float because an integer cannot
    // hold the sign of zero, and 1.0 is a Float because of its fraction part.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::UInt, Kind::NegInt, Kind::Float, Kind::Float, Kind::UInt}));
}

TEST(TextReader, PositionsAndTwoStepNames) {
    TextReader r("{\"x\" : 1,\n \"y\":2}");
    ASSERT_TRUE(r.enter());
    // next_key stops behind the name, before the colon; next_member, used further down, passes the
    // colon as well. The split lets a caller report a bad name while the position is still on it.
    auto name = r.next_key(true);
    ASSERT_TRUE(name);
    ASSERT_TRUE(name->has_value());
    EXPECT_EQ(**name, "x");
    // position names the last character read, here the closing quote in column 4. peek_position is
    // the character after it: the blank in column 5, not the colon in column 6, so it skips no
    // whitespace.
    EXPECT_EQ(r.position(), (Position{1, 4}));
    EXPECT_EQ(r.peek_position(), (Position{1, 5}));
    // Has to come before expect_colon, which moves the position to column 6 and would move this
    // error with it.
    EXPECT_EQ(r.error("unknown field `x`").text(), "unknown field `x` at line 1 column 4");
    ASSERT_TRUE(r.expect_colon());
    EXPECT_EQ(r.position(), (Position{1, 6}));
    ASSERT_TRUE(r.read_number());
    auto second = r.next_member(false);
    ASSERT_TRUE(second);
    EXPECT_EQ(**second, "y");
    EXPECT_EQ(r.position(), (Position{2, 5}));
    ASSERT_TRUE(r.read_number());
    auto end = r.next_member(false);
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->has_value());
    r.leave();
    ASSERT_TRUE(r.end_object());
    ASSERT_TRUE(r.finish());
    // Nine characters and the line break make 10 bytes, the second line adds 7.
    EXPECT_EQ(r.offset(), 17u);
}

TEST(TextReader, EndOfContainerTexts) {
    // A record reader that has read all it wanted and expects the container to close.
    auto end_array_after_first = [](std::string_view text) {
        TextReader r(text);
        EXPECT_TRUE(r.enter());
        EXPECT_TRUE(r.next_element(true));
        EXPECT_TRUE(r.read_number());
        auto e = r.end_array();
        return e ? std::string("OK") : e.error().text();
    };
    EXPECT_EQ(end_array_after_first("[1]"), "OK");
    // After a comma the array looks at what follows: a value gives "trailing characters" at the 2
    // in column 4, a bracket gives "trailing comma" at the bracket.
    EXPECT_EQ(end_array_after_first("[1,2]"), "trailing characters at line 1 column 4");
    EXPECT_EQ(end_array_after_first("[1,]"), "trailing comma at line 1 column 4");
    EXPECT_EQ(end_array_after_first("[1 x"), "trailing characters at line 1 column 4");
    EXPECT_EQ(end_array_after_first("[1"), "EOF while parsing a list at line 1 column 2");

    auto end_object_after_first = [](std::string_view text) {
        TextReader r(text);
        EXPECT_TRUE(r.enter());
        EXPECT_TRUE(r.next_member(true));
        EXPECT_TRUE(r.read_number());
        auto e = r.end_object();
        return e ? std::string("OK") : e.error().text();
    };
    EXPECT_EQ(end_object_after_first("{\"a\":1}"), "OK");
    // Unlike the array, the object reports the comma itself, in column 7, even though another
    // member follows.
    EXPECT_EQ(end_object_after_first("{\"a\":1,\"b\":2}"), "trailing comma at line 1 column 7");
    EXPECT_EQ(end_object_after_first("{\"a\":1 x"), "trailing characters at line 1 column 8");
    EXPECT_EQ(end_object_after_first("{\"a\":1"), "EOF while parsing an object at line 1 column 6");
}

TEST(TextReader, SkipValue) {
    // The skipped part holds 1e400 and a string with the byte FF, which are not accepted when read
    // as values; skipping checks the grammar but neither the range nor the UTF-8.
    TextReader r("{\"skip\":[1,{\"deep\":[\"s\",1e400,\"\xff\"]},-0.5e+3,true,null],\"keep\":7}");
    ASSERT_TRUE(r.enter());
    auto a = r.next_member(true);
    ASSERT_TRUE(a);
    EXPECT_EQ(**a, "skip");
    ASSERT_TRUE(r.skip_value());
    auto b = r.next_member(false);
    ASSERT_TRUE(b);
    EXPECT_EQ(**b, "keep");
    auto v = r.read_number();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->as_uint(), 7u);
    ASSERT_TRUE(r.next_member(false));
    r.leave();
    ASSERT_TRUE(r.end_object());
    ASSERT_TRUE(r.finish());

    // Skipping walks with its own stack: depth is no limit and costs no machine stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    TextReader d(deep);
    ASSERT_TRUE(d.skip_value());
    ASSERT_TRUE(d.finish());

    auto skip = [](std::string_view text) {
        TextReader s(text);
        auto e = s.skip_value();
        return e ? std::string("OK") : e.error().text();
    };
    EXPECT_EQ(skip(""), "EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(skip("[1,]"), "expected value at line 1 column 4");
    EXPECT_EQ(skip("[1 2]"), "expected `,` or `]` at line 1 column 4");
    EXPECT_EQ(skip("{\"a\" 1}"), "expected `:` at line 1 column 6");
    EXPECT_EQ(skip("{1:2}"), "key must be a string at line 1 column 2");
    EXPECT_EQ(skip("{\"a\":1"), "EOF while parsing an object at line 1 column 6");
    EXPECT_EQ(skip("[1"), "EOF while parsing a list at line 1 column 2");
    EXPECT_EQ(skip("-"), "invalid number at line 1 column 1");
    EXPECT_EQ(skip("1."), "invalid number at line 1 column 2");
    EXPECT_EQ(skip("01"), "invalid number at line 1 column 2");
    EXPECT_EQ(skip("1e"), "invalid number at line 1 column 2");
    // The tab is in column 3, but the error names the character before it. The bad escape below is
    // named at the q itself, in column 3.
    EXPECT_EQ(skip("\"a\tb\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2");
    EXPECT_EQ(skip("\"\\q\""), "invalid escape at line 1 column 3");
    EXPECT_EQ(skip("\"abc"), "EOF while parsing a string at line 1 column 4");
    EXPECT_EQ(skip("nul"), "EOF while parsing a value at line 1 column 3");
    // A lone half of a surrogate pair passes as well, although the same escape fails when the
    // string is read as a value.
    EXPECT_EQ(skip("\"\\ud800\""), "OK");
    EXPECT_EQ(skip("1e400"), "OK");
}

TEST(TextReader, StringsAndLiterals) {
    TextReader r(" \"a\\u00e9\\ud83d\\ude00\" ");
    auto s = r.read_string();
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, "a\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_TRUE(r.finish());

    TextReader plain("\"plain\"");
    EXPECT_EQ(*plain.read_string(), "plain");

    TextReader lit("false");
    ASSERT_TRUE(lit.read_literal("false"));
    ASSERT_TRUE(lit.finish());

    // The text ends while still matching, so this counts as the end of input, reported at the last
    // letter, and not as a wrong word.
    TextReader bad("fals");
    auto e = bad.read_literal("false");
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), "EOF while parsing a value at line 1 column 4");

    TextReader trailing("1 x");
    ASSERT_TRUE(trailing.read_number());
    auto t = trailing.finish();
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().text(), "trailing characters at line 1 column 3");
}

}  // namespace
}  // namespace vantarel::json
