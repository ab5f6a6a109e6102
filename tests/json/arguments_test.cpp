/*
 * Reads single command arguments out of a parsed argument object or a bytes payload and compares
 * the values, or the exact rejection texts, with what a caller should get. Each test builds a Call
 * from JSON text, which parses it once and then offers the payload to read_argument for a given
 * type, command and key. The texts share one shape: a prefix naming argument and command, followed
 * by the cause, which comes either from the argument lookup or from the value reader.
 */
#include "json/arguments.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec_fixtures.hpp"
#include "json/parse.hpp"

using namespace fixtures;
namespace json = vantarel::json;

namespace {

// A call's argument object, parsed the way the dispatcher parses it (a repeated key keeps its last value).
class Call {
public:
    // A constructor cannot use the fatal ASSERT macros, so a parse failure is recorded with EXPECT
    // and the document stays default-constructed; the test runs on but is already marked as
    // failed.
    explicit Call(std::string_view arguments) {
        auto doc = json::parse_arguments(arguments);
        EXPECT_TRUE(doc.has_value()) << arguments;
        if (doc) doc_ = std::move(doc).value();
    }
    json::ArgumentPayload payload() const { return json::ArgumentPayload::json(doc_.root()); }

    // A successful read gives the marker "<read>", which equals no rejection text, so an
    // unexpected success fails the comparison. A test may also expect the marker itself to state
    // that a value is accepted.
    template <class T>
    std::string rejection(std::string_view command, std::string_view key) const {
        auto read = json::read_argument<T>(command, key, payload());
        return read ? std::string("<read>") : read.error();
    }
    // A failed read records its error and returns T{}, so T must be default-constructible and the
    // calling comparison still runs.
    template <class T>
    T read(std::string_view command, std::string_view key) const {
        auto read = json::read_argument<T>(command, key, payload());
        EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
        return read ? std::move(read).value() : T{};
    }

private:
    json::Document doc_;
};

}  // namespace

TEST(Arguments, MissingRequiredKey) {
    EXPECT_EQ(Call(R"({"boxes":[]})").rejection<std::vector<std::string>>("organize_boxes", "selections"),
              "invalid args `selections` for command `organize_boxes`: command organize_boxes missing required key "
              "selections");
    // A payload that is not an object has no keys at all.
    EXPECT_EQ(Call("[1]").rejection<std::int32_t>("set_count", "count"),
              "invalid args `count` for command `set_count`: command set_count missing required key count");
}

// An optional type turns an absent key, a null and even a payload that is no object into "not
// given". The bare 7 here is the counterpart of the [1] above, which is a missing key for a
// required type.
TEST(Arguments, NullableArgumentsAbsentOrNullAreNotGiven) {
    EXPECT_EQ(Call("{}").read<std::optional<FloorMaterial>>("set_floor", "material"), std::nullopt);
    EXPECT_EQ(Call(R"({"material":null})").read<std::optional<FloorMaterial>>("set_floor", "material"), std::nullopt);
    EXPECT_EQ(Call(R"({"material":"wood"})").read<std::optional<FloorMaterial>>("set_floor", "material"),
              FloorMaterial::Wood);
    EXPECT_EQ(Call("7").read<std::optional<std::int32_t>>("set_count", "count"), std::nullopt);
}

TEST(Arguments, ValueReaderTextIsTheCause) {
    const std::string prefix = "invalid args `material` for command `set_floor`: ";
    // The key is present, so a null for a required type is a wrong value reported by the reader,
    // not a missing key.
    EXPECT_EQ(Call(R"({"material":null})").rejection<FloorMaterial>("set_floor", "material"),
              prefix + "invalid type: null, expected string or map");
    EXPECT_EQ(Call(R"({"material":{"wood":null}})").read<FloorMaterial>("set_floor", "material"), FloorMaterial::Wood);
    EXPECT_EQ(Call(R"({"material":{"wood":1}})").rejection<FloorMaterial>("set_floor", "material"),
              prefix + "invalid type: integer `1`, expected unit");
    EXPECT_EQ(Call(R"({"material":{}})").rejection<FloorMaterial>("set_floor", "material"),
              prefix + "invalid value: map, expected map with a single key");
    EXPECT_EQ(Call(R"({"material":{"wood":null}})").rejection<std::optional<FloorMaterial>>("set_floor", "material"),
              "<read>");
    EXPECT_EQ(Call(R"({"count":2.5})").rejection<std::int32_t>("set_count", "count"),
              "invalid args `count` for command `set_count`: invalid type: floating point `2.5`, expected i32");
    // Being optional excuses only absence and null: 2.5 is refused with the same text as for the
    // plain integer and does not become none.
    EXPECT_EQ(Call(R"({"count":2.5})").rejection<std::optional<std::int32_t>>("set_count", "count"),
              "invalid args `count` for command `set_count`: invalid type: floating point `2.5`, expected i32");
    EXPECT_EQ(Call(R"({"scale":2})").read<double>("set_scale", "scale"), 2.0);
}

// The argument parser accepts the repeated name and 2 replaces 1. The strict json::parse refuses
// such a text, so the two parsers are not interchangeable.
TEST(Arguments, RepeatedKeyKeepsTheLastValue) {
    EXPECT_EQ(Call(R"({"count":1,"other":true,"count":2})").read<std::int32_t>("set_count", "count"), 2);
}

// Leniency reaches nested records: x sits in the pair itself, zz in the holder and z in the pair
// inside the holder, and all three are skipped.
TEST(Arguments, InputRecordsIgnoreUndeclaredMembers) {
    const Call call(R"({"pair":{"a":1,"x":3,"b":2},"holder":{"pair":{"a":4,"b":5,"z":[0]},"zz":1}})");
    EXPECT_EQ(call.read<Pair>("place", "pair"), (Pair{1, 2}));
    EXPECT_EQ(call.read<Holder>("place", "holder").pair, (Pair{4, 5}));
}

// The same members that an argument read accepts above are refused here at x, because the mode is
// Strict.
TEST(Arguments, StrictRecordsRefuseWhatInputsIgnore) {
    const auto doc = json::parse(R"({"a":1,"x":3,"b":2})");
    ASSERT_TRUE(doc.has_value());
    const auto strict = json::read_value<Pair>(doc->root(), json::ReadMode::Strict);
    ASSERT_FALSE(strict.has_value());
    EXPECT_EQ(strict.error(), "unknown field `x`, expected `a` or `b`");
}

// A bytes payload has no keys to look up, yet it is not treated as an absent argument: the
// optional type is refused with the same text as the required one.
TEST(Arguments, BytesPayload) {
    const std::uint8_t raw[] = {1, 2, 3};
    const auto payload = json::ArgumentPayload::bytes(raw);
    const std::string expected =
        "invalid args `chunk` for command `write_chunk`: command write_chunk expected a value for key chunk but the "
        "IPC call used a bytes payload";
    auto required = json::read_argument<std::string>("write_chunk", "chunk", payload);
    ASSERT_FALSE(required.has_value());
    EXPECT_EQ(required.error(), expected);
    auto nullable = json::read_argument<std::optional<std::string>>("write_chunk", "chunk", payload);
    ASSERT_FALSE(nullable.has_value());
    EXPECT_EQ(nullable.error(), expected);
}

// An empty key gets a cause of its own instead of the missing-key text, and the prefix keeps its
// empty pair of backquotes.
TEST(Arguments, ArgumentWithoutName) {
    EXPECT_EQ(Call("{}").rejection<std::int32_t>("odd", ""),
              "invalid args `` for command `odd`: command odd has an argument with no name with a non-optional value");
}
