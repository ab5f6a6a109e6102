// The work the started program gives its background tasks, on a started workspace: the backup task's
// snapshot stores a backup of the active world, and only when the world changed.

#include <gtest/gtest.h>

#include <string>

#include "app/background_services.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "rules/portable_paths.hpp"
#include "storage/database/database.hpp"
#include "storage/startup_test_support.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "storage/world_backup/world_backup.hpp"
#include "use_cases/storage_startup.hpp"
#include "use_cases/sync_and_checkpoint.hpp"

namespace vantarel::app {
namespace {
using namespace storage::testing;

TEST(BackgroundServices, TheBackupTaskSnapshotStoresTheActiveWorldOncePerChange) {
    TempDir dir;
    const storage::WorkspaceLayout layout = layout_in(dir);
    place_migrated_databases(layout);
    auto started = use_cases::run_storage_startup(layout, false);
    ASSERT_TRUE(started) << started.error().log_text();
    ASSERT_TRUE(started->backup_database_path);
    const auto services = startup_background_services();

    const auto pass = [&] {
        auto done = storage::back_up_beside_writer(*started->database, *started->backup_database_path,
                                                   services.backup.world_backup_snapshot);
        EXPECT_TRUE(done) << done.error().log_text();
    };
    const auto backups = [&] {
        storage::DatabasePool& pool = *started->database;
        exec_ok(pool, "ATTACH DATABASE '" + started->backup_database_path->string() + "' AS vantarel_backups");
        const std::string n = one(pool,
                                  "SELECT COUNT(*) || ' ' || group_concat(source_name) FROM "
                                  "vantarel_backups.vantarel_world_backups");
        exec_ok(pool, "DETACH DATABASE vantarel_backups");
        return n;
    };
    pass();
    EXPECT_EQ(backups(), "1 My room");
    pass();
    EXPECT_EQ(backups(), "1 My room");
    exec_ok(*started->database, "UPDATE rooms SET revision = revision + 1");
    pass();
    EXPECT_EQ(backups(), "2 My room,My room");

    // A pass while another caller is in the middle of a change neither waits for it nor copies any of it.
    {
        auto lease = started->database->acquire().get();
        ASSERT_TRUE(lease);
        ASSERT_TRUE(lease->execute([](storage::Connection& c) {
            return c.execute("BEGIN IMMEDIATE; UPDATE rooms SET name = 'Half done', revision = revision + 1");
        }));
        pass();
    }
    EXPECT_EQ(backups(), "2 My room,My room");
    exec_ok(*started->database, "UPDATE rooms SET name = 'Renamed', revision = revision + 1");
    pass();
    EXPECT_EQ(backups(), "3 My room,My room,Renamed");
}

// Two devices on one workspace folder, each started as the program starts: the second joins a workspace
// that already holds the first one's changes and shows its world; an edit then travels back.
TEST(BackgroundServices, TheSynchronisationTaskRunsRealPassesBetweenTwoStartedDevices) {
    TempDir dir;
    TempDir other;
    storage::WorkspaceLayout a = layout_in(dir);
    storage::WorkspaceLayout b = layout_in(other);
    b.managed_root = a.managed_root;
    b.metadata_root = a.metadata_root;
    b.device_id = "bbbbbbbb-0000-4000-8000-00000000000b";
    a.local_data_dir = a.database_path.parent_path();
    b.local_data_dir = b.database_path.parent_path();
    records::workspace::WorkspaceManifest manifest{std::string(records::workspace::kWorkspaceManifestFormat), 1,
                                                   a.workspace_id, "2026-01-01T00:00:00.000Z", 1};
    ASSERT_TRUE(portable::prepare_workspace_metadata_layout(a.managed_root, a.device_id));
    ASSERT_TRUE(portable::write_workspace_document(a.managed_root, a.device_id,
                                                   portable::workspace_manifest_path(a.managed_root), manifest,
                                                   portable::kSmallDocumentCap));
    const auto services = startup_background_services();
    // The synchronisation task runs its pass under both synchronisation locks.
    const auto synchronize = [&](const storage::LocalState& on) {
        use_cases::PortableSyncLocks locks(on);
        return services.portable.synchronize_workspace(on);
    };

    place_migrated_databases(a);
    auto on_a = use_cases::start_storage(a, false);
    ASSERT_TRUE(on_a) << on_a.error().log_text();
    auto first = synchronize(*on_a);
    ASSERT_TRUE(first) << first.error().log_text();
    EXPECT_GE(first->published_operations, 1u);
    const std::string rooms = "SELECT id, name FROM rooms ORDER BY id";

    place_migrated_databases(b);
    auto on_b = use_cases::start_storage(b, false);
    ASSERT_TRUE(on_b) << on_b.error().log_text();
    EXPECT_EQ(rows(*on_b->database, rooms), rows(*on_a->database, rooms));

    exec_ok(*on_b->database, "UPDATE rooms SET name = 'Shared room', revision = revision + 1");
    auto from_b = synchronize(*on_b);
    ASSERT_TRUE(from_b) << from_b.error().log_text();
    EXPECT_EQ(from_b->published_operations, 1u);
    // Two edits on B, two envelopes: the undo of an edit on A must not reach over either of them.
    exec_ok(*on_b->database, "UPDATE rooms SET grid_width = grid_width + 1, revision = revision + 1");
    ASSERT_TRUE(synchronize(*on_b));
    const std::uint64_t before = on_a->write_gate->incoming_changes();
    auto to_a = synchronize(*on_a);
    ASSERT_TRUE(to_a) << to_a.error().log_text();
    EXPECT_EQ(to_a->applied_operations, 2u);
    // One for each envelope, one for the pass.
    EXPECT_EQ(on_a->write_gate->incoming_changes(), before + 3);
    EXPECT_EQ(one(*on_a->database, "SELECT group_concat(name) FROM rooms"), "Shared room");
    EXPECT_EQ(rows(*on_b->database, rooms), rows(*on_a->database, rooms));
}

// A database from before portable ids: its start leaves the identity repair to the deferred
// maintenance, whose steps re-key a folder below the workspace folder and record the repair as done.
TEST(BackgroundServices, TheDeferredMaintenanceRepairsIdentitiesOfAnExistingDatabaseInSteps) {
    TempDir dir;
    storage::WorkspaceLayout layout = layout_in(dir);
    layout.local_data_dir = layout.database_path.parent_path();
    records::workspace::WorkspaceManifest manifest{std::string(records::workspace::kWorkspaceManifestFormat), 1,
                                                   layout.workspace_id, "2026-01-01T00:00:00.000Z", 1};
    ASSERT_TRUE(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
    ASSERT_TRUE(portable::write_workspace_document(layout.managed_root, layout.device_id,
                                                   portable::workspace_manifest_path(layout.managed_root), manifest,
                                                   portable::kSmallDocumentCap));
    place_migrated_databases(layout);
    auto started = use_cases::start_storage(layout, true);
    ASSERT_TRUE(started) << started.error().log_text();
    storage::DatabasePool& pool = *started->database;
    const std::filesystem::path folder = layout.managed_root / "Notes";
    exec_ok(pool,
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
            "updated_at, managed) VALUES ('c0000000-0000-4000-8000-00000000000c', 'linux', CAST('" +
                folder.string() + "' AS BLOB), randomblob(32), 'Notes', 1, 1, 1)");
    const auto services = startup_background_services();
    background::LogicalIdentityRepairProgress progress;
    int steps = 0;
    for (bool done = false; !done; ++steps) {
        auto step = services.portable.repair_portable_logical_identities(pool, layout, progress);
        ASSERT_TRUE(step) << step.error().log_text();
        done = *step;
        ASSERT_LT(steps, 100);
    }
    EXPECT_GE(steps, 2);
    const std::string canonical =
        rules::derive_portable_source_id(layout.workspace_id, layout.managed_root, folder).value()->source_id;
    EXPECT_EQ(one(pool, "SELECT group_concat(id) FROM folder_sources WHERE display_name = 'Notes'"), canonical);
    EXPECT_EQ(one(pool,
                  "SELECT canonical_source_id FROM portable_source_aliases WHERE alias_source_id = "
                  "'c0000000-0000-4000-8000-00000000000c'"),
              canonical);
    auto recorded = storage::logical_identity_repair_recorded(pool);
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(*recorded);
}

}  // namespace
}  // namespace vantarel::app
