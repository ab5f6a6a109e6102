// Ids that devices gave one folder or one automatic placement before those had ids of their own: changes
// under each of them arrive, through the cycle, at one source and one box, and an old id can neither add
// a second one nor delete one that another id still keeps.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/writer.hpp"
#include "platform/source_locators.hpp"
#include "portable/sync/alias_versions.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/source_aliases.hpp"
#include "portable/sync/source_rebinding.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "rules/portable_paths.hpp"
#include "sync_test_support.hpp"
#include "util/hex.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using namespace testing;

constexpr const char* kOld1 = "d1000000-0000-4000-8000-000000000001";  // the first device's id of the folder
constexpr const char* kOld2 = "d2000000-0000-4000-8000-000000000002";  // the second device's
// The first device's id sorts before the second's. The test of a deletion that waits for its
// upsert takes this into account when it decides which folder to hide.
constexpr const char* kDevice1 = "e1000000-0000-4000-8000-000000000001";
constexpr const char* kDevice2 = "e2000000-0000-4000-8000-000000000002";
constexpr const char* kHere = "f0000000-0000-4000-8000-00000000000f";

constexpr const char* kRoomPayload =
    R"({"ceiling_color":"#101010","ceiling_style":"office_grid","entry_x":0,"entry_yaw":0,"entry_z":1,)"
    R"("floor_color":"#202020","floor_material":"wood","grid_depth":9,"grid_width":12,)"
    R"("id":"11111111-1111-4111-8111-111111111111","name":"Atelier","sort_order":2})";

// Devices that left change files in the shared folder, and this device applying them.
class AliasFolds : public ::testing::Test {
protected:
    // The order of these members matters: the layout is built from root and the pool from data,
    // and members are destroyed in reverse, so the database is released before the directory it
    // lives in is removed.
    TempDir root;
    TempDir data;
    ActiveWorkspaceLayout here = workspace_at(root.path(), kHere);
    storage::PoolHandle pool = fresh_pool(data, "local.sqlite3", false);
    // The last sequence number used by each device. publish also copies it into vector clocks, as
    // the record of what a device has seen.
    std::map<std::string, std::uint64_t> sequences;
    // One counter for both devices, so an envelope published later has the higher clock and wins
    // against an earlier one that it has not seen.
    std::uint64_t lamport = 0;

