// Publishing the outbox as change files: what an envelope holds, how many rows go into one, which sequence
// it takes, and that a crash at any step publishes the same envelope again and never another under its
// number.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "platform/file_faults.hpp"
#include "portable/envelope_checks.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/outbox.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/sealed_documents.hpp"
#include "portable/workspace_documents.hpp"
#include "records/workspace/document.hpp"
#include "support/image_bytes.hpp"
#include "sync_test_support.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using namespace testing;

// Devices other than this one, used to seed clock and tombstone rows.
constexpr const char* kPeerA = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kPeerB = "bbbbbbbb-0000-4000-8000-000000000002";

// Each test starts with a world whose twelve rows already wait in the outbox, so a test that
// counts mutations either expects those twelve or empties the outbox first. The database and the
// workspace lie in separate temporary folders, which lets a test swap in a fresh workspace while
// the database stays.
class Publication : public ::testing::Test {
protected:
    TempDir dir;
    TempDir root_dir;
    ActiveWorkspaceLayout workspace = workspace_at(root_dir.path());
    // Declared after both folders and so destroyed before them: the pool is gone before the folder
    // that holds its database.
    storage::PoolHandle pool;

    void SetUp() override { pool = fresh_pool(dir, "local.sqlite3", true); }

    fs::path own_folder() const { return workspace.metadata_root / "changes" / kDevice; }

    // Names begin with the sequence padded to twenty digits, so sorting them as text gives the
    // order of publication and index 0 is the lowest sequence. The directory iterator throws if
    // the folder does not exist; a caller unsure of that has to ask first.
    std::vector<std::string> own_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(own_folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A file that cannot be read is recorded as a failure and gives back an empty envelope, so the
    // test goes on to its own checks instead of dereferencing an error.
    ws::ChangeEnvelope file_envelope(const std::string& name) const {
        auto envelope = read_envelope_file_bounded(own_folder() / name, kChangeFileCap);
        EXPECT_TRUE(envelope);
        return envelope ? *envelope : ws::ChangeEnvelope{};
    }

    // The outbox holds a thousand new lights and nothing else: two envelopes' worth.
    void queue_a_thousand_lights() {
        // Clearing comes first, since the starting world's rows would otherwise be packed along
        // with the lights. The insert then fills the outbox by itself, as the database records a
        // row for each new light. The ids are padded, light-0000 to light-0999, so their text
        // order is their order of insertion.
        exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
        exec_ok(*pool, std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                                   "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
                                   "SELECT printf('light-%04d', i), '") +
                           kRoom + "', i, 100, 1, 1 FROM n");
    }

    // Gives the number of envelopes published. That is 0 both for an empty outbox and for a
    // failure, but a failure is also recorded here with its log text, so callers need to check
    // only the count.
    std::uint32_t publish() {
        auto published = publish_local_changes(*pool, workspace);
        EXPECT_TRUE(published) << (published ? "" : published.error().log_text());
        return published ? published->published : 0;
    }
};

TEST_F(Publication, NothingToPublishChangesNothing) {
    exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
    const auto before = rows(*pool, "SELECT * FROM portable_sync_status");
    // An empty outbox is a success that holds no envelope, hence two checks: one on the result and
    // one on what it holds. No sequence number is taken, as the unchanged status row shows.
    auto built = build_change_publication(*pool, workspace);
    ASSERT_TRUE(built);
    EXPECT_FALSE(*built);
    EXPECT_EQ(rows(*pool, "SELECT * FROM portable_sync_status"), before);
    EXPECT_TRUE(own_files().empty());
}

TEST_F(Publication, TheWorldIsPublishedAsOneValidEnvelopeAndItsBookkeepingSettled) {
    ASSERT_EQ(publish(), 1u);
    const auto files = own_files();
    ASSERT_EQ(files.size(), 1u);
    const ws::ChangeEnvelope envelope = file_envelope(files[0]);
    EXPECT_TRUE(validate_change_envelope(envelope, kWorkspaceId));
    EXPECT_TRUE(verify_change_file_location(own_folder() / files[0], envelope));
    EXPECT_EQ(envelope.sequence, 1u);
    EXPECT_EQ(envelope.lamport_clock, 1u);
    // The device's own entry is the sequence of this very envelope, not that of the one before it.
    EXPECT_EQ(envelope.vector_clock, (ws::VectorClock{{kDevice, 1}}));
    EXPECT_EQ(envelope.mutations.size(), 12u);
    for (const ws::EntityMutation& m : envelope.mutations) EXPECT_EQ(m.kind, ws::MutationKind::Upsert) << m.entity_kind;

    // The source travels without its native path, which lies outside the workspace folder.
    const auto source = std::find_if(envelope.mutations.begin(), envelope.mutations.end(),
                                     [](const ws::EntityMutation& m) { return m.entity_kind == "source"; });
    ASSERT_NE(source, envelope.mutations.end());
    EXPECT_EQ(json::to_canonical(source->payload->value()).value(),
              std::string(R"({"binding":{"kind":"external"},"displayName":"Notes","id":")") + kSource +
                  R"(","managed":false,"portableIdentityVersion":1,"portableSourceId":")" + kSource +
                  R"(","sourceKind":"directory"})");

    // Both tables are cleared once the envelope is settled. A row left in the pending table would
    // be published again by the next call, and one left in the outbox would go into another
    // envelope.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_entity_versions WHERE tombstone = 0"), "12");
    // Every version row holds its payload's canonical text and that text's digest.
    for (const ws::EntityMutation& m : envelope.mutations) {
        const std::string text = json::to_canonical(m.payload->value()).value();
        EXPECT_EQ(rows(*pool,
                       "SELECT payload_json, lower(hex(payload_hash)) FROM portable_entity_versions WHERE "
                       "entity_kind = '" +
                           m.entity_kind + "' AND entity_id = '" + m.entity_id + "'"),
                  std::vector<std::string>{text + "|" + util::hex_lower(util::ByteView(util::sha256(text)))})
            << m.entity_kind;
        // The placement intent of the box keeps the same canonical text as its version row, so
        // both have to come from one payload.
        if (m.entity_kind == "box") {
            EXPECT_EQ(one(*pool, "SELECT payload_json FROM portable_box_placement_intents"), text);
        }
    }
    // The sequence and the Lamport clock have both gone from 0 to 1. The status still reads
    // publishing_changes when the call returns; the publication itself does not move it on.
    EXPECT_EQ(rows(*pool, "SELECT local_sequence, lamport_clock, status FROM portable_sync_status"),
              std::vector<std::string>{"1|1|publishing_changes"});
    // This device gets a clock row just as a peer would, holding the sequence and the Lamport
    // clock of the envelope it has published.
    EXPECT_EQ(rows(*pool, "SELECT device_id, highest_sequence, highest_lamport FROM portable_device_clocks"),
              std::vector<std::string>{std::string(kDevice) + "|1|1"});
    // The device's own envelope is entered as applied, under the digest that the file carries.
    EXPECT_EQ(rows(*pool, "SELECT device_id, sequence, lower(hex(envelope_hash)) FROM portable_applied_operations"),
              std::vector<std::string>{std::string(kDevice) + "|1|" + envelope.integrity_sha256});
    EXPECT_EQ(rows(*pool,
                   "SELECT entity_id, room_id, placement_kind, size_preset, desired_grid_x, desired_grid_z, "
                   "desired_rotation_quarter_turns, materialized FROM portable_box_placement_intents"),
              std::vector<std::string>{std::string(kBox) + "|" + kRoom + "|automatic|wide|3|4|2|1"});
}

