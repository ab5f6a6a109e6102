// Opening the synchronisation state at start-up: the identity row, seeding a database without history
// from the best checkpoint, and a new database joining a workspace that others already filled.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "portable/sync/change_application.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/sync/sync_state_opening.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "sync_test_support.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using namespace testing;

constexpr const char* kOpeningDeviceA = "aaaaaaaa-0000-4000-8000-00000000000a";
constexpr const char* kOpeningDeviceB = "bbbbbbbb-0000-4000-8000-00000000000b";
constexpr const char* kLocalRoom = "12121212-1212-4212-8212-121212121212";

class Opening : public ::testing::Test {
protected:
    TempDir root;
    TempDir data_a;
    TempDir data_b;
    ActiveWorkspaceLayout a = workspace_at(root.path(), kOpeningDeviceA);
    ActiveWorkspaceLayout b = workspace_at(root.path(), kOpeningDeviceB);
    storage::PoolHandle pool_a;
    storage::PoolHandle pool_b;

    void SetUp() override {
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                       "2026-01-01T00:00:00.000Z", 1};
        ASSERT_TRUE(write_workspace_document(root.path(), kOpeningDeviceA, workspace_manifest_path(root.path()),
                                             manifest, kSmallDocumentCap));
        a.local_data_dir = data_a.path();
        b.local_data_dir = data_b.path();
        pool_a = fresh_pool(data_a, "local.sqlite3", true);
        pool_b = fresh_pool(data_b, "local.sqlite3", false);
        // B's own start-up content, which a joining device must not publish over the workspace's.
        exec_ok(*pool_b, std::string("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, "
                                     "updated_at) VALUES ('") +
                             kLocalRoom + "', 'Default', 1, 8, 8, 1, 1)");
    }

    // What B itself knows of A's world before it joins: the same room with an open item, its session and
    // a draft, an item in B's own room, and where A's source lies on this device.
    void give_b_device_rows() {
        exec_ok(*pool_b, std::string("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, "
                                     "updated_at) VALUES ('") +
                             kRoom + "', 'Mine', 2, 8, 8, 1, 1)");
        for (const char* room : {kRoom, kLocalRoom})
            exec_ok(*pool_b, std::string("INSERT INTO workspace_sessions (room_id, created_at, updated_at) VALUES ('") +
                                 room + "', 1, 1)");
        exec_ok(*pool_b,
                std::string("INSERT INTO workspace_items (id, room_id, item_kind, object_id, content_type, title, "
                            "presentation_mode, lifecycle_status, last_used_at, viewer_state_json, created_at, "
                            "updated_at) VALUES ('e1000000-0000-4000-8000-000000000001', '") +
                    kRoom + "', 'text', '" + kBox +
                    "', 'text/plain', 'Notes', 'overlay', 'open', 1, '{}', 1, 1), "
                    "('e2000000-0000-4000-8000-000000000002', '" +
                    kLocalRoom + "', 'text', '" + kBox + "', 'text/plain', 'Gone', 'overlay', 'open', 1, '{}', 1, 1)");
        exec_ok(
            *pool_b,
            "INSERT INTO workspace_recovery_drafts (workspace_item_id, source_fingerprint, content, byte_count, "
            "created_at, updated_at) VALUES ('e1000000-0000-4000-8000-000000000001', zeroblob(32), 'draft', 5, 1, 1)");
        exec_ok(*pool_b,
                std::string("INSERT INTO portable_source_bindings (portable_source_id, platform, locator_native, "
                            "locator_hash, available, updated_at) VALUES ('") +
                    kSource +
                    "', 'linux', CAST('/home/b/notes' AS BLOB), randomblob(32), 1, 1), ('gone', 'linux', "
                    "CAST('/x' AS BLOB), randomblob(32), 1, 1)");
    }

    void expect_b_device_rows_kept() {
        EXPECT_EQ(rows(*pool_b, "SELECT room_id FROM workspace_sessions"), std::vector<std::string>{kRoom});
        EXPECT_EQ(rows(*pool_b, "SELECT title FROM workspace_items"), std::vector<std::string>{"Notes"});
        EXPECT_EQ(one(*pool_b, "SELECT content FROM workspace_recovery_drafts"), "draft");
        // A's source lies outside the workspace folder: here it stays where this device knows it.
        EXPECT_EQ(
            rows(*pool_b, "SELECT portable_source_id, CAST(locator_native AS TEXT) FROM portable_source_bindings"),
            std::vector<std::string>{std::string(kSource) + "|/home/b/notes"});
        EXPECT_EQ(one(*pool_b, "SELECT status || ',' || CAST(locator_native AS TEXT) FROM folder_sources"),
                  "available,/home/b/notes");
    }

    Result<void> open(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace, bool existed) {
        return open_portable_workspace(pool, workspace, existed);
    }
};