    // Prepares metadata for both sending devices, a manifest naming the workspace, and the
    // Projects/Alpha folder on disk that the source payloads refer to.
    void SetUp() override {
        here.local_data_dir = data.path();
        for (const char* device : {kDevice1, kDevice2})
            ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), device));
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                       "2026-01-01T00:00:00.000Z", 1};
        ASSERT_TRUE(write_workspace_document(root.path(), kDevice1, workspace_manifest_path(root.path()), manifest,
                                             kSmallDocumentCap));
        fs::create_directories(root.path() / "Projects" / "Alpha");
    }

    static ws::EntityMutation upsert(const char* kind, const std::string& id, const std::string& payload) {
        auto parsed = parse_payload_json(payload);
        EXPECT_TRUE(parsed) << payload;
        return ws::EntityMutation{ws::MutationKind::Upsert, kind, id, json::Tree(std::move(*parsed))};
    }
    // A deletion carries just the kind and the id. This is why one that arrives before its upsert
    // cannot be tied to a folder yet.
    static ws::EntityMutation tombstone(const char* kind, const std::string& id) {
        return ws::EntityMutation{ws::MutationKind::Tombstone, kind, id, std::nullopt};
    }

    // Returns a JSON object as text, not a quoted string, so that payload builders can splice it
    // in directly after "relativePath":.
    std::string relative_path(const fs::path& below) const {
        auto encoded = rules::encode_workspace_relative_path(root.path(), root.path() / below);
        EXPECT_TRUE(encoded);
        return json::to_canonical(*encoded, json::NonFinite::Fail).value();
    }

    // A folder source as a device that registered it before sources had portable ids wrote it.
    std::string source_payload(const std::string& id, const fs::path& below) const {
        // The old id stands both as id and as portableSourceId, and there is no
        // portableIdentityVersion. The payload of an up-to-date source, written out in the test of
        // the canonical id's deletion, has that field set to 1.
        return R"({"binding":{"kind":"workspace_relative","relativePath":)" + relative_path(below) +
               R"(},"displayName":"Alpha","id":")" + id + R"(","managed":true,"portableSourceId":")" + id +
               R"(","sourceKind":"directory"})";
    }

    static std::string box_payload(const std::string& id, const std::string& source, int x,
                                   std::optional<std::string> kind = std::nullopt) {
        // Without a kind the portable_placement_kind key is left out entirely. That differs from a
        // kind with unknown text: an unmarked box can still be chosen as the automatic one, while
        // "Automatic" is not.
        return R"({"color":"#AABBCC","folder_source_id":")" + source + R"(","grid_x":)" + std::to_string(x) +
               R"(,"grid_y":0,"grid_z":1,"id":")" + id + R"(","label_override":null,)" +
               (kind ? R"("portable_placement_kind":")" + *kind + R"(",)" : std::string()) + R"("room_id":")" + kRoom +
               R"(","rotation_quarter_turns":0,"size_preset":"wide"})";
    }

    // The device's next envelope, having seen everything published before it unless `alone` (then it
    // has seen only its own).
    void publish(const char* device, std::vector<ws::EntityMutation> mutations, bool alone = false) {
        ws::ChangeEnvelope envelope;
        envelope.format = std::string(ws::kChangeEnvelopeFormat);
        envelope.schema_version = 1;
        envelope.protocol_version = 1;
        envelope.workspace_id = kWorkspaceId;
        envelope.device_id = device;
        // Twelve digits and a terminator, the length of a UUID's last group. The counter is raised
        // here, before lamport_clock reads it below, so the first envelope has clock 1 and an
        // operation id ending in 000000000001.
        char operation[13];
        std::snprintf(operation, sizeof operation, "%012llu", static_cast<unsigned long long>(++lamport));
        envelope.operation_id = "0a000000-0000-4000-8000-" + std::string(operation);
        // The map starts a new device at 0, so its first envelope is number 1. This must come
        // before the vector clock is filled, or the envelope would not count itself among what its
        // sender has seen.
        envelope.sequence = ++sequences[device];
        envelope.lamport_clock = lamport;
        // If the first device has published once and the second now publishes its first, the clock
        // names both at 1. With `alone` it names the second device alone, which makes the two
        // envelopes concurrent.
        for (const auto& [other, sequence] : sequences)
            if (!alone || other == device) envelope.vector_clock[other] = sequence;
        envelope.created_at = "2026-01-01T00:00:00.000Z";
        envelope.mutations = std::move(mutations);
        // Computed last, once the mutations and clocks are in, because the digest is taken over
        // the envelope as it will be written.
        envelope.integrity_sha256 = ws::integrity_sha256(envelope).value();
        ASSERT_TRUE(write_workspace_document(
            root.path(), device, change_file_path(root.path(), device, envelope.sequence, envelope.operation_id),
            envelope, kChangeFileCap));
    }

    // Runs one pass over the shared folder. A failed pass is recorded and gives an empty result,
    // so the caller's check on the count fails as well and the test does not read a missing value.
    records::PortableSyncResultDto cycle() {
        auto done = apply_incoming_changes(*pool, here);
        EXPECT_TRUE(done) << (done ? "" : done.error().log_text());
        return done ? *done : records::PortableSyncResultDto{};
    }

    // The id that every old id of Projects/Alpha should fold onto, taken from the same rule that
    // the golden values in the source locator tests hold fixed.
    std::string derived_source() const {
        return rules::derive_portable_source_id(kWorkspaceId, root.path(), root.path() / "Projects" / "Alpha")
            .value()
            ->source_id;
    }
};