// A source below the workspace folder travels as its path relative to the folder, unless a peer could not
// decode that path: then it travels as external, as one outside the folder does.
TEST_F(Publication, ASourceBelowTheWorkspaceFolderPublishesItsRelativePath) {
    // 'P' is U+0050 and is written low byte first as 5000, 'r' as 7200: four digits for each
    // UTF-16 unit. The second case holds the name a\b, which is a single name on Linux, while on
    // Windows a backslash separates folders, so it cannot travel as one component.
    const struct {
        const char* id;
        std::vector<std::string> names;
        const char* binding;
    } cases[] = {
        // "Projects" and "Alpha" as the hexadecimal of their UTF-16LE bytes.
        {"cccccccc-0000-4000-8000-000000000003",
         {"Projects", "Alpha"},
         R"({"kind":"workspace_relative","relativePath":{"components":["500072006f006a006500630074007300","41006c00700068006100"],"encoding":"windows-utf16le-hex"}})"},
        {"cccccccc-0000-4000-8000-000000000004", {"Projects", "a\\b"}, R"({"kind":"external"})"},
    };
    for (const auto& c : cases) {
        // Leaves the new source as the only queued row, which is why the envelope holds exactly
        // one mutation.
        exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
        fs::path location = workspace.managed_root;
        for (const std::string& name : c.names) location /= name;
        exec_ok(*pool,
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
                "updated_at, managed) VALUES ('" +
                    std::string(c.id) + "', 'linux', CAST('" + location.string() +
                    "' AS BLOB), randomblob(32), 'Alpha', 1, 1, 1)");
        // The number of files already there is also the index of the next one, because names sort
        // by sequence: 0 in the first pass, 1 in the second. The folder's existence is asked first
        // because own_files throws without it.
        const std::size_t before = fs::exists(own_folder()) ? own_files().size() : 0;
        ASSERT_EQ(publish(), 1u) << c.names.back();
        const ws::ChangeEnvelope envelope = file_envelope(own_files()[before]);
        ASSERT_EQ(envelope.mutations.size(), 1u) << c.names.back();
        EXPECT_EQ(json::to_canonical(*envelope.mutations[0].payload->value().find("binding")).value(), c.binding)
            << c.names.back();
    }
}

TEST_F(Publication, AThousandRowsGoIntoTwoEnvelopesInQueueOrder) {
    queue_a_thousand_lights();
    ASSERT_EQ(publish(), 2u);
    const auto files = own_files();
    ASSERT_EQ(files.size(), 2u);
    const ws::ChangeEnvelope first = file_envelope(files[0]);
    const ws::ChangeEnvelope second = file_envelope(files[1]);
    // The queue is cut at 512 rows, which leaves 1000 - 512 = 488. There is no gap or overlap at
    // the cut: the first envelope ends with light-0511 and the second begins with light-0512.
    ASSERT_EQ(first.mutations.size(), 512u);
    ASSERT_EQ(second.mutations.size(), 488u);
    EXPECT_EQ(first.mutations.front().entity_id, "light-0000");
    EXPECT_EQ(first.mutations.back().entity_id, "light-0511");
    EXPECT_EQ(second.mutations.front().entity_id, "light-0512");
    // Each envelope takes a sequence and a Lamport step of its own, even when one call publishes
    // both.
    EXPECT_EQ(second.sequence, 2u);
    EXPECT_EQ(second.vector_clock, (ws::VectorClock{{kDevice, 2}}));
    EXPECT_EQ(second.lamport_clock, 2u);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
}

// The retirement of one envelope and the storing of the next commit together; a next envelope that
// cannot be built leaves the one before it retired all the same, and the failure is the publication's.
TEST_F(Publication, AnEnvelopeThatCannotBeBuiltLeavesTheOneBeforeItPublished) {
    queue_a_thousand_lights();
    // The id ends in the control character 1, and no light of that id exists. The row is queued
    // last, as number 1001, so the first 512 rows still make a good envelope and only the second
    // cannot be built.
    exec_ok(*pool,
            "INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, "
            "updated_at) VALUES ('light', 'light-' || char(1), 0, 1, 1, 1)");
    const auto refused = publish_local_changes(*pool, workspace);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    ASSERT_EQ(own_files().size(), 1u);
    EXPECT_EQ(file_envelope(own_files()[0]).mutations.size(), 512u);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
    // The failed build has not used up sequence 2, so no gap arises: the next good envelope takes
    // it below.
    EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "1");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_entity_versions"), "512");
    // Of 1001 rows 512 are retired; the 488 other lights and the bad row are left.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "489");

    // Removing the bad row is all it takes. The next call goes on at light-0512, and the envelope
    // already published is not built again.
    exec_ok(*pool, "DELETE FROM portable_workspace_outbox WHERE entity_id = 'light-' || char(1)");
    ASSERT_EQ(publish(), 1u);
    const auto files = own_files();
    ASSERT_EQ(files.size(), 2u);
    const ws::ChangeEnvelope second = file_envelope(files[1]);
    EXPECT_EQ(second.sequence, 2u);
    EXPECT_EQ(second.mutations.size(), 488u);
    EXPECT_EQ(second.mutations.front().entity_id, "light-0512");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_entity_versions"), "1000");
}

