/*
 * Checks how a list of outbox generations is written to canonical JSON text and read back. The
 * first test compares the exact bytes, feeds them to the reader, then tries other spellings the
 * reader accepts. The second runs a table of texts that must fail. The reader returns either a
 * list or an error text, so accepted cases go through value() and refused ones through error().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/workspace/outbox.hpp"

namespace vantarel::records::workspace {
namespace {

TEST(OutboxGenerations, CanonicalTextRoundTrip) {
    const std::vector<OutboxGeneration> list{{"room", "r-\"1\"", 1}, {"room", "r-2", 3}};
    // The canonical form sorts members by name, so entityId comes before entityKind although the
    // struct is filled kind first. The quotes inside the first id must come out escaped.
    const std::string text = outbox_generations_to_canonical_bytes(list);
    EXPECT_EQ(text, R"([{"entityId":"r-\"1\"","entityKind":"room","generation":1},)"
                    R"({"entityId":"r-2","entityKind":"room","generation":3}])");
    EXPECT_EQ(parse_outbox_generations_json(text).value(), list);
    // Whitespace after the closing bracket is allowed; other trailing text is refused, as the `[]
    // x` case below shows.
    EXPECT_EQ(parse_outbox_generations_json(text + "\n \t\r").value(), list);

    EXPECT_EQ(outbox_generations_to_canonical_bytes({}), "[]");
    EXPECT_TRUE(parse_outbox_generations_json("[]").value().empty());

    // An entry may also be an array, with its values in the order kind, id, generation.
    EXPECT_EQ(parse_outbox_generations_json(R"([["room","r",2]])").value(),
              (std::vector<OutboxGeneration>{{"room", "r", 2}}));
    EXPECT_EQ(parse_outbox_generations_json(R"([{"entityKind":"room","entityId":"r","generation":-3}])")
                  .value()[0]
                  .generation,
              -3);
    // The two entries differ in generation alone, so this fails if comparison ignores that member.
    EXPECT_NE(parse_outbox_generations_json(R"([["room","r",2]])").value()[0], (OutboxGeneration{"room", "r", 3}));
}

TEST(OutboxGenerations, Refusals) {
    // An empty failure means the text must be refused but its message is left open.
    // 9223372036854775808 is one above the largest signed 64-bit integer.
    const struct {
        std::string_view text;
        std::string_view failure;
    } cases[] = {
        {"", ""},
        {R"([] x)", ""},
        {R"({"entityKind":"room","entityId":"r","generation":1})", "invalid type: map, expected a sequence"},
        {R"([{"entityKind":"room","entityId":"r","generation":1,"tombstone":false}])",
         "unknown field `tombstone`, expected one of `entityKind`, `entityId`, `generation`"},
        {R"([{"entityKind":"room","entityId":"r"}])", "missing field `generation`"},
        {R"([{"entityKind":"room","entityId":"r","generation":1,"generation":2}])", ""},
        {R"([{"entityKind":"room","entityId":"r","generation":1.5}])",
         "invalid type: floating point `1.5`, expected i64"},
        {R"([{"entityKind":"room","entityId":"r","generation":"1"}])", "invalid type: string \"1\", expected i64"},
        {R"([{"entityKind":"room","entityId":"r","generation":9223372036854775808}])",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"([{"entityKind":1,"entityId":"r","generation":1}])", "invalid type: integer `1`, expected a string"},
        {R"([["room","r"]])", "invalid length 2, expected struct OutboxGeneration with 3 elements"},
        {R"(["room"])", R"(invalid type: string "room", expected struct OutboxGeneration)"},
    };
    for (const auto& c : cases) {
        auto read = parse_outbox_generations_json(c.text);
        // Stops the test on an unexpected success, because error() below needs a failed result.
        ASSERT_FALSE(read.has_value()) << c.text;
        if (!c.failure.empty()) {
            EXPECT_EQ(read.error(), c.failure) << c.text;
        }
    }
}

}  // namespace
}  // namespace vantarel::records::workspace