TEST_F(AliasFolds, TwoDevicesIdsOfOneFolderMakeOneSourceThatLivesWhileEitherKeepsIt) {
    const std::string canonical = derived_source();
    publish(kDevice1,
            {upsert("room", kRoom, kRoomPayload), upsert("source", kOld1, source_payload(kOld1, "Projects/Alpha"))});
    publish(kDevice2, {upsert("source", kOld2, source_payload(kOld2, "Projects/Alpha"))});
    // The count is of envelopes and not of mutations: the first device's carries a room and a
    // source, the second's a source, and the result is 2.
    EXPECT_EQ(cycle().applied_operations, 2u);
    EXPECT_EQ(rows(*pool, "SELECT id, status, managed FROM folder_sources"),
              std::vector<std::string>{canonical + "|available|1"});
    // Each old id keeps its own alias row with the canonical id, a 32-byte path key and a payload
    // whose portableSourceId has been rewritten. These rows are what later decides whether
    // anything still keeps the source.
    EXPECT_EQ(rows(*pool,
                   "SELECT alias_source_id, canonical_source_id, length(relative_path_key), tombstone, "
                   "json_extract(payload_json, '$.portableSourceId') FROM portable_source_aliases ORDER BY 1"),
              (std::vector<std::string>{std::string(kOld1) + "|" + canonical + "|32|0|" + canonical,
                                        std::string(kOld2) + "|" + canonical + "|32|0|" + canonical}));

    // The second device deletes its id; the first still keeps the folder.
    publish(kDevice2, {tombstone("source", kOld2)});
    EXPECT_EQ(cycle().applied_operations, 1u);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM folder_sources"), "1");
    EXPECT_EQ(one(*pool,
                  std::string("SELECT tombstone FROM portable_source_aliases WHERE alias_source_id = '") + kOld2 + "'"),
              "1");

    // A box naming the old id lands on the canonical source; an old, replayed upsert of the deleted id
    // loses to its tombstone and adds nothing.
    publish(kDevice1, {upsert("box", "b0000000-0000-4000-8000-000000000001",
                              box_payload("b0000000-0000-4000-8000-000000000001", kOld1, 2, "explicit"))});
    EXPECT_EQ(cycle().applied_operations, 1u);
    // The payload named kOld1, but no source row has that id; the reference has to be translated
    // before the box is stored.
    EXPECT_EQ(one(*pool, "SELECT folder_source_id FROM boxes"), canonical);

    // The first device deletes the box and its id: nothing keeps the folder any more.
    publish(kDevice1, {tombstone("box", "b0000000-0000-4000-8000-000000000001"), tombstone("source", kOld1)});
    // Box and source are deleted in one envelope, so they count as one applied operation.
    EXPECT_EQ(cycle().applied_operations, 1u);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM folder_sources"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM boxes"), "0");
    // No device deleted the canonical id itself. Its tombstone follows from the last live alias
    // going away, and records the deletion under the id that the source row had.
    EXPECT_EQ(one(*pool, std::string("SELECT tombstone FROM portable_entity_versions WHERE entity_kind = 'source' AND "
                                     "entity_id = '") +
                             canonical + "'"),
              "1");
}

TEST_F(AliasFolds, TheCanonicalIdsOwnDeletionOverrulesOnlyTheAliasesItHasSeen) {
    // A source that says it already has a portable id is its own canonical, with the key still derived.
    const std::string own = derived_source();
    // The source already uses the derived id as both its ids and says so with
    // portableIdentityVersion 1. It is still recorded in the alias table, as an alias of itself,
    // which the last check of this test relies on.
    publish(kDevice1, {upsert("room", kRoom, kRoomPayload),
                       upsert("source", own,
                              R"({"binding":{"kind":"workspace_relative","relativePath":)" +
                                  relative_path("Projects/Alpha") + R"(},"displayName":"Alpha","id":")" + own +
                                  R"(","managed":true,"portableIdentityVersion":1,)"
                                  R"("portableSourceId":")" +
                                  own + R"(","sourceKind":"directory"})")});
    EXPECT_EQ(cycle().applied_operations, 1u);
    // An old id of the same folder, from a device that has not seen the source above.
    publish(kDevice2, {upsert("source", kOld2, source_payload(kOld2, "Projects/Alpha"))});
    EXPECT_EQ(cycle().applied_operations, 1u);
    // The old id and the canonical id name one folder, so the second envelope adds an alias and no
    // second source.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM folder_sources"), "1");
    // The first device deletes the canonical id having seen everything: the old id's version loses too.
    publish(kDevice1, {tombstone("source", own)});
    EXPECT_EQ(cycle().applied_operations, 1u);
    // The comparison of the two ids gives 0 for the old id and 1 for the canonical one, which also
    // sorts them. Both are tombstoned although the second device never deleted its id: the
    // deletion had seen that version and so overrules it.
    EXPECT_EQ(
        rows(*pool, "SELECT alias_source_id = canonical_source_id, tombstone FROM portable_source_aliases ORDER BY 1"),
        (std::vector<std::string>{"0|1", "1|1"}));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM folder_sources"), "0");
}