TEST_F(Publication, SequenceAndClocksFollowTheDevicesSeen) {
    // The new sequence is the local one plus one, 4 + 1 = 5. The Lamport clock is one more than
    // the highest seen, whether the local 10 or the peers' 12 and 2, so 13. The vector clock takes
    // each peer's highest sequence, 7 and 3, not its Lamport value.
    exec_ok(*pool, std::string("INSERT INTO portable_device_clocks VALUES ('") + kPeerA + "', 7, 12, 1), ('" + kPeerB +
                       "', 3, 2, 1); UPDATE portable_sync_status SET local_sequence = 4, lamport_clock = 10");
    ASSERT_EQ(publish(), 1u);
    const ws::ChangeEnvelope envelope = file_envelope(own_files()[0]);
    EXPECT_EQ(envelope.sequence, 5u);
    EXPECT_EQ(envelope.lamport_clock, 13u);
    EXPECT_EQ(envelope.vector_clock, (ws::VectorClock{{kPeerA, 7}, {kPeerB, 3}, {kDevice, 5}}));
}

TEST_F(Publication, EditsAfterPackingArePublishedAgainAndDeletionsAsTombstones) {
    // Building and publishing are called separately to open a gap between them in which the world
    // can change; publish_local_changes does both in one call.
    auto pending = build_change_publication(*pool, workspace);
    ASSERT_TRUE(pending && *pending);
    // Edited after packing: its row stays for the next envelope. Deleted unseen: published as a tombstone.
    exec_ok(*pool, std::string("UPDATE plan_lights SET grid_x = 9 WHERE id = '") + kLight + "'");
    exec_ok(*pool, std::string("DELETE FROM floor_lines WHERE id = '") + kLine + "'");
    // Retiring goes by generation: rows still at the generation they were packed with leave the
    // outbox, while the two recorded again now stand at 2 and stay. If packed rows were simply
    // deleted by entity, the edit and the deletion would be lost.
    ASSERT_TRUE(publish_pending_publication(*pool, workspace, **pending));
    EXPECT_EQ(rows(*pool, "SELECT entity_kind, tombstone, generation FROM portable_workspace_outbox ORDER BY id"),
              (std::vector<std::string>{"light|0|2", "floor_line|1|2"}));
    ASSERT_EQ(publish(), 1u);
    const ws::ChangeEnvelope second = file_envelope(own_files()[1]);
    ASSERT_EQ(second.mutations.size(), 2u);
    // The second envelope carries the edited value, since its payload is built anew and not taken
    // from the first one.
    EXPECT_EQ(second.mutations[0].payload->value().find("grid_x")->as_uint(), 9u);
    EXPECT_EQ(second.mutations[1].kind, ws::MutationKind::Tombstone);
    // The version row of a deleted entity is kept and turned into a tombstone: its payload goes,
    // but its hash column still holds a value.
    EXPECT_EQ(
        rows(*pool, std::string(
                        "SELECT tombstone, quote(payload_json), lower(hex(payload_hash)) FROM portable_entity_versions "
                        "WHERE entity_id = '") +
                        kLine + "'"),
        // SHA-256 of the nine bytes "tombstone".
        std::vector<std::string>{"1|NULL|9be4d820aca910ba177fcfeeab2762afefa4b7888e4a92f25fec0032a5688078"});
    EXPECT_EQ(one(*pool, std::string("SELECT count(*) FROM portable_tombstones WHERE entity_id = '") + kLine + "'"),
              "1");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
}

// Every re-created entity of the envelope loses its tombstone, the others keep theirs (an entity of
// another kind under the same id among them), and a deletion in the same envelope gets its own; with few
// tombstones in the database and with many.
TEST_F(Publication, ReCreatedEntitiesLoseTheirTombstonesAndDeletionsGainTheirs) {
    // The second round adds 1100 unrelated tombstones, far more than the 38 mutations of the
    // envelope. The outcome has to be the same.
    for (const int others : {0, 1100}) {
        // The first round deletes this line, so it is put back for the second. In the first round
        // it is there already and the insert is ignored.
        exec_ok(*pool, std::string("INSERT OR IGNORE INTO floor_lines (id, room_id, start_grid_x, start_grid_z, "
                                   "end_grid_x, end_grid_z, color, created_at, updated_at) VALUES ('") +
                           kLine + "', '" + kRoom + "', 0, 0, 3, 0, '#FFFFFF', 100, 100)");
        exec_ok(*pool, "DELETE FROM portable_workspace_outbox; DELETE FROM portable_tombstones");
        // Forty light tombstones, 00 to 39, stand against the 37 lights created below, 00 to 36,
        // so exactly 37, 38 and 39 have to keep theirs.
        exec_ok(*pool, std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                                   "INSERT INTO portable_tombstones SELECT 'light', printf('light-%02d', i), 3, '") +
                           kPeerA + "', '" + kPeerB + "', 1 FROM n");
        // The light "gone" is not created again, and the segment shares its id with a light that
        // is. Matching by id alone would take the segment's tombstone away too.
        exec_ok(*pool, std::string("INSERT INTO portable_tombstones VALUES ('light', 'gone', 3, '") + kPeerA + "', '" +
                           kPeerB + "', 1), ('segment', 'light-01', 3, '" + kPeerA + "', '" + kPeerB + "', 1)");
        if (others > 0)
            exec_ok(*pool, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(others - 1) +
                               ") INSERT INTO portable_tombstones SELECT 'room', printf('old-%04d', i), 3, '" + kPeerA +
                               "', '" + kPeerB + "', 1 FROM n");
        exec_ok(*pool, "DELETE FROM plan_lights WHERE id LIKE 'light-%'");
        // Deleting the lights of the round before puts them into the outbox. Emptied here, it
        // holds just the 37 new lights and the deleted line, which fit into one envelope.
        exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
        exec_ok(*pool, std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 36) "
                                   "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
                                   "SELECT printf('light-%02d', i), '") +
                           kRoom + "', i, 100, 1, 1 FROM n");
        exec_ok(*pool, std::string("DELETE FROM floor_lines WHERE id = '") + kLine + "'");
        ASSERT_EQ(publish(), 1u) << others;
        EXPECT_EQ(rows(*pool,
                       "SELECT entity_kind || ':' || entity_id FROM portable_tombstones WHERE entity_kind <> 'room' "
                       "ORDER BY 1"),
                  (std::vector<std::string>{std::string("floor_line:") + kLine, "light:gone", "light:light-37",
                                            "light:light-38", "light:light-39", "segment:light-01"}))
            << others;
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_tombstones WHERE entity_kind = 'room'"),
                  std::to_string(others));
        EXPECT_EQ(one(*pool,
                      "SELECT count(*) FROM portable_entity_versions WHERE tombstone = 0 AND entity_id LIKE "
                      "'light-%'"),
                  "37");
    }
}

