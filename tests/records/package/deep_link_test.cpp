/*
 * Pins the exact JSON texts and refusal messages of the deep link record. Two reading routes are
 * compared: `read_record` and `expect_failures` parse text into a tree and then run the strict
 * record reader on it, while `from_json_text` starts from the text itself and has its own errors
 * for repeated members and trailing text. Writing is checked in both the compact and the canonical
 * form. Expected strings are compared whole in nearly every case, so a change of wording or member
 * order fails here.
 */
#include "records/package/deep_link.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "read_support.hpp"

namespace vantarel::records::package {
namespace {

using testing::canonical;
using testing::expect_failures;
using testing::read_record;

// Declaration order, as unknown-field messages list it. A new or moved field changes this text
// too.
constexpr std::string_view kNames = "`worldId`, `canonicalUrl`, `roomId`, `chunkId`, `objectId`";

// The values fill the struct by position, so their order is the declared one: world, URL, room,
// chunk, object.
WorldDeepLinkBlueprint full_link() { return {"w", "https://example.org/world", "r", "c", "o"}; }

TEST(DeepLink, OnlyWorldIdReadsAndWritesBackAlone) {
    const auto link = read_record<WorldDeepLinkBlueprint>(R"({"worldId":"w","roomId":null})");
    // A null `roomId` and the absent members read alike as empty, and neither writer puts them
    // back.
    EXPECT_EQ(link, (WorldDeepLinkBlueprint{"w", {}, {}, {}, {}}));
    EXPECT_EQ(json::to_compact(link), R"({"worldId":"w"})");
    EXPECT_EQ(canonical(link), R"({"worldId":"w"})");
}

TEST(DeepLink, CompactTextKeepsDeclaredOrderAndCanonicalSortsByName) {
    // Compact output follows the struct's declaration, canonical output does not: `worldId` opens
    // the first text and closes the second.
    EXPECT_EQ(
        json::to_compact(full_link()),
        R"({"worldId":"w","canonicalUrl":"https://example.org/world","roomId":"r","chunkId":"c","objectId":"o"})");
    EXPECT_EQ(
        canonical(full_link()),
        R"({"canonicalUrl":"https://example.org/world","chunkId":"c","objectId":"o","roomId":"r","worldId":"w"})");
}

TEST(DeepLink, CompactTextReadsBackToTheSameLink) {
    WorldDeepLinkBlueprint link = full_link();
    // A tab, a quote and a non-ASCII letter make the round trip cover escaping as well as plain
    // text.
    link.world_id = "tab\tquote\" é";
    auto read = WorldDeepLinkBlueprint::from_json_text(json::to_compact(link));
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, link);
}

TEST(DeepLink, PositionalFormTakesOneToFiveElements) {
    EXPECT_EQ(read_record<WorldDeepLinkBlueprint>(R"(["w"])"), (WorldDeepLinkBlueprint{"w", {}, {}, {}, {}}));
    // Null holds the place of a skipped member, so "r" lands in the room and not in the URL.
    // Trailing optional members may simply be left off.
    EXPECT_EQ(read_record<WorldDeepLinkBlueprint>(R"(["w",null,"r"])"), (WorldDeepLinkBlueprint{"w", {}, "r", {}, {}}));
}

// Names match case-sensitively, and optional members still refuse a wrong type. In the case with
// two bad members, `canonicalUrl` sorts before `roomId`, so the error is about 2 and not 1.
TEST(DeepLink, ValueTreeRefusals) {
    const std::string unknown_world_id = "unknown field `WorldId`, expected one of " + std::string(kNames);
    const std::string unknown_url = "unknown field `url`, expected one of " + std::string(kNames);
    expect_failures<WorldDeepLinkBlueprint>({
        {R"({"worldId":null})", "invalid type: null, expected a string"},
        {R"({"worldId":5})", "invalid type: integer `5`, expected a string"},
        {R"({"worldId":{}})", "invalid type: map, expected a string"},
        {R"({"roomId":"r"})", "missing field `worldId`"},
        {R"({"worldId":"w","chunkId":7})", "invalid type: integer `7`, expected a string"},
        {R"({"WorldId":"w"})", unknown_world_id},
        {R"({"worldId":"w","url":"x"})", unknown_url},
        {R"("w")", "invalid type: string \"w\", expected struct WorldDeepLinkBlueprint"},
        {R"(5)", "invalid type: integer `5`, expected struct WorldDeepLinkBlueprint"},
        {R"(true)", "invalid type: boolean `true`, expected struct WorldDeepLinkBlueprint"},
        {R"(null)", "invalid type: null, expected struct WorldDeepLinkBlueprint"},
        // Present members are read, in name order, before an absent one is sought.
        {R"({"chunkId":5})", "invalid type: integer `5`, expected a string"},
        {R"({"worldId":"w","roomId":1,"canonicalUrl":2})", "invalid type: integer `2`, expected a string"},
        {R"([])", "invalid length 0, expected struct WorldDeepLinkBlueprint with 5 elements"},
        {R"(["w","a","b","c","d","e"])", "invalid length 6, expected fewer elements in array"},
    });
}

TEST(DeepLink, TextReaderRefusesARepeatedMemberTheTreeNeverSees) {
    auto twice = WorldDeepLinkBlueprint::from_json_text(R"({"worldId":"w","objectId":null,"objectId":"o"})");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message, "duplicate field `objectId`");
    // On this route the parser refuses the repeat before any record reader runs, hence the
    // different wording and the position. The column number is left open by matching just the
    // start.
    EXPECT_THAT(testing::read_failure<WorldDeepLinkBlueprint>(R"({"worldId":"w","objectId":null,"objectId":"o"})"),
                ::testing::StartsWith("duplicate JSON object member \"objectId\" at line 1 column "));
}

TEST(DeepLink, TextReaderAcceptsSurroundingWhitespaceOnly) {
    auto spaced = WorldDeepLinkBlueprint::from_json_text(" \t\r\n{\"worldId\":\"w\"}\n  ");
    ASSERT_TRUE(spaced) << spaced.error().text();
    EXPECT_EQ(spaced->world_id, "w");

    struct Case {
        std::string_view text;
        std::string_view message;
    };
    for (const Case& c : {
             Case{R"({"worldId":"w"} {})", "trailing characters"},
             Case{R"({"worldId":"w"}x)", "trailing characters"},
             Case{"null", "invalid type: null, expected struct WorldDeepLinkBlueprint"},
             Case{"", "EOF while parsing a value"},
             Case{"  ", "EOF while parsing a value"},
         }) {
        auto read = WorldDeepLinkBlueprint::from_json_text(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
    }
}

// Reading checks JSON types, not the form of the strings, so a successful read does not prove that
// an id is a UUID or that a URL has a certain scheme.
TEST(DeepLink, FormsAreNotCheckedWhenReading) {
    const auto link = read_record<WorldDeepLinkBlueprint>(R"({"worldId":"not a uuid","canonicalUrl":"ftp://x"})");
    EXPECT_EQ(link.world_id, "not a uuid");
    EXPECT_EQ(link.canonical_url, "ftp://x");
}

}  // namespace
}  // namespace vantarel::records::package