TEST_F(AliasFolds, AutomaticPlacementsOfOneSourceBecomeOneBoxUnderTheDerivedId) {
    const std::string canonical = derived_source();
    // Made from the workspace and the canonical source and not from either box id, so two devices
    // that found the folder separately arrive at the same box.
    const std::string automatic = rules::derive_automatic_placement_id(kWorkspaceId, canonical).value();
    // Each device discovered the folder itself and made its box for it; the boxes say no kind.
    publish(kDevice1,
            {upsert("room", kRoom, kRoomPayload), upsert("source", kOld1, source_payload(kOld1, "Projects/Alpha")),
             upsert("box", "b1000000-0000-4000-8000-000000000001",
                    box_payload("b1000000-0000-4000-8000-000000000001", kOld1, 1))});
    // Published with `alone`, so neither box has seen the other. The versions are concurrent and
    // the higher Lamport clock decides: 2 beats 1, and the box takes grid_x 5 and not 1.
    publish(kDevice2,
            {upsert("source", kOld2, source_payload(kOld2, "Projects/Alpha")),
             upsert("box", "b2000000-0000-4000-8000-000000000002",
                    box_payload("b2000000-0000-4000-8000-000000000002", kOld2, 5))},
            true);
    EXPECT_EQ(cycle().applied_operations, 2u);
    // The later version wins the one box; the earlier is its recorded loser.
    EXPECT_EQ(rows(*pool, "SELECT id, folder_source_id, portable_placement_kind, grid_x FROM boxes"),
              std::vector<std::string>{automatic + "|" + canonical + "|automatic|5"});
    // Both original box ids stay as aliases, marked automatic although neither payload gave a
    // kind. A later deletion names one of these ids, so they have to lead to the shared box.
    EXPECT_EQ(rows(*pool, "SELECT alias_placement_id, canonical_placement_id = '" + automatic +
                              "', canonical_source_id, placement_kind FROM portable_placement_aliases ORDER BY 1"),
              (std::vector<std::string>{"b1000000-0000-4000-8000-000000000001|1|" + canonical + "|automatic",
                                        "b2000000-0000-4000-8000-000000000002|1|" + canonical + "|automatic"}));
    // The version that lost is kept as one conflict under the derived box id, not under the id its
    // device used.
    EXPECT_EQ(
        one(*pool, "SELECT count(*) FROM sync_conflicts WHERE entity_kind = 'box' AND entity_id = '" + automatic + "'"),
        "1");

    // One device deletes its box; the other's alias still keeps the box.
    publish(kDevice2, {tombstone("box", "b2000000-0000-4000-8000-000000000002")});
    // This deletes the alias whose payload had won. The box survives because the first device's
    // alias is still live.
    EXPECT_EQ(cycle().applied_operations, 1u);
    EXPECT_EQ(rows(*pool, "SELECT id FROM boxes"), std::vector<std::string>{automatic});
    // Once no alias keeps it, the box goes.
    publish(kDevice1, {tombstone("box", "b1000000-0000-4000-8000-000000000001")});
    EXPECT_EQ(cycle().applied_operations, 1u);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM boxes"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_placement_aliases WHERE tombstone = 0"), "0");
}

TEST_F(AliasFolds, ThePlacementKindIsTheRecordedOneThenTheExactTextThenTheEnvelopesChoice) {
    const std::string canonical = derived_source();
    const std::string automatic = rules::derive_automatic_placement_id(kWorkspaceId, canonical).value();
    // A box as sent and the box id it must end up at: the derived automatic id, or its own id if
    // it counts as explicit.
    struct Case {
        const char* box;
        std::optional<std::string> kind;
        std::string lands_on;
    };
    // At most one unmarked box of a source becomes the automatic one, so ...01 does and ...02
    // keeps its own id. A marked kind is compared exactly: "Automatic" and "automatic " with a
    // trailing space do not match, and nothing is trimmed or folded.
    const std::vector<Case> cases = {
        {"b0000000-0000-4000-8000-000000000001", std::nullopt, automatic},  // smallest unmarked box of the source
        {"b0000000-0000-4000-8000-000000000002", std::nullopt, "b0000000-0000-4000-8000-000000000002"},
        {"b0000000-0000-4000-8000-000000000003", "Automatic", "b0000000-0000-4000-8000-000000000003"},
        {"b0000000-0000-4000-8000-000000000004", "automatic ", "b0000000-0000-4000-8000-000000000004"},
        {"b0000000-0000-4000-8000-000000000005", "explicit", "b0000000-0000-4000-8000-000000000005"},
        {"b0000000-0000-4000-8000-000000000006", "automatic", automatic},
    };
    std::vector<ws::EntityMutation> mutations = {upsert("room", kRoom, kRoomPayload),
                                                 upsert("source", kOld1, source_payload(kOld1, "Projects/Alpha"))};
    int x = 0;
    // x goes up by 2 for each case, so the first box has grid_x 2 and the sixth 12. The different
    // values show later which alias supplied the payload.
    for (const Case& c : cases) mutations.push_back(upsert("box", c.box, box_payload(c.box, kOld1, x += 2, c.kind)));
    // All six boxes go out in one envelope and so share one version. That leaves the alias id as
    // the tie-break between ...01 and ...06.
    publish(kDevice1, std::move(mutations));
    EXPECT_EQ(cycle().applied_operations, 1u);
    for (const Case& c : cases)
        EXPECT_EQ(one(*pool, std::string("SELECT canonical_placement_id FROM portable_placement_aliases WHERE "
                                         "alias_placement_id = '") +
                                 c.box + "'"),
                  c.lands_on)
            << c.box;
    // Six aliases but five boxes, because ...01 and ...06 share the automatic one.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM boxes"), "5");
    // Between equal versions the alias with the smaller id gives the box its payload.
    EXPECT_EQ(one(*pool, "SELECT grid_x FROM boxes WHERE id = '" + automatic + "'"), "2");

    // A recorded kind stays, whatever a later payload says.
    publish(kDevice1, {upsert("box", "b0000000-0000-4000-8000-000000000005",
                              box_payload("b0000000-0000-4000-8000-000000000005", kOld1, 0, "automatic"))});
    EXPECT_EQ(cycle().applied_operations, 1u);
    // Just the kind is held fixed. The rest of the later payload is applied, which is why grid_x
    // has moved from 10 to 0.
    EXPECT_EQ(one(*pool,
                  "SELECT portable_placement_kind || ',' || grid_x FROM boxes WHERE id = "
                  "'b0000000-0000-4000-8000-000000000005'"),
              "explicit,0");
}