// Retiring 100 packed outbox rows, whatever happened to the queue between packing and finalising: only
// rows recorded again (or recorded first) meanwhile stay, with their generation.
TEST_F(Publication, OnlyRowsRecordedAfterPackingStayInTheOutbox) {
    struct Case {
        const char* meanwhile;
        std::vector<std::string> left;
    };
    // A row first recorded meanwhile has generation 1, and a packed row recorded again rises to 2.
    // The update picks numbers divisible by 30: substr(id, 7) of light-30 is "30", so 0, 30, 60
    // and 90 stay and the 96 others go. The first case changes nothing and shows that an
    // undisturbed queue is emptied.
    const std::vector<Case> cases{
        {"SELECT 1", {}},
        {"INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('light-new', "
         "'11111111-1111-4111-8111-111111111111', 1, 9, 1, 1)",
         {"light-new|1"}},
        {"UPDATE plan_lights SET grid_z = 7 WHERE CAST(substr(id, 7) AS INTEGER) % 30 = 0",
         {"light-00|2", "light-30|2", "light-60|2", "light-90|2"}},
        {"DELETE FROM plan_lights WHERE id = 'light-99'", {"light-99|2"}},
    };
    for (const Case& c : cases) {
        exec_ok(*pool, "DELETE FROM portable_workspace_outbox; DELETE FROM plan_lights WHERE id LIKE 'light-%'");
        // The deletion of the previous case's lights is itself recorded in the outbox, so it is
        // emptied once more. Otherwise the count of 100 mutations below would not hold.
        exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
        exec_ok(*pool, std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
                                   "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
                                   "SELECT printf('light-%02d', i), '") +
                           kRoom + "', i, 100, 1, 1 FROM n");
        auto pending = build_change_publication(*pool, workspace);
        ASSERT_TRUE(pending && *pending) << c.meanwhile;
        ASSERT_EQ((*pending)->envelope.mutations.size(), 100u);
        exec_ok(*pool, c.meanwhile);
        ASSERT_TRUE(publish_pending_publication(*pool, workspace, **pending)) << c.meanwhile;
        EXPECT_EQ(rows(*pool, "SELECT entity_id, generation FROM portable_workspace_outbox ORDER BY entity_id"), c.left)
            << c.meanwhile;
    }
}

TEST_F(Publication, AnotherEnvelopeUnderTheSameNameBlocksEveryCycle) {
    auto pending = build_change_publication(*pool, workspace);
    ASSERT_TRUE(pending && *pending);
    // The sequence and the operation stay the same, hence the same file name, and only the
    // creation time differs. The digest is made anew, so the file in the way is a properly sealed
    // envelope and not a damaged one.
    ws::ChangeEnvelope other = (*pending)->envelope;
    other.created_at = "2020-01-01T00:00:00.000Z";
    other.integrity_sha256 = util::hex_lower(util::ByteView(*envelope_integrity_digest(other)));
    const fs::path name = change_file_path(workspace.managed_root, kDevice, other.sequence, other.operation_id);
    ASSERT_TRUE(write_workspace_document(workspace.managed_root, kDevice, name, other, kChangeFileCap));
    // The conflict comes back as a successful result with a flag, not as an error, so callers have
    // to look at sequence_conflict. The second cycle shows that the block holds and that the first
    // one settled nothing.
    for (int cycle = 0; cycle < 2; ++cycle) {
        auto published = publish_local_changes(*pool, workspace);
        ASSERT_TRUE(published) << published.error().log_text();
        EXPECT_TRUE(published->sequence_conflict);
        EXPECT_EQ(published->published, 0u);
        EXPECT_FALSE(published->drained);
    }
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "1");
    // Outbox rows are retired only when their envelope is settled, so all twelve are still there
    // beside the pending envelope.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "12");
}

// The change file is read back from its temporary before the move and compared with the envelope meant:
// a file that reads back as another envelope, as no document at all, or as the bytes meant with one more
// or one fewer, never takes the change file's name, and the stored envelope is published once the disk
// behaves.
TEST_F(Publication, AChangeFileThatReadsBackOtherwiseIsNeverMovedIntoPlace) {
    auto pending = build_change_publication(*pool, workspace);
    ASSERT_TRUE(pending && *pending);
    ws::ChangeEnvelope other = (*pending)->envelope;
    other.lamport_clock += 1;
    const std::string other_file = *ws::to_indented_finite(other);
    const std::string meant = *ws::to_indented_finite((*pending)->envelope);
    // The text with one more newline still parses as the same envelope. It is refused only because
    // the bytes themselves are compared, not just the envelope read from them.
    for (const std::string& on_disk : {other_file, std::string("{"), meant + "\n", meant.substr(0, meant.size() - 1)}) {
        SCOPED_TRACE(on_disk.substr(0, 20));
        const fs::path temporary = device_temporary_dir(workspace.managed_root, kDevice);
        // The action runs when the temporary is closed, after it was written and before it is read
        // back, and overwrites the regular files in the device's temporary folder. The fault ends
        // with the loop body, so the publication after the loop meets a normal disk.
        platform::ScopedFileFault altered(
            platform::FileFault{platform::FileStep::CloseFile, 0, "", 0, true, [&] {
                                    for (const auto& entry : fs::directory_iterator(temporary))
                                        if (entry.is_regular_file())
                                            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << on_disk;
                                }});
        auto published = publish_local_changes(*pool, workspace);
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
        // One step means that a single file was closed: the write is not tried again within the
        // same call.
        EXPECT_EQ(altered.steps(), 1u);
        EXPECT_TRUE(own_files().empty());
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "1");
    }
    ASSERT_EQ(publish(), 1u);
    const auto files = own_files();
    ASSERT_EQ(files.size(), 1u);
    // Equal to the envelope built at the start, with its operation id and creation time. Four
    // refusals did not make the publication build a new one.
    EXPECT_EQ(file_envelope(files[0]), (*pending)->envelope);
}

// A change file larger than the cap every reader holds it to is not written.
TEST_F(Publication, AnEnvelopeOverTheChangeFileCapIsNeverWritten) {
    auto pending = build_change_publication(*pool, workspace);
    ASSERT_TRUE(pending && *pending);
    ws::ChangeEnvelope large = (*pending)->envelope;
    // This id alone is as long as the cap, so the file exceeds it with anything written around it.
    // Sealing again below makes the digest match, which leaves the size as the only thing to
    // refuse.
    large.mutations[0].entity_id = std::string(kChangeFileCap, 'x');
    const auto seal = seal_record(large);
    ASSERT_TRUE(seal);
    const fs::path file = change_file_path(workspace.managed_root, kDevice, large.sequence, large.operation_id);
    auto written = write_sealed_workspace_document(workspace.managed_root, kDevice, file, large, kChangeFileCap);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::PortableWorkspaceLimitExceeded);
    EXPECT_TRUE(own_files().empty());
    // The temporary folder is empty as well, so the refusal leaves no partial file behind.
    EXPECT_TRUE(fs::is_empty(device_temporary_dir(workspace.managed_root, kDevice)));
}

