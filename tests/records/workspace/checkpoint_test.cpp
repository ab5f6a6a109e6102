/*
 * Pins the two text forms of a workspace checkpoint, the indented file and the compact canonical
 * text, together with the digest and the reader's refusals. golden_checkpoint builds the shared
 * record, and the tests that use it change their own copy. Written text goes back through the
 * strict reader, either whole for a round trip or with one piece swapped to provoke a refusal. The
 * golden record, its canonical text and its digest describe one value, so a change to the record
 * needs matching changes in the two constants.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "records/workspace/checkpoint.hpp"
#include "test_support.hpp"

namespace vantarel::records::workspace {
namespace {

using testing::canonical;
using testing::read_ok;
using testing::refusal;
using testing::tree;
using testing::written;

constexpr std::string_view kAsset = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// The integrity digest and the vector clock are left unset; tests that need them fill them in on
// their own copy.
WorkspaceCheckpoint golden_checkpoint() {
    WorkspaceCheckpoint c;
    c.format = std::string(kWorkspaceCheckpointFormat);
    c.schema_version = 1;
    c.protocol_version = 1;
    c.workspace_id = "7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b";
    c.checkpoint_id = "5c2d8e0a-1b3f-4c5d-9e6f-7a8b9c0d1e2f";
    c.device_id = "a3b4c5d6-e7f8-4901-8234-56789abcdef0";
    c.sequence = 5;
    c.created_at = "2026-02-01T08:30:15.250Z";
    // The clock is 2^53 + 1 = 9007199254740993, the first integer a double cannot hold. The file
    // must keep it exactly, while the canonical text carries 9007199254740992, so this value tells
    // the two forms apart.
    c.entities.push_back(CheckpointEntity{
        "poster_asset", "asset-1",
        tree(std::string(R"({"sha256":")") + std::string(kAsset) + R"(","mime":"image/png","bytes":1024,"ratio":0.5})"),
        (std::uint64_t{1} << 53) + 1, "a3b4c5d6-e7f8-4901-8234-56789abcdef0", "0190f3a2-5b6c-7d8e-9f01-23456789abcd"});
    // A null payload is a real value, distinct from a missing one. Being a room, this entity adds
    // nothing to the asset digests.
    c.entities.push_back(CheckpointEntity{"room", "r-1", tree("null"), 3, "f0000000-0000-4000-8000-000000000001",
                                          "0190f3a2-0000-7000-8000-000000000002"});
    // Must follow the pushes, since the list is derived from the entities as they stand at this
    // call.
    c.asset_sha256 = checkpoint_asset_digests(c.entities);
    return c;
}

// Member names are sorted at every level, payload included: it is given as sha256, mime, bytes,
// ratio and comes out as bytes, mime, ratio, sha256. integritySha256 is an empty string because
// the golden record has no digest yet.
constexpr std::string_view kCheckpointDigestInput =
    R"({"assetSha256":["9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"],)"
    R"("checkpointId":"5c2d8e0a-1b3f-4c5d-9e6f-7a8b9c0d1e2f","createdAt":"2026-02-01T08:30:15.250Z",)"
    R"("deviceId":"a3b4c5d6-e7f8-4901-8234-56789abcdef0","entities":[)"
    R"({"deviceId":"a3b4c5d6-e7f8-4901-8234-56789abcdef0","entityId":"asset-1","entityKind":"poster_asset",)"
    R"("lamportClock":9007199254740992,"operationId":"0190f3a2-5b6c-7d8e-9f01-23456789abcd",)"
    R"("payload":{"bytes":1024,"mime":"image/png","ratio":0.5,)"
    R"("sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}},)"
    R"({"deviceId":"f0000000-0000-4000-8000-000000000001","entityId":"r-1","entityKind":"room",)"
    R"("lamportClock":3,"operationId":"0190f3a2-0000-7000-8000-000000000002","payload":null}],)"
    R"("format":"vantarel.workspace-checkpoint","integritySha256":"","protocolVersion":1,"schemaVersion":1,)"
    R"("sequence":5,"vectorClock":{},"workspaceId":"7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b"})";

constexpr std::string_view kCheckpointDigest = "83ca11b4039e096adc5adfa3c60a7ca108848f12ed1808b313643544d7694bd9";

TEST(WorkspaceCheckpoint, GoldenCanonicalFormAndDigest) {
    WorkspaceCheckpoint c = golden_checkpoint();
    ASSERT_EQ(c.asset_sha256, std::vector<std::string>{std::string(kAsset)});
    EXPECT_EQ(canonical(c), kCheckpointDigestInput);
    EXPECT_EQ(integrity_sha256(c).value(), kCheckpointDigest);

    // Storing the digest must not alter the next result. integrity_sha256 has to leave its own
    // member's value out of the calculation, or a saved checkpoint could not be checked against
    // the digest it carries.
    c.integrity_sha256 = std::string(kCheckpointDigest);
    EXPECT_EQ(integrity_sha256(c).value(), kCheckpointDigest);
    // The small clock is used because 3 and 4 stay distinct in the canonical text; around 2^53
    // neighbouring integers can round to the same number there.
    c.entities[1].lamport_clock = 4;
    EXPECT_NE(integrity_sha256(c).value(), kCheckpointDigest);
}

TEST(WorkspaceCheckpoint, FileFormRoundTripKeepsNullPayloadAndExactCounters) {
    WorkspaceCheckpoint c = golden_checkpoint();
    c.integrity_sha256 = std::string(kCheckpointDigest);
    // The keys are given as b, a and must be written as a, b. The value for a is 2^64 - 1, which a
    // detour through double would round up to 2^64.
    c.vector_clock = {{"b", 2}, {"a", std::numeric_limits<std::uint64_t>::max()}};
    const std::string file = written(c);
    EXPECT_NE(file.find("\"lamportClock\": 9007199254740993"), std::string::npos);
    EXPECT_NE(file.find("\"payload\": null,"), std::string::npos);
    EXPECT_NE(file.find("\"vectorClock\": {\n    \"a\": 18446744073709551615,\n    \"b\": 2\n  },"), std::string::npos);
    // The file keeps a fixed member order that starts with format, unlike the sorted canonical
    // text, and stops at the closing brace with no newline after it.
    EXPECT_TRUE(file.starts_with("{\n  \"format\": \"vantarel.workspace-checkpoint\",\n  \"schemaVersion\": 1,"));
    EXPECT_TRUE(file.ends_with("\"integritySha256\": \"" + std::string(kCheckpointDigest) + "\"\n}"));
    testing::expect_round_trip(c);

    const WorkspaceCheckpoint back = read_ok<WorkspaceCheckpoint>(file);
    EXPECT_TRUE(back.entities[1].payload.value().is_null());
    EXPECT_EQ(back, c);
}

TEST(WorkspaceCheckpoint, EmptyListsAreWrittenAsBrackets) {
    WorkspaceCheckpoint c = golden_checkpoint();
    // Both lists are cleared, because asset_sha256 was filled once in golden_checkpoint and would
    // otherwise still hold the digest of the removed poster.
    c.entities.clear();
    c.asset_sha256.clear();
    const std::string file = written(c);
    EXPECT_NE(file.find("\"entities\": [],\n  \"assetSha256\": [],"), std::string::npos);
    const std::string text = canonical(c);
    EXPECT_TRUE(text.starts_with(R"({"assetSha256":[],)"));
    EXPECT_NE(text.find(R"("entities":[],)"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("workspaceId":"7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b"})"));
    testing::expect_round_trip(c);
}

TEST(WorkspaceCheckpoint, RefusesMalformedDocuments) {
    const std::string good = written(golden_checkpoint());
    // The unedited text must be accepted first; otherwise a refusal below could come from the base
    // text and not from the edit.
    ASSERT_TRUE(read_strict_text<WorkspaceCheckpoint>(good).has_value());
    // Edits a copy of the good text at the first match only. For lamportClock that still reaches
    // the room, because the poster's value starts with 9 and not 3. A piece that is not found is
    // reported, and replace then throws std::out_of_range.
    auto with = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // 4294967296 is 2^32, one past u32, and is still reported as an integer. 18446744073709551616
    // is 2^64, one past u64, so it is read as a double and reported as floating point. The row
    // that puts 7 in place of a digest searches for the closing bracket too, so that it hits the
    // assetSha256 element and not the same digest earlier in the poster payload.
    const struct {
        std::string text;
        // Left empty where only the fact of a refusal is checked, as for the repeated sequence and
        // the extra note.
        std::string_view failure;
    } cases[] = {
        {with("\"payload\": null,\n", ""), "missing field `payload`"},
        {with(",\n  \"assetSha256\": [\n    \"" + std::string(kAsset) + "\"\n  ]", ""), "missing field `assetSha256`"},
        {with("\"sequence\": 5", "\"sequence\": 5, \"sequence\": 5"), ""},
        {with("\"sequence\": 5", "\"sequence\": 5, \"note\": 1"), ""},
        {with("\"schemaVersion\": 1", "\"schemaVersion\": 1.5"), "invalid type: floating point `1.5`, expected u32"},
        {with("\"schemaVersion\": 1", "\"schemaVersion\": -1"), "invalid value: integer `-1`, expected u32"},
        {with("\"schemaVersion\": 1", "\"schemaVersion\": 4294967296"),
         "invalid value: integer `4294967296`, expected u32"},
        {with("\"sequence\": 5", "\"sequence\": 18446744073709551616"),
         "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {with("\"createdAt\": \"2026-02-01T08:30:15.250Z\"", "\"createdAt\": 1"),
         "invalid type: integer `1`, expected a string"},
        {with("\"" + std::string(kAsset) + "\"\n  ]", "7\n  ]"), "invalid type: integer `7`, expected a string"},
        {with("\"vectorClock\": {}", "\"vectorClock\": []"), "invalid type: sequence, expected a map"},
        {with("\"lamportClock\": 3", "\"lamportClock\": \"3\""), "invalid type: string \"3\", expected u64"},
    };
    for (const auto& c : cases) {
        const std::string failure = refusal<WorkspaceCheckpoint>(c.text);
        EXPECT_FALSE(failure.empty()) << c.text;
        if (!c.failure.empty()) {
            EXPECT_EQ(failure, c.failure) << c.text;
        }
    }
}

TEST(WorkspaceCheckpoint, ArrayForms) {
    // Elements stand in the order of the file's members: the seventh is the sequence, the eighth
    // the vector clock and the tenth the entities, where an entity may itself be an array of six.
    constexpr std::string_view twelve =
        R"(["vantarel.workspace-checkpoint",1,1,"w","c","d",0,{},"t",[["room","r",{"a":1},1,"d","o"]],[],""])";
    const WorkspaceCheckpoint c = read_ok<WorkspaceCheckpoint>(twelve);
    ASSERT_EQ(c.entities.size(), 1u);
    EXPECT_EQ(c.entities[0].operation_id, "o");

    // The last element, the integrity digest, may be an empty string but may not be left out.
    EXPECT_EQ(refusal<WorkspaceCheckpoint>(R"(["vantarel.workspace-checkpoint",1,1,"w","c","d",0,{},"t",[],[]])"),
              "invalid length 11, expected struct WorkspaceCheckpoint with 12 elements");
    // The outer array has all twelve elements, so the count in the message is that of the inner
    // entity, which lacks its operation id.
    EXPECT_EQ(refusal<WorkspaceCheckpoint>(
                  R"(["vantarel.workspace-checkpoint",1,1,"w","c","d",0,{},"t",[["room","r",{},1,"d"]],[],""])"),
              "invalid length 5, expected struct CheckpointEntity with 6 elements");
    EXPECT_FALSE(
        refusal<WorkspaceCheckpoint>(R"(["vantarel.workspace-checkpoint",1,1,"w","c","d",0,{},"t",[],[],"",0])")
            .empty());
}

TEST(WorkspaceCheckpoint, AssetDigestsFollowEntityOrderWithoutMerging) {
    std::vector<CheckpointEntity> entities{
        {"poster_asset", "1", tree(R"({"sha256":"bb"})"), 1, "d", "o"},
        {"room", "2", tree(R"({"sha256":"cc"})"), 1, "d", "o"},
        {"poster_asset", "3", tree(R"({"sha256":5})"), 1, "d", "o"},
        {"poster_asset", "4", tree(R"("aa")"), 1, "d", "o"},
        {"poster_asset", "5", tree(R"({"sha256":"aa"})"), 1, "d", "o"},
        {"poster_asset", "6", tree(R"({"sha256":"bb"})"), 1, "d", "o"},
    };
    // Entity 1 gives bb, 2 is a room, 3 holds a number, 4 is a bare string, 5 gives aa and 6 gives
    // bb again. The result is neither sorted nor stripped of duplicates, and payloads without a
    // digest string are passed over without an error.
    EXPECT_EQ(checkpoint_asset_digests(entities), (std::vector<std::string>{"bb", "aa", "bb"}));
}

}  // namespace
}  // namespace vantarel::records::workspace
