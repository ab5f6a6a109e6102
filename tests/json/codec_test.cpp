/*
 * Checks how described records, enumerations, scalars, lists, maps and free trees are read from a
 * parsed value tree, read directly from text, and written in compact, indented and canonical form.
 * The helpers reduce a read to either its value or its error text, so most tests are tables of
 * input and exact message. The two read paths share their wording but differ in two ways: the tree
 * is visited in sorted member order and gives no position, while text is read in its own order and
 * the message ends with line and column. The last part plugs a hand-written codec into the same
 * generic code.
 */
#include "json/codec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "codec_fixtures.hpp"
#include "json/parse.hpp"

using namespace fixtures;
namespace json = vantarel::json;
using json::ReadMode;

namespace {

// Failure is recorded but not fatal, since a function that returns a value cannot use ASSERT; the
// caller then goes on with an empty document.
json::Document parsed(std::string_view text) {
    auto doc = json::parse(text);
    EXPECT_TRUE(doc.has_value()) << text << ": " << (doc ? "" : doc.error().text());
    return doc ? std::move(doc).value() : json::Document{};
}

// The text goes through json::parse first, so syntax errors and repeated names are caught there
// and only reader errors come back from here. The document is a local that outlives the read,
// because the reader works on its root.
template <class T>
std::string value_error(std::string_view text, ReadMode mode = ReadMode::Strict) {
    const auto doc = parsed(text);
    auto read = json::read_value<T>(doc.root(), mode);
    return read ? std::string("<read>") : read.error();
}

// Returns T{} after recording a failure, so T must be default-constructible; the extra failure of
// the caller's comparison is then only a consequence.
template <class T>
T value_read(std::string_view text, ReadMode mode = ReadMode::Strict) {
    const auto doc = parsed(text);
    auto read = json::read_value<T>(doc.root(), mode);
    EXPECT_TRUE(read.has_value()) << text << ": " << (read ? "" : read.error());
    return read ? std::move(read).value() : T{};
}

// Uses the direct text reader, with no value tree in between for generated codecs. The returned
// text includes " at line L column C", which value_error never has.
template <class T>
std::string text_error(std::string_view text) {
    auto read = json::read_text<T>(text);
    return read ? std::string("<read>") : read.error().text();
}

template <class T>
T text_read(std::string_view text) {
    auto read = json::read_text<T>(text);
    EXPECT_TRUE(read.has_value()) << text << ": " << (read ? "" : read.error().text());
    return read ? std::move(read).value() : T{};
}

// Holds views, not strings, so both sides must outlive the table. String literals do; a text put
// together with + would be a temporary and leave the view dangling.
struct Case {
    std::string_view input;
    std::string_view expected;
};

// The record and the compact text below describe the same values, with the text in declaration
// order. Reading and writing tests both lean on this pair, so change them together.
const WorkspaceManifest manifest{"vantarel-workspace", 1, "w1", "2024-05-01T10:00:00Z", 1};
constexpr std::string_view manifest_compact =
    R"({"format":"vantarel-workspace","formatVersion":1,"workspaceId":"w1","createdAt":"2024-05-01T10:00:00Z","minimumReaderVersion":1})";

}  // namespace

// ---- Reading from a value tree ---------------------------------------------------------------------

TEST(CodecValue, ReadsObjectAndPositionalForms) {
    EXPECT_EQ(value_read<WorkspaceManifest>(manifest_compact), manifest);
    // The positional form carries no names, so its elements are matched to the members purely by
    // declaration order. Reordering the described fields would change what such an array means.
    EXPECT_EQ(value_read<WorkspaceManifest>(R"(["vantarel-workspace",1,"w1","2024-05-01T10:00:00Z",1])"), manifest);
}

TEST(CodecValue, ManifestFailures) {
    // Wrong kind and wrong range have different wordings: 1.0 is an "invalid type" for u32
    // although it is whole, while 4294967296, one above the largest u32, is an "invalid value". -0
    // is kept as the floating point -0.0, so it counts as a wrong kind too. A member is read when
    // it is met, so a null format is reported before the missing members are.
    const Case cases[] = {
        {R"({"format":"f","formatVersion":1,"workspaceId":"w","createdAt":"c"})",
         "missing field `minimumReaderVersion`"},
        {"{}", "missing field `format`"},  // the first required member in declaration order
        {R"({"format":"f","formatVersion":1,"workspaceId":"w","createdAt":"c","minimumReaderVersion":1,"zzz":1})",
         "unknown field `zzz`, expected one of `format`, `formatVersion`, `workspaceId`, `createdAt`, "
         "`minimumReaderVersion`"},
        // Letter case counts; "F" sorts first, so the unknown member is met before anything is missing.
        {R"({"FormatVersion":1})",
         "unknown field `FormatVersion`, expected one of `format`, `formatVersion`, `workspaceId`, `createdAt`, "
         "`minimumReaderVersion`"},
        // Members are visited in the tree's order: `createdAt` before `formatVersion`, whatever the text says.
        {R"({"formatVersion":"1","createdAt":5})", "invalid type: integer `5`, expected a string"},
        {R"({"format":"f","formatVersion":1.0})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"format":"f","formatVersion":1e0})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"format":"f","formatVersion":-0})", "invalid type: floating point `-0.0`, expected u32"},
        {R"({"format":"f","formatVersion":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"format":"f","formatVersion":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"format":"f","formatVersion":"1"})", R"(invalid type: string "1", expected u32)"},
        {R"({"format":null})", "invalid type: null, expected a string"},
        {"5", "invalid type: integer `5`, expected struct WorkspaceManifest"},
        {"null", "invalid type: null, expected struct WorkspaceManifest"},
        {"true", "invalid type: boolean `true`, expected struct WorkspaceManifest"},
        {R"("x")", R"(invalid type: string "x", expected struct WorkspaceManifest)"},
        {R"(["f",1,"w","c"])", "invalid length 4, expected struct WorkspaceManifest with 5 elements"},
        {R"(["f",1,"w","c",1,2])", "invalid length 6, expected fewer elements in array"},
        {"[]", "invalid length 0, expected struct WorkspaceManifest with 5 elements"},
        {"[1]", "invalid type: integer `1`, expected a string"},  // elements are read before the length counts
    };
    for (const auto& c : cases) EXPECT_EQ(value_error<WorkspaceManifest>(c.input), c.expected) << c.input;
}