// A row whose envelope no reader would take (a text past the readers' limit, text that is not UTF-8, an
// integer past 2^53) is refused while the envelope is built: nothing is stored or written and the outbox
// keeps the row, which is published once it is mended.
TEST_F(Publication, AnEnvelopeNoReaderWouldTakeIsNeverStored) {
    struct Case {
        const char* what;
        // An SQL assignment, put after SET in the update of the room below.
        std::string change;
        ErrorKind kind;
    };
    // Each value lies just past its limit or rule: one byte more than a text may have; the byte
    // FF, which does not occur in UTF-8; and 9007199254740993, which is 2^53 + 1 and would become
    // 9007199254740992 as a double.
    const std::vector<Case> cases = {
        {"a text past the limit", "name = '" + std::string(kMaxJsonStringBytes + 1, 'x') + "'",
         ErrorKind::PortableWorkspaceLimitExceeded},
        {"a text that is not UTF-8", "name = CAST(X'4FFF' AS TEXT)", ErrorKind::InvalidWorkspaceMetadata},
        {"an integer past 2^53", "sort_order = 9007199254740993", ErrorKind::InvalidWorkspaceMetadata},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec_ok(*pool, "UPDATE rooms SET " + c.change + " WHERE id = '" + std::string(kRoom) + "'");
        // Counted after the update, which may itself record the room, so the later comparison
        // shows only what the refused publication did.
        const std::string queued = one(*pool, "SELECT count(*) FROM portable_workspace_outbox");
        auto published = publish_local_changes(*pool, workspace);
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().kind(), c.kind);
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
        // No sequence number is spent on a refused envelope: the one published after the loop is
        // the first.
        EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "0");
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), queued);
        EXPECT_TRUE(own_files().empty());
        EXPECT_TRUE(fs::is_empty(device_temporary_dir(workspace.managed_root, kDevice)));
        // Mended before the next case, as an earlier bad value in the same room could otherwise be
        // what refuses the later one. The last mending lets the publication after the loop
        // succeed.
        exec_ok(*pool, "UPDATE rooms SET name = 'Mended', sort_order = 0 WHERE id = '" + std::string(kRoom) + "'");
    }
    ASSERT_EQ(publish(), 1u);
    const ws::ChangeEnvelope envelope = file_envelope(own_files()[0]);
    EXPECT_TRUE(validate_change_envelope(envelope, kWorkspaceId));
}

// A change folder or asset store that another program replaced by a link to elsewhere is not written
// through: the publication fails, nothing appears outside the workspace folder and nothing is used up.
TEST_F(Publication, LinkedFoldersAreNotWrittenThrough) {
    const auto image = ::vantarel::testing::images::png(4, 4);
    // Gives the publication an image to store, so that the asset folder matters as well as the
    // change folder. The asset adds one row to the twelve of the starting world, hence the 13
    // below. Its size and digest are computed from the same bytes that are inserted.
    exec_ok(*pool,
            "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
            "bytes, created_at, updated_at) VALUES ('asset-1', 'normal', '" +
                std::string(kPoster) + "', 'image/png', " + std::to_string(image.size()) + ", X'" +
                util::hex_lower(util::ByteView(util::sha256(util::ByteView(image.data(), image.size())))) +
                "', 4, 4, X'" + util::hex_lower(util::ByteView(image.data(), image.size())) + "', 1, 1)");
    for (const fs::path& linked : {own_folder(), workspace.metadata_root / "assets" / "sha256"}) {
        SCOPED_TRACE(linked.string());
        TempDir outside;
        TempDir again;
        const ActiveWorkspaceLayout fresh = workspace_at(again.path());
        // The linked folders are named within the fixture's workspace and carried over to a fresh
        // one by their path relative to the metadata root. The database is shared by both rounds,
        // so the first refusal has to leave it as it was.
        const fs::path target = fresh.metadata_root / linked.lexically_relative(workspace.metadata_root);
        fs::remove_all(target);
        fs::create_directory_symlink(outside.path(), target);
        auto published = publish_local_changes(*pool, fresh);
        ASSERT_FALSE(published);
        EXPECT_TRUE(fs::is_empty(outside.path()));
        // The sequence is still 0 because the link is found before an envelope is stored. In the
        // next test the link appears only later, when the stored envelope has already taken its
        // number.
        EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "0");
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "13");
    }
}

// The layout is checked whole before a publication's first file; a folder that a later file passes
// through and that another program replaced by a link meanwhile is still found before that file is
// written: the publication stops there, nothing reaches the link's target and the envelope stays pending.
TEST_F(Publication, AFolderLinkedBetweenTwoFilesOfOnePublicationIsNotWrittenThrough) {
    for (const fs::path& linked :
         {own_folder(), device_temporary_dir(workspace.managed_root, kDevice), workspace.metadata_root / "changes"}) {
        SCOPED_TRACE(linked.string());
        TempDir data;
        TempDir again;
        TempDir outside;
        const ActiveWorkspaceLayout fresh = workspace_at(again.path());
        const fs::path target = fresh.metadata_root / linked.lexically_relative(workspace.metadata_root);
        pool = fresh_pool(data, "local.sqlite3", true);
        queue_a_thousand_lights();
        std::error_code moved;
        int stored = 0;
        // PendingStored comes once for each envelope, before its file is written. With a thousand
        // lights there are two: the first call of the hook lets the publication pass, and the
        // second swaps the folder.
        ScopedPublicationHook hook([&](PublicationStep step) {
            // The second envelope stored: the first file is in place, the second not yet written.
            if (step != PublicationStep::PendingStored || ++stored != 2) return;
            // The real folder is moved away and the link leads to where it went, so the path still
            // resolves and shows the same contents. Only a look at the link itself can tell the
            // difference. The error code is kept and asserted after the call, since a failed swap
            // would leave nothing to find.
            fs::rename(target, outside / "moved", moved);
            if (!moved) fs::create_directory_symlink(outside / "moved", target, moved);
        });
        auto published = publish_local_changes(*pool, fresh);
        ASSERT_FALSE(moved) << moved.message();
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().kind(), ErrorKind::WorkspaceUnavailable);
        std::size_t beyond = 0;
        for (const auto& entry : fs::recursive_directory_iterator(outside / "moved"))
            beyond += entry.is_regular_file() ? 1 : 0;
        // The device's change folder, or "changes" as a whole, takes the first envelope's file
        // along when it is moved, so exactly one file means the second was not added. The
        // temporary folder holds no file at that point, so one found there would have come through
        // the link.
        EXPECT_EQ(beyond, linked == device_temporary_dir(workspace.managed_root, kDevice) ? 0u : 1u);
        // The sequence moves on when an envelope is stored, not when its file is written, so the
        // status row and the pending row both say 2. The same commit retired the rows of the first
        // envelope, which leaves 1000 - 512 = 488.
        EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "2");
        EXPECT_EQ(one(*pool, "SELECT sequence FROM portable_pending_publication"), "2");
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "488");
    }
}