TEST_F(Opening, TheIdentityRowBindsTheDatabaseToOneWorkspace) {
    ASSERT_TRUE(open(*pool_a, a, false));
    EXPECT_EQ(one(*pool_a, "SELECT workspace_id || '|' || local_device_id FROM portable_workspace_identity"),
              std::string(kWorkspaceId) + "|" + kOpeningDeviceA);
    // Another device id on this database replaces the stored one and drops the envelope left pending.
    ASSERT_TRUE(build_change_publication(*pool_a, a));
    EXPECT_EQ(one(*pool_a, "SELECT count(*) FROM portable_pending_publication"), "1");
    ActiveWorkspaceLayout renamed = a;
    renamed.device_id = kOpeningDeviceB;
    ASSERT_TRUE(open(*pool_a, renamed, true));
    EXPECT_EQ(one(*pool_a, "SELECT local_device_id FROM portable_workspace_identity"), kOpeningDeviceB);
    EXPECT_EQ(one(*pool_a, "SELECT count(*) FROM portable_pending_publication"), "0");
    EXPECT_NE(one(*pool_a, "SELECT count(*) FROM portable_workspace_outbox"), "0");

    ActiveWorkspaceLayout other = a;
    other.workspace_id = "a1b2c3d4-e5f6-4789-8abc-def012345679";
    auto refused = open(*pool_a, other, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::WorkspaceIdentityMismatch);
    EXPECT_EQ(one(*pool_a, "SELECT workspace_id FROM portable_workspace_identity"), kWorkspaceId);
}

TEST_F(Opening, ANewDatabaseJoiningAFilledWorkspaceIsRebuiltFromItsChanges) {
    ASSERT_TRUE(open(*pool_a, a, false));
    ASSERT_TRUE(apply_incoming_changes(*pool_a, a));
    ASSERT_TRUE(open(*pool_b, b, false));
    // B's own room is gone, A's world is here, and nothing of B's start-up content waits to go out.
    EXPECT_EQ(rows(*pool_b, "SELECT id, name FROM rooms"), std::vector<std::string>{std::string(kRoom) + "|Atelier"});
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_applied_operations WHERE device_id = '" +
                               std::string(kOpeningDeviceA) + "'"),
              "1");
    // A later start of the same database keeps what it has.
    exec_ok(*pool_b, std::string("UPDATE rooms SET name = 'Studio' WHERE id = '") + kRoom + "'");
    ASSERT_TRUE(open(*pool_b, b, true));
    EXPECT_EQ(one(*pool_b, "SELECT name FROM rooms"), "Studio");
}

// A database made afresh under a device id that already published goes on after the device's own files
// instead of using a sequence again that every peer would refuse, with a checkpoint and without.
TEST_F(Opening, AFreshDatabaseUnderASurvivingDeviceContinuesItsSequence) {
    for (const bool checkpoint : {false, true}) {
        TempDir folder;
        ActiveWorkspaceLayout own = workspace_at(folder.path(), kOpeningDeviceA);
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                       "2026-01-01T00:00:00.000Z", 1};
        ASSERT_TRUE(write_workspace_document(folder.path(), kOpeningDeviceA, workspace_manifest_path(folder.path()),
                                             manifest, kSmallDocumentCap));
        TempDir first_data;
        storage::PoolHandle first = fresh_pool(first_data, "local.sqlite3", true);
        ASSERT_TRUE(open(*first, own, false));
        ASSERT_TRUE(apply_incoming_changes(*first, own));
        if (checkpoint) ASSERT_TRUE(write_workspace_checkpoint(*first, own, true));
        exec_ok(*first, std::string("UPDATE plan_lights SET grid_x = 9 WHERE id = '") + kLight + "'");
        ASSERT_TRUE(apply_incoming_changes(*first, own));

        TempDir again_data;
        storage::PoolHandle again = fresh_pool(again_data, "local.sqlite3", false);
        ASSERT_TRUE(open(*again, own, false));
        // Without a checkpoint the device's own files rebuild the world at once; with one, the world is the
        // checkpoint's until the next cycle.
        if (!checkpoint)
            EXPECT_EQ(one(*again, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "9");
        exec_ok(*again, std::string("UPDATE plan_lights SET grid_x = 10 WHERE id = '") + kLight + "'");
        auto cycle = apply_incoming_changes(*again, own);
        ASSERT_TRUE(cycle) << cycle.error().log_text();
        EXPECT_EQ(cycle->published_operations, 1u) << checkpoint;
        EXPECT_NE(cycle->workspace.status, records::WorkspaceSyncState::ConflictRequiresAttention) << checkpoint;
        EXPECT_NE(cycle->workspace.status, records::WorkspaceSyncState::WorkspaceMetadataIsInvalid) << checkpoint;
        EXPECT_EQ(one(*again, "SELECT local_sequence FROM portable_sync_status"), "3") << checkpoint;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(own.metadata_root / "changes" / kOpeningDeviceA))
            names.push_back(entry.path().filename().string().substr(0, 20));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names.back(), "00000000000000000003") << checkpoint;
    }
}