// The mode is handed down to nested records: "extra" inside pair and "zzz" beside it are both
// skipped. The strict read of the nested case below shows that the inner record is what refuses
// it.
TEST(CodecValue, LenientModeSkipsUndeclaredMembersAtEveryDepth) {
    const auto holder =
        value_read<Holder>(R"({"pair":{"a":1,"b":2,"extra":[1]},"zzz":{"deep":true}})", ReadMode::Lenient);
    EXPECT_EQ(holder.pair, (Pair{1, 2}));
    EXPECT_EQ(value_error<Holder>(R"({"pair":{"a":1,"b":2,"extra":[1]}})"),
              "unknown field `extra`, expected `a` or `b`");
    // A missing required member is still refused.
    EXPECT_EQ(value_error<Pair>(R"({"a":1,"c":3})", ReadMode::Lenient), "missing field `b`");
}

// The description's own lenient() wins over the Strict mode of the call. In the text form the
// skipped member must be consumed whole, nested array and object included, or the reader would not
// find y after it.
TEST(CodecValue, LenientRecordIgnoresUndeclaredMembersEvenInStrictReads) {
    EXPECT_EQ(value_read<Transform>(R"({"x":1,"y":2.5,"z":"ignored"})"), (Transform{1.0, 2.5}));
    EXPECT_EQ(text_read<Transform>(R"({"x":1,"z":{"deep":[1,{"w":2}]},"y":2.5})"), (Transform{1.0, 2.5}));
}

// The wording depends on how many names there are: none gives "there are no ...", one stands
// alone, two are joined with "or", and longer lists start with "one of". The element count
// likewise switches between "1 element" and "elements".
TEST(CodecValue, NameListsAndEmptyDescriptions) {
    EXPECT_EQ(value_error<Single>(R"({"x":1})"), "unknown field `x`, expected `only`");
    EXPECT_EQ(value_error<Pair>(R"({"x":1})"), "unknown field `x`, expected `a` or `b`");
    EXPECT_EQ(value_error<Empty>(R"({"x":1})"), "unknown field `x`, there are no fields");
    EXPECT_EQ(value_error<Lone>(R"("x")"), "unknown variant `x`, expected `only`");
    EXPECT_EQ(value_error<Toggle>(R"("x")"), "unknown variant `x`, expected `on` or `off`");
    EXPECT_EQ(value_error<Nothing>(R"("x")"), "unknown variant `x`, there are no variants");
    EXPECT_EQ(value_error<Single>("[]"), "invalid length 0, expected struct Single with 1 element");
    // A record without members accepts both of its empty forms, the object and the array.
    EXPECT_EQ(value_read<Empty>("{}"), Empty{});
    EXPECT_EQ(value_read<Empty>("[]"), Empty{});
}

TEST(CodecValue, PresenceRules) {
    // Four members are absent and each is filled by its own rule: note and hint become none, tags
    // becomes an empty list, and archivePath keeps the initializer of its struct.
    const auto bare = value_read<Sample>(R"({"name":"a","floor":"wood"})");
    EXPECT_EQ(bare, (Sample{"a", std::nullopt, std::nullopt, {}, "unpacked", FloorMaterial::Wood}));
    // null is none for optional members, and differs from an empty text.
    const auto nulls = value_read<Sample>(R"({"name":"a","note":null,"hint":null,"floor":"wood"})");
    EXPECT_EQ(nulls.note, std::nullopt);
    EXPECT_EQ(nulls.hint, std::nullopt);
    EXPECT_EQ(value_read<Sample>(R"({"name":"a","note":"","floor":"wood"})").note, std::string());
    // A defaulted member refuses null; so does a required one and an omit-when-empty list.
    EXPECT_EQ(value_error<Sample>(R"({"name":"a","archivePath":null,"floor":"wood"})"),
              "invalid type: null, expected a string");
    // Absence and null are separate questions. Only an optional member takes null; a default or an
    // omit-when-empty rule covers a member that is not there, not one that is there with the wrong
    // kind.
    EXPECT_EQ(value_error<Sample>(R"({"name":null,"floor":"wood"})"), "invalid type: null, expected a string");
    EXPECT_EQ(value_error<Sample>(R"({"name":"a","tags":null,"floor":"wood"})"),
              "invalid type: null, expected a sequence");
    EXPECT_EQ(value_error<Sample>(R"({"name":"a"})"), "missing field `floor`");
}

// Arrays of three, four or five elements are accepted, because min_elements(3) allows the last two
// to be missing. A null holds the place of installationId so that hostFingerprint can follow it.
// With two elements the message still names all five members, not the minimum of three.
TEST(CodecValue, PositionalFormWithTrailingOptionalMembers) {
    EXPECT_EQ(value_read<Device>(R"(["d","n",1])"), (Device{"d", "n", 1, std::nullopt, std::nullopt}));
    EXPECT_EQ(value_read<Device>(R"(["d","n",1,"i"])"), (Device{"d", "n", 1, "i", std::nullopt}));
    EXPECT_EQ(value_read<Device>(R"(["d","n",1,null,"h"])"), (Device{"d", "n", 1, std::nullopt, "h"}));
    EXPECT_EQ(value_error<Device>(R"(["d","n"])"), "invalid length 2, expected struct Device with 5 elements");
    EXPECT_EQ(value_error<Device>(R"(["d","n",1,"i","h","x"])"), "invalid length 6, expected fewer elements in array");
    EXPECT_EQ(value_error<Device>(R"(["d","n",null])"), "invalid type: null, expected u32");
}