TEST_F(AliasFolds, ADeletionOfAnIdNothingIsKnownOfWaitsForItsUpsert) {
    // The second device's upsert is the older one (a smaller clock, made without seeing the deletion);
    // the first device's folder sorts first, so its deletion is applied first.
    publish(kDevice2, {upsert("source", kOld1, source_payload(kOld1, "Projects/Alpha"))}, true);
    // Published second, so it has clock 2 against the upsert's 1. Both are sent with `alone`, so
    // neither has seen the other and the clock decides in favour of the deletion.
    publish(kDevice1,
            {upsert("room", kRoom, kRoomPayload), tombstone("source", kOld1),
             tombstone("box", "b0000000-0000-4000-8000-000000000009")},
            true);
    const std::string file2 = (root.path() / ".vantarel" / "changes" / kDevice2).string();
    // Hides the second device's changes for the first cycle, so the deletion is certain to be
    // applied while nothing is known of the id. The folder goes back before the second cycle.
    fs::rename(file2, root.path() / "aside");
    EXPECT_EQ(cycle().applied_operations, 1u);
    // The row has a tombstone but neither a canonical id nor a payload, since the deletion does
    // not say which folder the id meant. It must be kept all the same, or the older upsert would
    // later bring the source back.
    EXPECT_EQ(rows(*pool,
                   "SELECT alias_source_id, canonical_source_id IS NULL, tombstone, payload_json IS NULL FROM "
                   "portable_source_aliases"),
              std::vector<std::string>{std::string(kOld1) + "|1|1|1"});
    EXPECT_EQ(
        one(*pool,
            "SELECT count(*) FROM portable_placement_aliases WHERE canonical_placement_id IS NULL AND tombstone = 1"),
        "1");
    // The deletions are this device's versions too, as they are the sender's.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_entity_versions WHERE tombstone = 1"), "2");
    // The older upsert fills in the canonical id and loses to the deletion: no source appears.
    fs::rename(root.path() / "aside", file2);
    EXPECT_EQ(cycle().applied_operations, 1u);
    // The upsert loses, but the folder it names is still learnt from it: the alias now leads to
    // the canonical source while its tombstone stays.
    EXPECT_EQ(
        one(*pool, std::string("SELECT canonical_source_id FROM portable_source_aliases WHERE alias_source_id = '") +
                       kOld1 + "'"),
        derived_source());
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM folder_sources"), "0");
}