// A checkpoint forced (at start-up or at the close) while an envelope is pending, its sequence taken and
// its file not written yet: the envelope is published first, the checkpoint covers it and verifies, and a
// new device is seeded with the change.
TEST_F(Opening, AForcedCheckpointWithAPendingPublicationCoversItAndVerifies) {
    ASSERT_TRUE(open(*pool_a, a, false));
    ASSERT_TRUE(apply_incoming_changes(*pool_a, a));
    exec_ok(*pool_a, std::string("UPDATE plan_lights SET grid_x = 9 WHERE id = '") + kLight + "'");
    const auto pending = build_change_publication(*pool_a, a);
    ASSERT_TRUE(pending && *pending);
    ASSERT_EQ((*pending)->envelope.sequence, 2u);

    const auto written = write_workspace_checkpoint(*pool_a, a, true);
    ASSERT_TRUE(written) << written.error().log_text();
    EXPECT_EQ(one(*pool_a, "SELECT count(*) FROM portable_pending_publication"), "0");
    EXPECT_TRUE(fs::exists(a.metadata_root / "changes" / kOpeningDeviceA /
                           change_file_name(2, (*pending)->envelope.operation_id)));
    const auto best = load_workspace_checkpoints(a);
    ASSERT_TRUE(best && *best);
    EXPECT_TRUE(verify_workspace_checkpoint(**best, kWorkspaceId));
    EXPECT_EQ((*best)->sequence, 2u);
    EXPECT_EQ((*best)->vector_clock.at(kOpeningDeviceA), 2u);

    ASSERT_TRUE(open(*pool_b, b, false));
    EXPECT_EQ(one(*pool_b, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "9");
    EXPECT_EQ(one(*pool_b, "SELECT highest_sequence FROM portable_device_clocks WHERE device_id = '" +
                               std::string(kOpeningDeviceA) + "'"),
              "2");
}

TEST_F(Opening, ADatabaseWithoutHistoryIsSeededFromTheBestCheckpoint) {
    ASSERT_TRUE(open(*pool_a, a, false));
    ASSERT_TRUE(apply_incoming_changes(*pool_a, a));
    ASSERT_TRUE(write_workspace_checkpoint(*pool_a, a, true));
    ASSERT_TRUE(open(*pool_b, b, false));
    EXPECT_EQ(rows(*pool_b, "SELECT id, name FROM rooms"), std::vector<std::string>{std::string(kRoom) + "|Atelier"});
    EXPECT_EQ(one(*pool_b, std::string("SELECT grid_x || ',' || grid_z FROM plan_lights WHERE id = '") + kLight + "'"),
              "5,6");
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*pool_b, "SELECT highest_sequence FROM portable_device_clocks WHERE device_id = '" +
                               std::string(kOpeningDeviceA) + "'"),
              "1");
    EXPECT_EQ(one(*pool_b, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    // A's change file is already covered by the checkpoint: the first cycle applies it without changing
    // anything and publishes nothing of B's.
    auto first = apply_incoming_changes(*pool_b, b);
    ASSERT_TRUE(first) << first.error().log_text();
    EXPECT_EQ(first->published_operations, 0u);
    EXPECT_EQ(rows(*pool_b, "SELECT id, name FROM rooms"), std::vector<std::string>{std::string(kRoom) + "|Atelier"});
}

TEST_F(Opening, JoiningKeepsTheDevicesOwnRowsWhoseWorldOrSourceCameBack) {
    ASSERT_TRUE(open(*pool_a, a, false));
    ASSERT_TRUE(apply_incoming_changes(*pool_a, a));
    give_b_device_rows();
    ASSERT_TRUE(open(*pool_b, b, false));
    EXPECT_EQ(one(*pool_b, "SELECT name FROM rooms"), "Atelier");
    expect_b_device_rows_kept();
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'kept%'"), "0");
}

TEST_F(Opening, SeedingKeepsTheDevicesOwnRowsWhoseWorldOrSourceCameBack) {
    ASSERT_TRUE(open(*pool_a, a, false));
    ASSERT_TRUE(apply_incoming_changes(*pool_a, a));
    ASSERT_TRUE(write_workspace_checkpoint(*pool_a, a, true));
    give_b_device_rows();
    ASSERT_TRUE(open(*pool_b, b, false));
    EXPECT_EQ(one(*pool_b, "SELECT name FROM rooms"), "Atelier");
    expect_b_device_rows_kept();
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM temp.sqlite_master"), "0");
}

// A forked child is killed inside the seeding transaction; the next start seeds once.
TEST_F(Opening, AKillInsideTheSeedingLeavesTheLocalContentAndTheNextStartSeedsOnce) {
    ASSERT_TRUE(open(*pool_a, a, false));
    ASSERT_TRUE(apply_incoming_changes(*pool_a, a));
    ASSERT_TRUE(write_workspace_checkpoint(*pool_a, a, true));
    const fs::path database = data_b.path() / "local.sqlite3";
    pool_b.reset();
    run_in_child_killed_at(database, ApplicationStep::CheckpointApplied,
                           [&](storage::DatabasePool& own) { (void)open_portable_workspace(own, b, false); });
    pool_b = storage::testing::open_pool(database);
    EXPECT_EQ(one(*pool_b, "SELECT name FROM rooms"), "Default");
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_entity_versions"), "0");
    EXPECT_EQ(one(*pool_b, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    // The identity row went with the seeding: the database is still new to the workspace, so the next
    // start seeds it instead of publishing its own start-up content.
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_workspace_identity"), "0");
    ASSERT_TRUE(open(*pool_b, b, true));
    EXPECT_EQ(rows(*pool_b, "SELECT id, name FROM rooms"), std::vector<std::string>{std::string(kRoom) + "|Atelier"});
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_workspace_outbox"), "0");
}

// A forked child joining the workspace is killed after the joining reset committed, before its first
// pass or inside it: the device's own rows wait in the database, and the next start finishes the pass and
// puts them back.
class JoiningCrash : public Opening, public ::testing::WithParamInterface<ApplicationStep> {};

TEST_P(JoiningCrash, TheNextStartFinishesTheFirstPassAndKeepsTheDevicesOwnRows) {
    ASSERT_TRUE(open(*pool_a, a, false));
    ASSERT_TRUE(apply_incoming_changes(*pool_a, a));
    give_b_device_rows();
    const fs::path database = data_b.path() / "local.sqlite3";
    pool_b.reset();
    run_in_child_killed_at(database, GetParam(),
                           [&](storage::DatabasePool& own) { (void)open_portable_workspace(own, b, false); });

    pool_b = storage::testing::open_pool(database);
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM workspace_items"), "0") << "the reset had not committed";
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_workspace_identity"), "1");
    ASSERT_TRUE(open(*pool_b, b, true));
    EXPECT_EQ(rows(*pool_b, "SELECT id, name FROM rooms"), std::vector<std::string>{std::string(kRoom) + "|Atelier"});
    expect_b_device_rows_kept();
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'kept%'"), "0");
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*pool_b, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    EXPECT_EQ(one(*pool_b, "SELECT count(*) FROM portable_applied_operations WHERE device_id = '" +
                               std::string(kOpeningDeviceA) + "'"),
              "1");
    // Nothing of B's start-up content goes out, and the start after keeps what it has.
    auto cycle = apply_incoming_changes(*pool_b, b);
    ASSERT_TRUE(cycle) << cycle.error().log_text();
    EXPECT_EQ(cycle->published_operations, 0u);
    ASSERT_TRUE(open(*pool_b, b, true));
    expect_b_device_rows_kept();
}

INSTANTIATE_TEST_SUITE_P(BeforeAndInsideTheFirstPass, JoiningCrash,
                         ::testing::Values(ApplicationStep::ProjectionReset, ApplicationStep::MutationsMerged));

TEST_F(Opening, AnEmptyWorkspaceLeavesTheLocalContentAsItIs) {
    ASSERT_TRUE(open(*pool_b, b, false));
    EXPECT_EQ(one(*pool_b, "SELECT name FROM rooms"), "Default");
}

}  // namespace
}  // namespace vantarel::portable::sync