// The digest of a fixed envelope, against canonical JSON written independently (golden/envelope_digest.py).
TEST(EnvelopeDigest, GoldenEnvelopeAndDigest) {
    // The payload gathers values whose written form changes or could easily go astray: -0.0
    // becomes 0, 5.0 becomes 5, 1e+21 stays as it is, and the letters beyond ASCII stay unescaped.
    const std::string text =
        R"({"createdAt":"2026-12-16T15:10:24.125Z","deviceId":"0f0e0d0c-0b0a-4908-8706-050403020100","format":"vantarel.workspace-change","integritySha256":"","lamportClock":9223372036854775807,"mutations":[{"entityId":"L-1","entityKind":"light","kind":"upsert","payload":{"id":"L-1","large":1e+21,"max":9223372036854775807,"negative_zero":-0.0,"tenth":0.1,"text":"Grüße \"quoted\"\n","whole":5.0}},{"entityId":"B-1","entityKind":"box","kind":"tombstone"}],"operationId":"00112233-4455-4677-8899-aabbccddeeff","protocolVersion":1,"schemaVersion":1,"sequence":7,"vectorClock":{"0f0e0d0c-0b0a-4908-8706-050403020100":7,"ffffffff-ffff-4fff-8fff-ffffffffffff":3},"workspaceId":"a1b2c3d4-e5f6-4789-8abc-def012345678"})";
    // RFC 8785 writes every number as its nearest double: 2^63 - 1 becomes 9223372036854776000.
    const std::string golden_canonical =
        R"({"createdAt":"2026-12-16T15:10:24.125Z","deviceId":"0f0e0d0c-0b0a-4908-8706-050403020100","format":"vantarel.workspace-change","integritySha256":"","lamportClock":9223372036854776000,"mutations":[{"entityId":"L-1","entityKind":"light","kind":"upsert","payload":{"id":"L-1","large":1e+21,"max":9223372036854776000,"negative_zero":0,"tenth":0.1,"text":"Grüße \"quoted\"\n","whole":5}},{"entityId":"B-1","entityKind":"box","kind":"tombstone"}],"operationId":"00112233-4455-4677-8899-aabbccddeeff","protocolVersion":1,"schemaVersion":1,"sequence":7,"vectorClock":{"0f0e0d0c-0b0a-4908-8706-050403020100":7,"ffffffff-ffff-4fff-8fff-ffffffffffff":3},"workspaceId":"a1b2c3d4-e5f6-4789-8abc-def012345678"})";
    // This reader takes a Lamport clock of 2^63 - 1. The exact range is enforced by the bounded
    // file reader and the envelope checks, so this test stops at the digest and does not validate
    // the envelope.
    auto envelope = ws::read_strict_text<ws::ChangeEnvelope>(text);
    ASSERT_TRUE(envelope) << envelope.error();
    EXPECT_EQ(ws::canonical_bytes(*envelope).value(), golden_canonical);
    // The digest member is already empty in this text, so the bytes compared above are also the
    // ones the digest is taken of.
    EXPECT_EQ(util::hex_lower(util::ByteView(*envelope_integrity_digest(*envelope))),
              "de2f11e0c22d361243ed3b9bed05c08c9198b1af0feffea50ebed0cd79e4df93");
}

// The seal is taken of the envelope as if its own digest member were empty, written without a copy: a
// member of the same name inside a payload is part of what is sealed.
TEST(EnvelopeDigest, TheSealBlanksOnlyTheEnvelopesOwnDigestMember) {
    const std::string text =
        R"({"createdAt":"2026-12-16T15:10:24.125Z","deviceId":"0f0e0d0c-0b0a-4908-8706-050403020100","format":"vantarel.workspace-change","integritySha256":"","lamportClock":9,"mutations":[{"entityId":"L-1","entityKind":"light","kind":"upsert","payload":{"id":"L-1","large":1e+21,"max":9223372036854775807,"negative_zero":-0.0,"tenth":0.1,"text":"Grüße \"quoted\"\n","whole":5.0}},{"entityId":"B-1","entityKind":"box","kind":"tombstone"}],"operationId":"00112233-4455-4677-8899-aabbccddeeff","protocolVersion":1,"schemaVersion":1,"sequence":7,"vectorClock":{"0f0e0d0c-0b0a-4908-8706-050403020100":7,"ffffffff-ffff-4fff-8fff-ffffffffffff":3},"workspaceId":"a1b2c3d4-e5f6-4789-8abc-def012345678"})";
    // golden/envelope_digest.py with the Lamport clock 9 (a valid envelope's stays below 2^53).
    constexpr std::string_view kGoldenDigest = "beddc206e4362bb6b53add448d37dc4fd5993d864c6188dc509ca67da875d8b3";
    ws::ChangeEnvelope sealed = ws::read_strict_text<ws::ChangeEnvelope>(text).value();
    // seal_record writes the digest into the envelope and also returns it together with the text
    // it was taken of. The later checks reach the same value again from the envelope that is now
    // sealed, which works only if the digest it holds does not enter the calculation.
    auto seal = seal_record(sealed);
    ASSERT_TRUE(seal);
    EXPECT_EQ(sealed.integrity_sha256, kGoldenDigest);
    EXPECT_EQ(util::hex_lower(util::ByteView(seal->digest)), kGoldenDigest);
    EXPECT_EQ(ws::unsealed_canonical_bytes(sealed).value(), seal->unsealed_canonical);
    EXPECT_EQ(util::hex_lower(util::ByteView(*envelope_integrity_digest(sealed))), kGoldenDigest);
    EXPECT_TRUE(validate_change_envelope(sealed, "a1b2c3d4-e5f6-4789-8abc-def012345678"));

    // A payload member of that name is sealed as it is, exactly as the canonical form of a copy whose
    // own member is emptied says.
    json::Document doc;
    const json::Value payload = sealed.mutations[0].payload->value();
    doc.set_root(with_member(doc, doc.import(payload), "integritySha256", string_in(doc, "kept")));
    sealed.mutations[0].payload = json::Tree(std::move(doc));
    // Emptying the member in a copy is the plain way to the same text, and serves as the measure
    // for the form written without a copy.
    ws::ChangeEnvelope emptied = sealed;
    emptied.integrity_sha256.clear();
    const std::string unsealed = ws::unsealed_canonical_bytes(sealed).value();
    EXPECT_EQ(unsealed, ws::canonical_bytes(emptied).value());
    // Both strings occur in one text. Blanking by a search for the member's name would have
    // emptied the one in the payload too.
    EXPECT_NE(unsealed.find(R"("integritySha256":"kept")"), std::string::npos);
    EXPECT_NE(unsealed.find(R"("format":"vantarel.workspace-change","integritySha256":"",)"), std::string::npos);
    // The old digest no longer matches: the envelope is refused until it is sealed again.
    EXPECT_FALSE(validate_change_envelope(sealed, "a1b2c3d4-e5f6-4789-8abc-def012345678"));
    ASSERT_TRUE(seal_record(sealed));
    EXPECT_NE(sealed.integrity_sha256, kGoldenDigest);
    EXPECT_TRUE(validate_change_envelope(sealed, "a1b2c3d4-e5f6-4789-8abc-def012345678"));
}