TEST_F(AliasFolds, ABoxWithoutATextSourceIsRejectedWithNothingWritten) {
    // The source reference is the number 7 and not text. The room in the same envelope is valid,
    // which lets the test see whether part of an envelope can get through.
    publish(kDevice1, {upsert("room", kRoom, kRoomPayload),
                       upsert("box", "b0000000-0000-4000-8000-000000000001",
                              R"({"color":"#AABBCC","folder_source_id":7,"grid_x":1,"grid_y":0,"grid_z":1,)"
                              R"("id":"b0000000-0000-4000-8000-000000000001","label_override":null,"room_id":")" +
                                  std::string(kRoom) + R"(","rotation_quarter_turns":0,"size_preset":"wide"})")});
    const auto result = cycle();
    EXPECT_EQ(result.applied_operations, 0u);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_placement_aliases"), "0");
    // The room is missing too: an envelope is applied as a whole or not at all, so one bad
    // mutation holds back the good ones before it.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM rooms WHERE id = '" + std::string(kRoom) + "'"), "0");
}

TEST_F(AliasFolds, ReferencesOfOtherKindsArePointedAtTheRecordedCanonicalIds) {
    // The second row has no canonical id, as after a deletion whose upsert has not arrived. A
    // reference to it must be left as it is and not replaced by nothing.
    exec_ok(*pool, std::string("INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, updated_at) "
                               "VALUES ('old-source', 'canonical-source', 1), ('unknown', NULL, 1)"));
    exec_ok(*pool,
            "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, updated_at) "
            "VALUES ('old-box', 'canonical-box', 1), ('canonical-source', 'third', 1)");
    struct Case {
        std::string payload;
        std::string expected;
    };
    // Box and source references are translated independently. An id without a recorded canonical
    // one stays, a reference that is not text is passed through, and no field is added to a
    // payload that lacks it.
    const std::vector<Case> cases = {
        {R"({"box_id":"old-box","folder_source_id":"old-source"})",
         R"({"box_id":"canonical-box","folder_source_id":"canonical-source"})"},
        {R"({"box_id":"new-box","folder_source_id":"unknown"})",
         R"({"box_id":"new-box","folder_source_id":"unknown"})"},
        {R"({"folder_source_id":7})", R"({"folder_source_id":7})"},
        {R"({"name":"x"})", R"({"name":"x"})"},
    };
    for (const Case& c : cases) {
        auto merged = on(*pool, [&](storage::Connection& connection) {
            return merge_alias_source_placements(connection, upsert("source_wall_poster", "p", c.payload));
        });
        ASSERT_TRUE(merged);
        // Compared in canonical form, so key order and spacing cannot make equal payloads differ.
        EXPECT_EQ(json::to_canonical(merged->payload->value()).value(), c.expected) << c.payload;
    }
    // One step only: a canonical id that is itself an alias elsewhere is not followed.
    auto resolved = on(*pool, [](storage::Connection& c) { return resolve_canonical_source_id(c, "old-source"); });
    EXPECT_EQ(*resolved, "canonical-source");
}