// For "[1]" the reported length is 2, not the real 1: first takes the only element, note may be
// left out and is passed over, and last, at index 2, is the first member that cannot be filled.
// For "[]" that member is first, at index 0.
TEST(CodecValue, ShortPositionalFormNamesTheFirstMemberThatMayNotBeLeftOut) {
    EXPECT_EQ(value_error<Gapped>("[1]"), "invalid length 2, expected struct Gapped with 3 elements");
    EXPECT_EQ(value_error<Gapped>("[]"), "invalid length 0, expected struct Gapped with 3 elements");
    EXPECT_EQ(text_error<Gapped>("[1]"), "invalid length 2, expected struct Gapped with 3 elements at line 1 column 3");
    EXPECT_EQ(value_read<Gapped>(R"([1,null,2])"), (Gapped{1, std::nullopt, 2}));
}

// A variant may be written as its name or as an object with that name as sole key and null as
// value. The name is judged before the value, so {"marble":1} is an unknown variant and not a
// wrong unit.
TEST(CodecValue, Enumerations) {
    EXPECT_EQ(value_read<FloorMaterial>(R"("wood")"), FloorMaterial::Wood);
    EXPECT_EQ(value_read<FloorMaterial>(R"({"wood":null})"), FloorMaterial::Wood);
    const std::string all = "one of `solid`, `concrete`, `wood`, `tiles`, `carpet`, `rubber`, `grass`";
    const Case cases[] = {
        {R"({"wood":1})", "invalid type: integer `1`, expected unit"},
        {R"({"wood":{}})", "invalid type: map, expected unit"},
        {"{}", "invalid value: map, expected map with a single key"},
        {R"({"tiles":null,"wood":null})", "invalid value: map, expected map with a single key"},
        {"null", "invalid type: null, expected string or map"},
        {R"(["wood"])", "invalid type: sequence, expected string or map"},
        {"2", "invalid type: integer `2`, expected string or map"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_error<FloorMaterial>(c.input), c.expected) << c.input;
    // These two stand outside the table because their expected texts are built at run time, and
    // the table holds only views.
    EXPECT_EQ(value_error<FloorMaterial>(R"("Wood")"), "unknown variant `Wood`, expected " + all);
    EXPECT_EQ(value_error<FloorMaterial>(R"({"marble":1})"), "unknown variant `marble`, expected " + all);
}

TEST(CodecValue, Scalars) {
    EXPECT_EQ(value_read<std::int8_t>("-128"), -128);
    EXPECT_EQ(value_read<std::int32_t>("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(value_read<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // The largest u64 must come through exactly. A detour through double would round it, since a
    // double holds 53 significant bits.
    EXPECT_EQ(value_read<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(value_read<double>("2"), 2.0);
    EXPECT_EQ(value_read<double>("-3"), -3.0);
    EXPECT_EQ(value_read<std::string>(R"("")"), "");

    EXPECT_EQ(value_error<std::int8_t>("128"), "invalid value: integer `128`, expected i8");
    EXPECT_EQ(value_error<std::int8_t>("-129"), "invalid value: integer `-129`, expected i8");
    EXPECT_EQ(value_error<std::uint8_t>("256"), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(value_error<std::int32_t>("2.5"), "invalid type: floating point `2.5`, expected i32");
    EXPECT_EQ(value_error<std::int32_t>("3000000000"), "invalid value: integer `3000000000`, expected i32");
    // 2^63 still fits an unsigned 64-bit integer, so it is known as an integer and fails i64 by
    // range. 2^64, tested two checks below, fits no integer type; it is held as a double and
    // therefore fails by kind, printed in its rounded form.
    EXPECT_EQ(value_error<std::int64_t>("9223372036854775808"),
              "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(value_error<std::uint64_t>("-1"), "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(value_error<std::uint64_t>("18446744073709551616"),
              "invalid type: floating point `18446744073709552000.0`, expected u64");
    EXPECT_EQ(value_error<double>(R"("2")"), R"(invalid type: string "2", expected f64)");
    EXPECT_EQ(value_error<bool>("1"), "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(value_error<std::string>("false"), "invalid type: boolean `false`, expected a string");
    EXPECT_EQ(value_error<std::string>("[]"), "invalid type: sequence, expected a string");
    EXPECT_EQ(value_error<std::string>("{}"), "invalid type: map, expected a string");
    // A found string is quoted with its special characters escaped.
    EXPECT_EQ(value_error<std::int32_t>(R"("q\"b\\s\n\r\t\u0001\u0000é")"),
              R"(invalid type: string "q\"b\\s\n\r\t\u{1}\0é", expected i32)");
}

TEST(CodecValue, ListsAndMaps) {
    EXPECT_EQ(value_read<std::vector<std::int32_t>>("[3,1,2]"), (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_EQ(value_error<std::vector<std::int32_t>>("{}"), "invalid type: map, expected a sequence");
    // Reading stops at the first bad element: "x" is reported and the 2.5 after it, which is no
    // i32 either, is never reached.
    EXPECT_EQ(value_error<std::vector<std::int32_t>>(R"([1,"x",2.5])"), R"(invalid type: string "x", expected i32)");
    using Counts = std::map<std::string, std::int32_t>;
    EXPECT_EQ(value_read<Counts>(R"({"b":2,"a":1})"), (Counts{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(value_error<Counts>("[]"), "invalid type: sequence, expected a map");
    EXPECT_EQ(value_error<Counts>(R"({"a":true})"), "invalid type: boolean `true`, expected i32");
}

TEST(CodecValue, TreeMemberKeepsAnyValue) {
    // Records and enumerations inside the lists and maps take either of their forms: one pair is
    // positional and the other an object, one toggle is a name and the other a single-key map.
    const auto doc = parsed(R"({"i8":1,"i32":2,"i64":3,"u8":4,"u32":5,"u64":6,"f64":7,"flag":true,
        "pairs":[[1,2],{"a":3,"b":4}],"toggles":{"x":"on","y":{"off":null}},"transform":{"x":1,"y":2},
        "extra":{"z":[1,-2,3.5,"s",null,false,{}]},"sample":null})");
    const auto read = json::read_value<Everything>(doc.root(), ReadMode::Strict);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->pairs, (std::vector<Pair>{{1, 2}, {3, 4}}));
    EXPECT_EQ(read->toggles.at("y"), Toggle::Off);
    // The member must equal the source subtree, whatever kinds of value it holds. The lookup
    // refers into doc, which has to stay alive for the comparison.
    EXPECT_TRUE(json::equal(read->extra.value(), *doc.root().find("extra")));
    EXPECT_EQ(read->sample, std::nullopt);
}

// The cap is counted in bytes, so the number of elements depends on their size: for 8-byte
// integers a request for 2^40 shrinks to 1048576 / 8 = 131072. An element larger than the whole
// cap still gives 1 and not the 0 that plain division would.
TEST(CodecValue, ListReservationIsCappedAtOneMebibyte) {
    EXPECT_EQ(json::codec_detail::reservation<std::uint64_t>(10), 10u);
    EXPECT_EQ(json::codec_detail::reservation<std::uint64_t>(std::size_t{1} << 40), (std::size_t{1} << 20) / 8);
    struct Huge {
        char bytes[(1 << 20) + 1];
    };
    EXPECT_EQ(json::codec_detail::reservation<Huge>(1000), 1u);
}

// ---- Reading from text -----------------------------------------------------------------------------

TEST(CodecText, ReadsInAnyMemberOrder) {
    // The next read gives the members in a different order with tabs and line breaks between them,
    // and the result must be the same record. The positional form tolerates surrounding blanks
    // too.
    EXPECT_EQ(text_read<WorkspaceManifest>(manifest_compact), manifest);
    EXPECT_EQ(text_read<WorkspaceManifest>(
                  "{\"minimumReaderVersion\":1, \"createdAt\":\"2024-05-01T10:00:00Z\",\n\t\"workspaceId\":\"w1\", "
                  "\"formatVersion\":1,\"format\":\"vantarel-workspace\"}\n"),
              manifest);
    EXPECT_EQ(text_read<WorkspaceManifest>(R"( ["vantarel-workspace",1,"w1","2024-05-01T10:00:00Z",1] )"), manifest);
}

TEST(CodecText, RecordFailuresCarryWhereReadingStopped) {
    // Columns count from 1 and name the last character consumed. In {"a":3000000000,"b":1} the
    // number starts at column 6 and has ten digits, so the failure stands at 15. For
    // {"a":[1],"b":1} the array is not entered, which leaves the place at the colon, column 5.
    const Case cases[] = {
        // Record failures take the place after the record has tried to close its braces.
        {R"({"a":1})", "missing field `b` at line 1 column 7"},
        {R"({"x":1})", "unknown field `x`, expected `a` or `b` at line 1 column 4"},
        {"{\n  \"x\": 1\n}", "unknown field `x`, expected `a` or `b` at line 2 column 5"},
        {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 10"},
        // The text's order, not the sorted order: `b` is met first.
        {R"({"b":"x","a":"y"})", R"(invalid type: string "x", expected i32 at line 1 column 8)"},
        // A scalar of the wrong kind is consumed; an array or object only looked at.
        {R"({"a":2.5,"b":1})", "invalid type: floating point `2.5`, expected i32 at line 1 column 8"},
        {R"({"a":3000000000,"b":1})", "invalid value: integer `3000000000`, expected i32 at line 1 column 15"},
        {R"({"a":[1],"b":1})", "invalid type: sequence, expected i32 at line 1 column 5"},
        {R"({"a":{},"b":1})", "invalid type: map, expected i32 at line 1 column 5"},
        {R"({"a":null,"b":1})", "invalid type: null, expected i32 at line 1 column 9"},
        // Nothing after the failure is looked at: the broken rest of the text does not matter.
        {R"({"x":1, !!!)", "unknown field `x`, expected `a` or `b` at line 1 column 4"},
        {R"({"a":true, !!!)", "invalid type: boolean `true`, expected i32 at line 1 column 9"},
        {"5", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
        {R"("ab")", R"(invalid type: string "ab", expected struct Pair at line 1 column 4)"},
        {"[1]", "invalid length 1, expected struct Pair with 2 elements at line 1 column 3"},
        {"[1,2,3]", "invalid length 3, expected fewer elements in array at line 1 column 7"},
        {R"([1,"x"])", R"(invalid type: string "x", expected i32 at line 1 column 6)"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_error<Pair>(c.input), c.expected) << c.input;
}

TEST(CodecText, SyntaxFailures) {
    // An input that ends too early is placed at its last character, which is column 0 for an empty
    // text; a wrong character is placed at itself. Text after a complete record is an error as
    // well: the x in the eighth row is at column 15, after 13 characters of record and a blank.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"a":1,"b":2} x)", "trailing characters at line 1 column 15"},
        {R"([1,2)", "EOF while parsing a list at line 1 column 4"},
        {R"([1,2,])", "trailing comma at line 1 column 6"},
        {R"({"a":x})", "expected value at line 1 column 6"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_error<Pair>(c.input), c.expected) << c.input;
}

// An outer record passes an inner failure on without moving its place. In {"pair":{"a":1}} the
// inner record closes at column 15 and the outer one at 16, and 15 is what must be reported.
TEST(CodecText, NestedFailuresKeepTheInnermostPlace) {
    EXPECT_EQ(text_error<Holder>(R"({"pair":{"a":1}})"), "missing field `b` at line 1 column 15");
    EXPECT_EQ(text_error<Holder>(R"({"pair":{"a":1,"b":2},"list":[1,2,"x"]})"),
              R"(invalid type: string "x", expected i32 at line 1 column 37)");
    EXPECT_EQ(text_error<Holder>(R"({"pair":{"a":1,"b":2},"list":{}})"),
              "invalid type: map, expected a sequence at line 1 column 29");
    // A repeated key in a map has another wording than a repeated field of a record, and another
    // place: column 43 is the second value, whereas a record already stops at the repeated name.
    EXPECT_EQ(text_error<Holder>(R"({"pair":{"a":1,"b":2},"counts":{"k":1,"k":2}})"),
              R"(duplicate JSON object member "k" at line 1 column 43)");
    // The list is accepted first, since members may come in any order; pair is found missing only
    // once the outer brace closes at column 11.
    EXPECT_EQ(text_error<Holder>(R"({"list":[]})"), "missing field `pair` at line 1 column 11");
}

TEST(CodecText, PresenceRules) {
    EXPECT_EQ(text_read<Sample>(R"({"floor":{"wood":null},"name":"a"})"),
              (Sample{"a", std::nullopt, std::nullopt, {}, "unpacked", FloorMaterial::Wood}));
    // An empty archivePath that is present must replace the default "unpacked"; only an absent
    // member keeps it.
    EXPECT_EQ(text_read<Sample>(R"({"name":"a","note":null,"hint":7,"tags":["t"],"archivePath":"","floor":"tiles"})"),
              (Sample{"a", std::nullopt, 7, {"t"}, "", FloorMaterial::Tiles}));
    EXPECT_EQ(text_error<Sample>(R"({"name":"a","archivePath":null,"floor":"wood"})"),
              "invalid type: null, expected a string at line 1 column 30");
    EXPECT_EQ(text_read<Device>(R"(["d","n",1])"), (Device{"d", "n", 1, std::nullopt, std::nullopt}));
    EXPECT_EQ(text_read<Device>(R"(["d","n",1,"i","h"])"), (Device{"d", "n", 1, "i", "h"}));
    // The place is the closing bracket, column 9, because only there is it known that no third
    // element follows.
    EXPECT_EQ(text_error<Device>(R"(["d","n"])"),
              "invalid length 2, expected struct Device with 5 elements at line 1 column 9");
    EXPECT_EQ(text_read<Empty>(" {} "), Empty{});
    EXPECT_EQ(text_error<Empty>(R"({"x":1})"), "unknown field `x`, there are no fields at line 1 column 4");
}

TEST(CodecText, Enumerations) {
    EXPECT_EQ(text_read<FloorMaterial>(R"("wood")"), FloorMaterial::Wood);
    EXPECT_EQ(text_read<FloorMaterial>(R"( { "wood" : null } )"), FloorMaterial::Wood);
    const std::string all = "one of `solid`, `concrete`, `wood`, `tiles`, `carpet`, `rubber`, `grass`";
    EXPECT_EQ(text_error<FloorMaterial>(R"("marble")"),
              "unknown variant `marble`, expected " + all + " at line 1 column 8");
    // The name alone settles this, so the failure stands at column 9, the end of the key, and the
    // null behind it is not read.
    EXPECT_EQ(text_error<FloorMaterial>(R"({"marble":null})"),
              "unknown variant `marble`, expected " + all + " at line 1 column 9");
    // The second entry of the two-key map is never read: the reader finds a comma where the
    // closing brace should be and reports column 12, the end of the first null. An array is only
    // looked at, so nothing is consumed and its column is 0.
    const Case cases[] = {
        {R"({"wood":1})", "invalid type: integer `1`, expected unit at line 1 column 9"},
        {"{}", "invalid value: map, expected map with a single key at line 1 column 2"},
        {R"({"wood":null,"tiles":null})", "invalid value: map, expected map with a single key at line 1 column 12"},
        {R"({"wood":null)", "EOF while parsing an object at line 1 column 12"},
        {"null", "invalid type: null, expected string or map at line 1 column 4"},
        {"[]", "invalid type: sequence, expected string or map at line 1 column 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_error<FloorMaterial>(c.input), c.expected) << c.input;
}

// Covers what the tree path covers above, now from text: "rotation" is skipped because Transform
// is lenient, while the unknown names inside extra are content and must be kept.
TEST(CodecText, TreeMembersAndNesting) {
    const auto read = text_read<Everything>(R"({"i8":-1,"i32":2,"i64":-3,"u8":255,"u32":5,"u64":6,"f64":7,"flag":false,
        "pairs":[],"toggles":{},"transform":{"x":1,"y":2,"rotation":9},
        "extra":{"z":[1,-2,3.5,"s",null,true,{"b":1,"a":2}]},"sample":{"name":"n","floor":"grass"}})");
    EXPECT_EQ(read.f64, 7.0);
    EXPECT_EQ(read.u8, 255);
    // The expected text gives a and b the other way round from the input, so the comparison shows
    // that member order in the source does not matter for equality.
    const auto expected_extra = parsed(R"({"z":[1,-2,3.5,"s",null,true,{"a":2,"b":1}]})");
    EXPECT_TRUE(json::equal(read.extra.value(), expected_extra.root()));
    ASSERT_TRUE(read.sample.has_value());
    EXPECT_EQ(read.sample->floor, FloorMaterial::Grass);
    // A repeated name inside a free value is refused as the strict parser refuses it.
    for (const std::string_view text : {R"({"a":1,"a":2})", R"([{"x":{"y":1,"y":[2]}}])", R"({"a":1,"a":2})"}) {
        // The strict parser serves as the reference, so the exact message and position need not be
        // repeated here, and both ways of building a tree must stay in step.
        const auto parsed_failure = json::parse(text);
        ASSERT_FALSE(parsed_failure.has_value()) << text;
        EXPECT_EQ(text_error<json::Tree>(text), parsed_failure.error().text()) << text;
    }
}

TEST(CodecText, FreeValuesFailAsTheParserFails) {
    // The list touches each layer that can refuse a value: structure, literals, numbers (a leading
    // zero, an exponent beyond double), string escapes, a lone surrogate and a leading byte order
    // mark. The reader must agree with the parser to the character, since the position is part of
    // the compared text.
    for (const std::string_view text :
         {"", " ", "[1,]", R"({"a" 1})", "[1 2]", "tru", R"("abc)", "01", "1e400", "[", R"({"a":1,})", "{,}", "[1]x",
          R"("\x")", "\xef\xbb\xbf{}", R"({"a":[1,{"b":}]})", "-", R"(["\ud800"])"}) {
        const auto parsed_failure = json::parse(text);
        ASSERT_FALSE(parsed_failure.has_value()) << text;
        EXPECT_EQ(text_error<json::Tree>(text), parsed_failure.error().text()) << text;
    }
}

// 200 nested arrays must be refused and 100 accepted, so the limit itself is left open between the
// two. Only the start of the message is compared, which leaves the column open as well.
TEST(CodecText, NestingBudgetApplies) {
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const auto failure = text_error<json::Tree>(deep);
    EXPECT_EQ(failure.rfind("recursion limit exceeded at line 1 column ", 0), 0u) << failure;
    const std::string ok = std::string(100, '[') + std::string(100, ']');
    EXPECT_EQ(text_error<json::Tree>(ok), "<read>");
}

// ---- Writing ---------------------------------------------------------------------------------------

TEST(CodecWrite, CompactIndentedAndCanonicalForms) {
    // Compact and indented output follow declaration order, while the canonical form sorts by
    // name, so createdAt comes first there although it is declared fourth. The indented text ends
    // at the brace with no line break after it.
    EXPECT_EQ(json::to_compact(manifest), manifest_compact);
    EXPECT_EQ(json::to_indented(manifest, json::ExponentForm::Plain),
              "{\n"
              "  \"format\": \"vantarel-workspace\",\n"
              "  \"formatVersion\": 1,\n"
              "  \"workspaceId\": \"w1\",\n"
              "  \"createdAt\": \"2024-05-01T10:00:00Z\",\n"
              "  \"minimumReaderVersion\": 1\n"
              "}");
    const auto canonical = json::to_canonical(manifest, json::NonFinite::Fail);
    ASSERT_TRUE(canonical.has_value()) << canonical.error();
    EXPECT_EQ(*canonical, R"({"createdAt":"2024-05-01T10:00:00Z","format":"vantarel-workspace","formatVersion":1,)"
                          R"("minimumReaderVersion":1,"workspaceId":"w1"})");
}

TEST(CodecWrite, PresenceRules) {
    // Of the three members without content only note is written, as null; hint and tags disappear.
    // archivePath is written although it holds its default, since with_default() affects reading
    // only.
    const Sample bare{"a", std::nullopt, std::nullopt, {}, "unpacked", FloorMaterial::Wood};
    EXPECT_EQ(json::to_compact(bare), R"({"name":"a","note":null,"archivePath":"unpacked","floor":"wood"})");
    // Omission looks at presence, not at the value: a hint of 0 is written, and so is a list whose
    // second text is empty.
    const Sample full{"a", "n", 0, {"x", ""}, "", FloorMaterial::Rubber};
    EXPECT_EQ(json::to_compact(full),
              R"({"name":"a","note":"n","hint":0,"tags":["x",""],"archivePath":"","floor":"rubber"})");
}

TEST(CodecWrite, ErrorRecordKeysInOrder) {
    EXPECT_EQ(json::to_compact(CommandError{ErrorCode::PermissionDenied, "Not allowed.", false}),
              R"({"code":"permission_denied","message":"Not allowed.","retryable":false})");
    EXPECT_EQ(json::to_compact(ErrorCode::TextDocumentTooLarge), R"("text_document_too_large")");
}

TEST(CodecWrite, FloatsAndTexts) {
    // A whole double keeps its ".0" in compact form, so it still reads as floating point, but
    // loses it in canonical form.
    const Transform one{1.0, -0.5};
    EXPECT_EQ(json::to_compact(one), R"({"x":1.0,"y":-0.5})");
    EXPECT_EQ(*json::to_canonical(one, json::NonFinite::Fail), R"({"x":1,"y":-0.5})");
    // JSON has no spelling for NaN or infinity. The compact and indented writers put null in their
    // place without an error, whereas the canonical writer leaves the choice to the caller: null,
    // or a refusal of the whole text.
    const Transform odd{std::nan(""), std::numeric_limits<double>::infinity()};
    EXPECT_EQ(json::to_compact(odd), R"({"x":null,"y":null})");
    EXPECT_EQ(json::to_indented(odd, json::ExponentForm::Plain), "{\n  \"x\": null,\n  \"y\": null\n}");
    EXPECT_EQ(*json::to_canonical(odd, json::NonFinite::WriteNull), R"({"x":null,"y":null})");
    const auto refused = json::to_canonical(odd, json::NonFinite::Fail);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "invalid float value");
    // The control character and the quoting characters are escaped, while é is written as its own
    // UTF-8 bytes and the slash is left as it is.
    EXPECT_EQ(json::to_compact(Single{"\x01\xc3\xa9/\"\\"}), R"({"only":"\u0001é/\"\\"})");
}

// A record's canonical text is the canonical writer's whether or not the compact writer could give it:
// each case against the canonical writer's own, and the plain one against its bytes.
TEST(CodecWrite, CanonicalFormOfRecordsIsTheCanonicalWritersAlways) {
    const auto tree = [](std::string_view text) { return json::Tree(parsed(text)); };
    // The starting point stays inside what a double holds exactly: 9007199254740991 is 2^53 - 1.
    // Its members are declared out of name order, so the canonical text has to reorder them even
    // in this plain case.
    const Tally plain{"a \"quoted\"\n\x01 name",
                      -7,
                      9007199254740991u,
                      {{"b", 2}, {"a", 1}},
                      tree(R"({"a":[1,{"b":"c"}],"z":null})"),
                      {{1, -2}}};
    struct Named {
        std::string_view what;
        Tally tally;
    };
    // Names beyond ASCII need their own case because canonical order compares UTF-16 units. U+E000
    // is one unit, E000, and U+1F600 starts with D83D, so the emoji comes first; by bytes, EE
    // before F0, it would come second.
    std::vector<Named> cases{{"plain", plain}};
    // Copies the plain tally and lets the callback alter one member, so a failing case points to
    // that member alone. The name is stored as a view and must therefore be a literal.
    const auto with = [&](std::string_view what, auto change) {
        Tally t = plain;
        change(t);
        cases.push_back({what, std::move(t)});
    };
    // One more than the value in the plain tally, and the first integer whose successor a double
    // cannot represent; the next case is its negative mirror.
    with("2^53", [](Tally& t) { t.count = 9007199254740992; });
    with("-2^53", [](Tally& t) { t.count = -9007199254740992; });
    with("largest", [](Tally& t) { t.total = std::numeric_limits<std::uint64_t>::max(); });
    with("smallest", [](Tally& t) { t.count = std::numeric_limits<std::int64_t>::min(); });
    // Names ordered differently by UTF-16 code units than by bytes.
    with("names above U+E000", [](Tally& t) { t.clock = {{"\xee\x80\x80", 1}, {"\xf0\x9f\x98\x80", 2}}; });
    with("non-ASCII name", [](Tally& t) { t.clock = {{"\xc3\xa9", 1}, {"e", 2}}; });
    with("tree out of order", [&](Tally& t) { t.extra = tree(R"({"b":1,"a":{"d":2,"c":3}})"); });
    with("tree floats", [&](Tally& t) { t.extra = tree(R"([1.0,-0.0,1e21,0.1])"); });
    with("empty name", [](Tally& t) { t.clock = {{"", 1}, {"a", 2}}; });
    for (const Named& c : cases) {
        // The writer is driven directly to get the reference text, and to_canonical must then
        // produce the same bytes for every case, whatever path it takes inside.
        json::CanonicalWriter w(json::NonFinite::Fail);
        json::write(w, c.tally);
        const auto expected = w.finish();
        ASSERT_TRUE(expected) << c.what;
        const auto written = json::to_canonical(c.tally, json::NonFinite::Fail);
        ASSERT_TRUE(written) << c.what;
        EXPECT_EQ(*written, *expected) << c.what;
    }
    // The loop only shows that both routes agree; this fixed text shows that what they agree on is
    // right, at least for the plain tally.
    EXPECT_EQ(*json::to_canonical(plain, json::NonFinite::Fail),
              R"({"clock":{"a":1,"b":2},"count":-7,"extra":{"a":[1,{"b":"c"}],"z":null},)"
              R"("name":"a \"quoted\"\n\u0001 name","pairs":[{"a":1,"b":-2}],"total":9007199254740991})");
}

TEST(CodecWrite, NestedMembersAndRoundTrip) {
    Everything e;
    e.i8 = -8;
    // The smallest i64 and the largest u64 lose digits if any step passes through a double, so the
    // round trips below would notice it.
    e.i64 = std::numeric_limits<std::int64_t>::min();
    e.u64 = std::numeric_limits<std::uint64_t>::max();
    e.f64 = 1e30;
    e.pairs = {{1, 2}};
    e.toggles = {{"b", Toggle::Off}, {"a", Toggle::On}};
    e.extra = json::Tree(parsed(R"({"k":[true,null]})"));
    e.sample = Sample{"s", "n", 3, {"t"}, "p", FloorMaterial::Carpet};
    const std::string compact = json::to_compact(e);
    EXPECT_EQ(compact,
              R"({"i8":-8,"i32":0,"i64":-9223372036854775808,"u8":0,"u32":0,"u64":18446744073709551615,"f64":1e30,)"
              R"("flag":false,"pairs":[{"a":1,"b":2}],"toggles":{"a":"on","b":"off"},"transform":{"x":0.0,"y":0.0},)"
              R"("extra":{"k":[true,null]},"sample":{"name":"s","note":"n","hint":3,"tags":["t"],"archivePath":"p",)"
              R"("floor":"carpet"}})");
    // The same record has to come back from compact text, from indented text with the other
    // exponent form, and by way of a value tree. Equality covers all members because operator== is
    // defaulted.
    EXPECT_EQ(text_read<Everything>(compact), e);
    EXPECT_EQ(text_read<Everything>(json::to_indented(e, json::ExponentForm::Signed)), e);
    EXPECT_EQ(value_read<Everything>(compact), e);

    Holder empty_lists;
    // An empty list and an empty map stay on one line as [] and {} even in indented output, and
    // they are written at all because with_default() leaves nothing out.
    EXPECT_EQ(json::to_indented(empty_lists, json::ExponentForm::Plain),
              "{\n  \"pair\": {\n    \"a\": 0,\n    \"b\": 0\n  },\n  \"list\": [],\n  \"counts\": {},\n"
              "  \"toggle\": null\n}");
}

// ---- A hand-written codec: a record tagged by its "kind" member ------------------------------------

namespace fixtures {

enum class ShapeKind { Circle, Square };
// The names are matched to the enumerators by position, so "circle" must stay first as long as
// Circle is.
VANTAREL_JSON_ENUM(ShapeKind, "circle", "square");

// Describes only its own member. The "kind" tag belongs to the surrounding Shape, whose codec
// reads and writes it, so the record stays usable without a tag.
struct Circle {
    double radius = 0;
    bool operator==(const Circle&) const = default;
};
VANTAREL_JSON_RECORD(Circle, field("radius", &Self::radius));
VANTAREL_JSON_CODEC(Circle);

struct Square {
    double side = 0;
    bool operator==(const Square&) const = default;
};
VANTAREL_JSON_RECORD(Square, field("side", &Self::side));
VANTAREL_JSON_CODEC(Square);

// Has no generated description; the Codec specialization below takes that place. A
// default-constructed Shape holds a Circle, the variant's first alternative, which gives the read
// helpers a T{} to return.
struct Shape {
    std::variant<Circle, Square> body;
    bool operator==(const Shape&) const = default;
};

// Described in the ordinary way, so reading or writing its list shows that generic code finds the
// hand-written codec for the elements.
struct Drawing {
    std::vector<Shape> shapes;
    bool operator==(const Drawing&) const = default;
};
VANTAREL_JSON_RECORD(Drawing, field("shapes", &Self::shapes));
VANTAREL_JSON_CODEC(Drawing);

}  // namespace fixtures

template <>
struct vantarel::json::Codec<fixtures::Shape> {
    // Works in two passes over the same object: first the tag alone, then the members of the
    // record it selects. Unlike generated records it takes no positional form, since an array
    // would have no named tag to look up.
    static Expected<fixtures::Shape, std::string> from_value(const Value& v, ReadMode mode) {
        if (!v.is_object()) return Unexpected(invalid_type_text(v, "struct Shape"));
        const Value* kind = v.find("kind");
        if (kind == nullptr) return Unexpected(missing_field_text("kind"));
        switch (VANTAREL_TRY(read_value<fixtures::ShapeKind>(*kind, mode))) {
        case fixtures::ShapeKind::Circle:
            // The tag's name is passed along so that the strict read does not refuse "kind" as an
            // unknown field of Circle. The mode goes along too, which keeps a lenient read lenient
            // inside the shape.
            return fixtures::Shape{VANTAREL_TRY(read_record_members<fixtures::Circle>(v, mode, "kind"))};
        case fixtures::ShapeKind::Square:
            return fixtures::Shape{VANTAREL_TRY(read_record_members<fixtures::Square>(v, mode, "kind"))};
        }
        // Both enumerators return above; this line gives the function a result on the remaining
        // path.
        return Unexpected(std::string("unreachable"));
    }
    // Templated on the writer, so one body serves the compact, indented and canonical forms. The
    // object is opened and closed here because the tag and the body's members must share one pair
    // of braces.
    template <class W>
    static void write(W& w, const fixtures::Shape& shape) {
        w.begin_object();
        w.key("kind");
        std::visit(
            [&](const auto& body) {
                using Body = std::remove_cvref_t<decltype(body)>;
                // The tag is derived from the alternative held, not stored beside it, so the two
                // cannot disagree. A third shape would be written as a square unless this choice
                // is extended along with the switch above.
                json::write(w, std::is_same_v<Body, fixtures::Circle> ? fixtures::ShapeKind::Circle
                                                                      : fixtures::ShapeKind::Square);
                write_record_members(w, body);
            },
            shape.body);
        w.end_object();
    }
};

TEST(CodecCustom, TaggedRecordReadsAndWritesThroughTheGenericCode) {
    const fixtures::Drawing drawing{{{fixtures::Circle{1.5}}, {fixtures::Square{2}}}};
    const std::string compact = json::to_compact(drawing);
    EXPECT_EQ(compact, R"({"shapes":[{"kind":"circle","radius":1.5},{"kind":"square","side":2.0}]})");
    EXPECT_EQ(value_read<fixtures::Drawing>(compact), drawing);
    EXPECT_EQ(text_read<fixtures::Drawing>(compact), drawing);

    EXPECT_EQ(value_error<fixtures::Shape>(R"({"radius":1})"), "missing field `kind`");
    EXPECT_EQ(value_error<fixtures::Shape>(R"({"kind":"hexagon"})"),
              "unknown variant `hexagon`, expected `circle` or `square`");
    // The list of expected names holds only radius: the tag is tolerated but is not a member of
    // the selected record.
    EXPECT_EQ(value_error<fixtures::Shape>(R"({"kind":"circle","radius":1,"x":0})"),
              "unknown field `x`, expected `radius`");
    EXPECT_EQ(value_read<fixtures::Shape>(R"({"kind":"circle","radius":1,"x":0})", ReadMode::Lenient),
              fixtures::Shape{fixtures::Circle{1}});
    // Without its own text reader the shape is read as a value first; a failure is placed after it.
    EXPECT_EQ(text_error<fixtures::Drawing>(R"({"shapes":[{"kind":"circle","radius":"big"}]})"),
              R"(invalid type: string "big", expected f64 at line 1 column 43)");
}