// Payloads whose canonical texts are at hand go into the seal as they are: the same bytes as the
// envelope's own canonical form, whichever payloads have a text; a payload float that is not finite is
// refused as the canonical form refuses it.
TEST(EnvelopeDigest, PayloadTextsGiveTheSameSeal) {
    const std::string text =
        R"({"createdAt":"2026-12-16T15:10:24.125Z","deviceId":"0f0e0d0c-0b0a-4908-8706-050403020100","format":"vantarel.workspace-change","integritySha256":"","lamportClock":9,"mutations":[{"entityId":"L-1","entityKind":"light","kind":"upsert","payload":{"id":"L-1","integritySha256":"kept","large":1e+21,"list":[{"payload":1},2.5],"tenth":0.1,"text":"Grüße \"quoted\"\n","whole":5.0}},{"entityId":"B-1","entityKind":"box","kind":"tombstone"},{"entityId":"S-1","entityKind":"segment","kind":"upsert","payload":"plain"}],"operationId":"00112233-4455-4677-8899-aabbccddeeff","protocolVersion":1,"schemaVersion":1,"sequence":7,"vectorClock":{"0f0e0d0c-0b0a-4908-8706-050403020100":7},"workspaceId":"a1b2c3d4-e5f6-4789-8abc-def012345678"})";
    ws::ChangeEnvelope envelope = ws::read_strict_text<ws::ChangeEnvelope>(text).value();
    const std::string expected = ws::unsealed_canonical_bytes(envelope).value();
    std::vector<std::string> texts;
    // One entry for each mutation, in the same order, with an empty text for the tombstone.
    // Position ties a text to its payload, so leaving the tombstone out would shift the segment's
    // text onto the wrong mutation.
    for (const ws::EntityMutation& mutation : envelope.mutations)
        texts.push_back(mutation.payload ? json::to_canonical(mutation.payload->value()).value() : std::string());
    EXPECT_EQ(ws::unsealed_canonical_bytes(envelope, texts).value(), expected);
    // A text that is missing is written from the tree.
    std::vector<std::string> some = texts;
    some[0].clear();
    EXPECT_EQ(ws::unsealed_canonical_bytes(envelope, some).value(), expected);
    // A list shorter than the mutations is accepted too, down to none at all.
    EXPECT_EQ(ws::unsealed_canonical_bytes(envelope, std::vector<std::string>{}).value(), expected);
    // The text stands in the payload's place, taken as it is.
    some = texts;
    // The given text is not compared with the tree, so whoever passes texts has to keep them in
    // step with the payloads. Here the tree still says "plain", and a digest taken of this text
    // would not fit the envelope itself.
    some[2] = R"("given")";
    const std::string given = ws::unsealed_canonical_bytes(envelope, some).value();
    EXPECT_NE(given.find(R"("kind":"upsert","payload":"given"})"), std::string::npos);
    EXPECT_EQ(given.find("plain"), std::string::npos);
    ws::ChangeEnvelope sealed = envelope;
    const auto seal = seal_envelope(sealed, texts);
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->unsealed_canonical, expected);
    // The digest spelled out: SHA-256 of the unsealed canonical text, in lower-case hexadecimal.
    EXPECT_EQ(sealed.integrity_sha256, util::hex_lower(util::ByteView(util::sha256(std::string_view(expected)))));
    EXPECT_TRUE(validate_change_envelope(sealed, "a1b2c3d4-e5f6-4789-8abc-def012345678"));

    json::Document doc;
    doc.set_root(with_member(doc, doc.import(envelope.mutations[0].payload->value()), "nan",
                             json::Value::floating(std::numeric_limits<double>::quiet_NaN())));
    envelope.mutations[0].payload = json::Tree(std::move(doc));
    // Canonical JSON writes the NaN as null, so the text alone looks like a good payload. The
    // refusals below show that the tree is examined even when a text is given for it; otherwise
    // the seal would cover a null that the payload does not hold.
    texts[0] = json::to_canonical(envelope.mutations[0].payload->value()).value();
    ASSERT_NE(texts[0].find("null"), std::string::npos);
    EXPECT_EQ(ws::unsealed_canonical_bytes(envelope, texts).error(), ws::kInvalidFloatText);
    EXPECT_EQ(seal_envelope(envelope, texts).error().kind(), ErrorKind::InvalidWorkspaceMetadata);
}