TEST_F(AliasFolds, ALocalSourceFoldedOntoAnIncomingOneTakesTheReferencesInsideStoredPayloadsAlong) {
    // This device registered the folder itself under an id of its own, with a box, and still has an
    // intent, a placement alias and a stored version naming it.
    const fs::path folder = root.path() / "Projects" / "Alpha";
    // The local row is stored with the locator and hash that the platform code gives for the real
    // folder. It therefore describes the same folder as the incoming source, although the two
    // share no id.
    const auto located = platform::resolve_source_locator(folder, false);
    ASSERT_TRUE(located);
    const std::string local = "c0000000-0000-4000-8000-00000000000c";
    const std::string box = "b0000000-0000-4000-8000-0000000000b0";
    exec_ok(*pool,
            std::string("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
                        "VALUES ('") +
                kRoom + "', 'Atelier', 1, 12, 9, 1, 1)");
    exec_ok(*pool,
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
            "updated_at, managed) VALUES ('" +
                local + "', 'linux', CAST('" + located->native_locator + "' AS BLOB), X'" +
                util::hex_lower(located->locator_hash) + "', 'Alpha', 1, 1, 1)");
    exec_ok(*pool,
            "INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, grid_z, "
            "created_at, updated_at) VALUES ('" +
                box + "', '" + kRoom + "', '" + local + "', '#AABBCC', 'wide', 4, 0, 4, 1, 1)");
    // The same text goes into the stored version, the placement alias and the intent. Each copy
    // holds the local source id inside its JSON, where updating the reference columns would not
    // reach it.
    const std::string payload = box_payload(box, local, 4, "explicit");
    // The digest starts as 32 zero bytes, so the check near the end can tell that it was computed
    // again for the rewritten text.
    exec_ok(*pool,
            "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, operation_id, "
            "payload_hash, vector_clock_json, tombstone, payload_json, updated_at) VALUES ('box', '" +
                box + "', 1, '" + kHere + "', '" + kHere + "', zeroblob(32), '{}', 0, '" + payload + "', 1)");
    // The second row, 'gone', has a reference column but no payload. It makes sure that the column
    // is updated even where there is no JSON to rewrite.
    exec_ok(*pool,
            "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
            "placement_kind, lamport_clock, device_id, operation_id, payload_json, updated_at) VALUES ('" +
                box + "', '" + box + "', '" + local + "', 'explicit', 1, 'x', 'y', '" + payload +
                "', 1), ('gone', 'gone', '" + local + "', 'explicit', 1, 'x', 'y', NULL, 1)");
    exec_ok(*pool,
            "INSERT INTO portable_box_placement_intents (entity_id, room_id, folder_source_id, size_preset, "
            "desired_grid_x, desired_grid_y, desired_grid_z, desired_rotation_quarter_turns, lamport_clock, device_id, "
            "operation_id, vector_clock_json, payload_json, updated_at) VALUES ('" +
                box + "', '" + kRoom + "', '" + local + "', 'wide', 4, 0, 4, 0, 1, '" + kHere + "', '" + kHere +
                "', '{}', '" + payload + "', 1)");

    // Another device sends the same folder.
    publish(kDevice1, {upsert("source", kOld1, source_payload(kOld1, "Projects/Alpha"))});
    EXPECT_EQ(cycle().applied_operations, 1u);
    const std::string canonical = derived_source();
    // One source is left, under the derived id: neither the local id nor the one the other device
    // sent survives as a row.
    EXPECT_EQ(rows(*pool, "SELECT id FROM folder_sources"), std::vector<std::string>{canonical});
    EXPECT_EQ(one(*pool, "SELECT folder_source_id FROM boxes"), canonical);
    // The column and the id inside the payload are checked together, since an intent whose two
    // references disagree would name two different sources.
    EXPECT_EQ(one(*pool,
                  "SELECT folder_source_id || ',' || json_extract(payload_json, '$.folder_source_id') FROM "
                  "portable_box_placement_intents"),
              canonical + "," + canonical);
    EXPECT_EQ(rows(*pool,
                   "SELECT alias_placement_id, canonical_source_id, json_extract(payload_json, '$.folder_source_id') "
                   "FROM portable_placement_aliases ORDER BY 1"),
              (std::vector<std::string>{box + "|" + canonical + "|" + canonical, "gone|" + canonical + "|NULL"}));
    // The stored version keeps its version and gets the digest of its new text.
    EXPECT_EQ(one(*pool,
                  "SELECT lamport_clock || ',' || json_extract(payload_json, '$.folder_source_id') || ',' || "
                  "(payload_hash = zeroblob(32)) FROM portable_entity_versions WHERE entity_id = '" +
                      box + "'"),
              "1," + canonical + ",0");
    // The local id becomes an alias like the ids from other devices, so a reference that still
    // uses it can be resolved.
    EXPECT_EQ(
        one(*pool, "SELECT canonical_source_id FROM portable_source_aliases WHERE alias_source_id = '" + local + "'"),
        canonical);
}

// More change files than one cycle reads, two devices each answering the other's last change: cycles
// until quiet apply every one of them, once, in a few cycles.
TEST_F(AliasFolds, ThreeThousandFilesConverge) {
    const auto light = [](int x) {
        return R"({"grid_x":)" + std::to_string(x) + R"(,"grid_z":6,"id":")" + std::string(kLight) +
               R"(","room_id":")" + kRoom + R"("})";
    };
    // The first file also carries the room, so the light has a room to stand in when it is
    // applied.
    publish(kDevice1, {upsert("room", kRoom, kRoomPayload), upsert("light", kLight, light(0))});
    // Even numbers go to the first device and odd ones to the second. Together with the file above
    // this makes 3000, or 1500 each. Each envelope has seen all before it, so the files form one
    // chain across the two folders.
    for (int i = 1; i < 3000; ++i) publish(i % 2 == 0 ? kDevice1 : kDevice2, {upsert("light", kLight, light(i % 12))});
    int cycles = 0;
    std::uint64_t applied = 0;
    for (;;) {
        const auto result = cycle();
        ++cycles;
        applied += result.applied_operations;
        // A cycle that applies nothing means everything has been read. The count stops the loop
        // after eleven cycles, so files that are never applied fail the test instead of hanging
        // it.
        if (result.applied_operations == 0 || cycles > 10) break;
    }
    // An exact total: a file applied twice would push it above 3000, and one skipped would leave
    // it below.
    EXPECT_EQ(applied, 3000u);
    // Three is the least possible if one cycle cannot read all the files: two that apply something
    // and a last one that finds nothing.
    EXPECT_GE(cycles, 3);
    EXPECT_EQ(one(*pool, std::string("SELECT count(*) FROM portable_applied_operations WHERE device_id IN ('") +
                             kDevice1 + "', '" + kDevice2 + "')"),
              "3000");
    // The last change has i = 2999, and 2999 - 249 * 12 = 11. Any other value would mean that an
    // earlier change was applied over a later one.
    EXPECT_EQ(one(*pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"),
              std::to_string(2999 % 12));
}

TEST(SourceRebinding, PayloadRewritesKeepTheNewIdAndRefuseAThird) {
    struct Case {
        // Chooses the function: true rewrites the ids of a source's own payload, false the
        // folder_source_id in a payload that refers to a source.
        bool source_payload;
        std::string text;
        std::optional<std::string> expected;  // none: refused
        ErrorKind error = ErrorKind::CorruptData;
    };
    // A payload that already has the new id is accepted, so a rewrite can be repeated. The output
    // is canonical JSON, with sorted keys and no spaces. A portableSourceId that is not text is
    // kept, but a folder_source_id that is not text is refused. Text that does not parse gives
    // InvalidWorkspaceMetadata, unlike the other refusals.
    const std::vector<Case> cases = {
        {false, R"({"folder_source_id":"old", "b":1})", R"({"b":1,"folder_source_id":"new"})"},
        {false, R"({ "folder_source_id" : "new" })", R"({"folder_source_id":"new"})"},
        {false, R"({"folder_source_id":"third"})", std::nullopt},
        {false, R"({"folder_source_id":3})", std::nullopt},
        {false, R"([1])", std::nullopt},
        {false, R"({"folder_source_id":)", std::nullopt, ErrorKind::InvalidWorkspaceMetadata},
        {true, R"({"id":"old","portableSourceId":"old"})", R"({"id":"new","portableSourceId":"new"})"},
        {true, R"({"id":"old"})", R"({"id":"new"})"},
        {true, R"({"id":"old","portableSourceId":5})", R"({"id":"new","portableSourceId":5})"},
        {true, R"({"id":"third"})", std::nullopt},
        {true, R"({"id":"old","portableSourceId":"third"})", std::nullopt},
    };
    for (const Case& c : cases) {
        auto out = c.source_payload ? rewrite_source_payload_ids(c.text, "old", "new")
                                    : rewrite_payload_source_reference(c.text, "old", "new");
        if (c.expected) {
            ASSERT_TRUE(out) << c.text;
            EXPECT_EQ(*out, *c.expected);
        } else {
            ASSERT_FALSE(out) << c.text;
            EXPECT_EQ(out.error().kind(), c.error) << c.text;
        }
    }
}

TEST(AliasVersionsTest, ARowWithoutVersionIsNotLiveAndAnEmptyListHasNoWinner) {
    TempDir dir;
    storage::PoolHandle pool = fresh_pool(dir, "local.sqlite3", false);
    // Sets just the ids and the time, so the version columns keep what the table gives them by
    // default.
    exec_ok(
        *pool,
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, updated_at) VALUES ('a', 'c', 1)");
    auto versions =
        on(*pool, [](storage::Connection& c) { return canonical_alias_versions(c, AliasTable::Sources, "c"); });
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->size(), 1u);
    const AliasVersion& bare = versions->front();
    EXPECT_EQ(bare.version.key.device_id, "");
    EXPECT_EQ(bare.version.key.operation_id, "");
    EXPECT_FALSE(bare.tombstone);
    // Not deleted and yet not live: a row has to have a version before it can keep a source.
    // Testing the tombstone alone would count this one.
    EXPECT_FALSE(bare.live());
    EXPECT_TRUE(live_alias_versions(*versions).empty());
    EXPECT_FALSE(choose_winning_alias_version({}));
    // Gives the row a Lamport clock and a vector clock with the count -1, which no device can have
    // seen.
    exec_ok(*pool, "UPDATE portable_source_aliases SET lamport_clock = 0, vector_clock_json = '{\"x\":-1}'");
    auto bad = on(*pool, [](storage::Connection& c) { return canonical_alias_versions(c, AliasTable::Sources, "c"); });
    // One unreadable clock fails the whole list. If the row were skipped, a source could seem to
    // have fewer aliases than it does.
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
}

}  // namespace
}  // namespace vantarel::portable::sync