// The stored pending envelope, the file written from it and the digest bytes beside it agree.
TEST_F(Publication, FileAndStoredEnvelopeGiveOneDigest) {
    auto pending = build_change_publication(*pool, workspace);
    ASSERT_TRUE(pending && *pending);
    // Read before the envelope is published, because finishing the publication deletes this row.
    const std::string stored = one(*pool, "SELECT envelope_json FROM portable_pending_publication");
    const std::string stored_hash = one(*pool, "SELECT lower(hex(envelope_hash)) FROM portable_pending_publication");
    ASSERT_TRUE(publish_pending_publication(*pool, workspace, **pending));
    const ws::ChangeEnvelope from_file = file_envelope(own_files()[0]);
    const ws::ChangeEnvelope from_row = ws::read_strict_text<ws::ChangeEnvelope>(stored).value();
    const std::string file_digest = util::hex_lower(util::ByteView(*envelope_integrity_digest(from_file)));
    EXPECT_EQ(file_digest, util::hex_lower(util::ByteView(*envelope_integrity_digest(from_row))));
    EXPECT_EQ(file_digest, stored_hash);
    EXPECT_EQ(file_digest, from_file.integrity_sha256);
    // The seal, the stored text and the file's bytes, all written while the envelope was built, are the
    // envelope's own forms byte for byte.
    const ws::ChangeEnvelope& built = (*pending)->envelope;
    // Payloads whose canonical text is also their compact one and payloads with floats, where it is not.
    std::size_t alike = 0;
    // The second argument of to_canonical reports whether the canonical text is also the compact
    // one. The world must hold at least one payload of each sort, so that the byte comparisons
    // below cover both.
    for (const ws::EntityMutation& m : built.mutations) {
        bool same = false;
        if (m.payload && json::to_canonical(m.payload->value(), &same) && same) ++alike;
    }
    EXPECT_GT(alike, 0u);
    EXPECT_LT(alike, built.mutations.size());
    EXPECT_EQ((*pending)->seal.unsealed_canonical, ws::unsealed_canonical_bytes(built).value());
    // The row holds the compact form and the file the indented one. Their digests agree all the
    // same, because the digest is taken of the canonical form and not of the text at hand.
    EXPECT_EQ(stored, ws::to_compact_finite(built).value());
    std::ifstream file(own_folder() / own_files()[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), ws::to_indented_finite(built).value());
}

// A forked child runs the publication and is killed at one step; the parent then restarts it.
enum class Crash { PendingStored, TemporaryWritten, BeforeRename, FileInPlace, BeforeFinalCommit };

// The world and the helpers come from Publication, the step to die at from the second base, which
// supplies GetParam.
class PublicationCrash : public Publication, public ::testing::WithParamInterface<Crash> {};

TEST_P(PublicationCrash, ARestartPublishesTheSameEnvelopeOnce) {
    const fs::path database = dir / "local.sqlite3";
    // Closed before the fork, since SQLite connections must not be carried into a child process.
    // The child and the parent each open the database for themselves.
    pool.reset();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through _exit on each path, or it would run the rest of the test a
    // second time. Its code tells how it ended: 0 at the chosen step, 5 if the database could not
    // be opened, 3 if the publication returned without stopping there.
    if (child == 0) {
        auto own = storage::open_database_pool_raw(database, storage::ConnectionProfile::local());
        if (!own) ::_exit(5);
        // _exit runs no destructors and no exit handlers, so an open transaction is not closed in
        // an orderly way and temporaries stay where they are, much as after a kill.
        const auto die = [] { ::_exit(0); };
        // Two of the steps lie inside the file writing and are reached by a file fault. For the
        // other three this stays empty and the publication hook below ends the child.
        std::optional<platform::ScopedFileFault> fault;
        if (GetParam() == Crash::TemporaryWritten)
            fault.emplace(platform::FileFault{platform::FileStep::FlushFile, 0, "", 0, false, die});
        if (GetParam() == Crash::BeforeRename)
            fault.emplace(platform::FileFault{platform::FileStep::Rename, 0, "", 0, false, die});
        ScopedPublicationHook hook([](PublicationStep step) {
            if ((step == PublicationStep::PendingStored && GetParam() == Crash::PendingStored) ||
                (step == PublicationStep::FileConfirmed && GetParam() == Crash::FileInPlace) ||
                (step == PublicationStep::BeforeCommit && GetParam() == Crash::BeforeFinalCommit))
                ::_exit(0);
        });
        (void)publish_local_changes(**own, workspace);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop at its step";

    pool = storage::testing::open_pool(database);
    // The envelope is stored before its file is written, and its row goes only with the final
    // commit. It is therefore there after each of the five steps, and its text is the measure for
    // the file.
    const std::string first = one(*pool, "SELECT envelope_json FROM portable_pending_publication");
    ASSERT_FALSE(first.empty());
    // An entity edited meanwhile is published again after the interrupted envelope.
    exec_ok(*pool, std::string("UPDATE plan_lights SET grid_x = 11 WHERE id = '") + kLight + "'");
    // Two envelopes: the pending one first, then another for the edited light.
    ASSERT_EQ(publish(), 2u);

    const auto files = own_files();
    ASSERT_EQ(files.size(), 2u);
    const ws::ChangeEnvelope original = ws::read_strict_text<ws::ChangeEnvelope>(first).value();
    // The name carries the stored operation id, so the restart has not built a new envelope. For
    // the two last steps the file was already in place, and finding the same envelope under its
    // name must not count as a conflict.
    EXPECT_EQ(files[0], change_file_name(1, original.operation_id));
    EXPECT_EQ(ws::canonical_bytes(file_envelope(files[0])).value(), ws::canonical_bytes(original).value());
    const ws::ChangeEnvelope again = file_envelope(files[1]);
    EXPECT_EQ(again.sequence, 2u);
    // The edit raised the light's generation after packing, so that row alone outlived the first
    // envelope; the other eleven were retired with it.
    ASSERT_EQ(again.mutations.size(), 1u);
    EXPECT_EQ(again.mutations[0].entity_id, kLight);
    EXPECT_EQ(rows(*pool, "SELECT local_sequence FROM portable_sync_status"), std::vector<std::string>{"2"});
    // One record for each envelope: the restart has not entered the interrupted one twice.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_applied_operations"), "2");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
    // Nothing half-written is left where a reader would look.
    const auto listed = list_change_files(workspace);
    ASSERT_TRUE(listed);
    // A child that dies before the rename can leave a temporary behind. The listing must not
    // return it, so each path has to lie directly in the device's change folder.
    for (const fs::path& path : *listed) EXPECT_EQ(path.parent_path(), own_folder());
}

// Names all five values of Crash. A new step has to be added here as well as in the child's
// conditions, or no test runs for it.
INSTANTIATE_TEST_SUITE_P(EveryStep, PublicationCrash,
                         ::testing::Values(Crash::PendingStored, Crash::TemporaryWritten, Crash::BeforeRename,
                                           Crash::FileInPlace, Crash::BeforeFinalCommit));

}  // namespace
}  // namespace vantarel::portable::sync
