// The workspace's synchronisation cycle on a started device: the managed step between two portable
// passes, the checkpoint, the one-time migration step and its marker, and the read of the active world's
// state.

#include "use_cases/workspace_sync.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "storage/database/database.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/startup_test_support.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "use_cases/active_world_state.hpp"
#include "use_cases/managed_sync_calls.hpp"
#include "use_cases/storage_startup.hpp"
#include "use_cases/sync_and_checkpoint.hpp"
#include "util/uuid.hpp"

namespace vantarel::use_cases {
namespace {

namespace fs = std::filesystem;
using namespace storage::testing;

void write_manifest(const storage::WorkspaceLayout& layout, const std::string& workspace_id) {
    const records::workspace::WorkspaceManifest manifest{std::string(records::workspace::kWorkspaceManifestFormat), 1,
                                                         workspace_id, "2026-01-01T00:00:00.000Z", 1};
    ASSERT_TRUE(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
    ASSERT_TRUE(portable::write_workspace_document(layout.managed_root, layout.device_id,
                                                   portable::workspace_manifest_path(layout.managed_root), manifest,
                                                   portable::kSmallDocumentCap));
}

// A device started on a workspace folder as the program starts it.
class WorkspaceSynchronisationTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout.local_data_dir = layout.database_path.parent_path();
        write_manifest(layout, layout.workspace_id);
        place_migrated_databases(layout);
        auto started = use_cases::start_storage(layout, false);
        ASSERT_TRUE(started) << started.error().log_text();
        state = std::move(*started);
    }

    storage::DatabasePool& pool() { return *state.database; }

    // Every caller of the program runs these under both synchronisation locks; so do the tests.
    static Result<records::PortableSyncResultDto> synchronize_workspace(const storage::LocalState& on) {
        PortableSyncLocks locks(on);
        return use_cases::synchronize_workspace(on);
    }
    static Result<void> checkpoint_portable_workspace(const storage::LocalState& on) {
        PortableSyncLocks locks(on);
        return use_cases::checkpoint_portable_workspace(on);
    }

    bool unpublished() {
        auto pending = storage::run_on_pool(pool(), storage::has_unpublished_changes);
        EXPECT_TRUE(pending) << pending.error().log_text();
        return pending.value_or(true);
    }

    bool marked() {
        auto marker = portable::read_v157_migration_marker(layout);
        EXPECT_TRUE(marker) << marker.error().log_text();
        return marker.value_or(false);
    }

    // This device's checkpoint files, by name.
    std::vector<std::string> checkpoints() {
        std::vector<std::string> names;
        const fs::path folder = layout.metadata_root / "checkpoints" / layout.device_id;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool both_locks_free() {
        if (!state.managed_root_lock->try_lock()) return false;
        const bool portable = state.portable_sync_lock->try_lock();
        if (portable) state.portable_sync_lock->unlock();
        state.managed_root_lock->unlock();
        return portable;
    }

    TempDir dir;
    storage::WorkspaceLayout layout = layout_in(dir);
    storage::LocalState state;
};

TEST_F(WorkspaceSynchronisationTest, WithoutAWorkspaceNothingRuns) {
    ASSERT_TRUE(synchronize_workspace(state));
    const std::vector<std::string> before = checkpoints();
    state.workspace_layout.reset();
    EXPECT_EQ(synchronize_workspace(state).error().kind(), ErrorKind::WorkspaceUnavailable);
    EXPECT_EQ(checkpoint_portable_workspace(state).error().kind(), ErrorKind::WorkspaceUnavailable);
    EXPECT_EQ(run_v157_workspace_migration(state).error().kind(), ErrorKind::WorkspaceUnavailable);
    EXPECT_EQ(checkpoints(), before);
    EXPECT_FALSE(marked());
    // The migration let both locks go again.
    EXPECT_TRUE(both_locks_free());
}

// A world without a box for a top-level item of the managed root gets one between the two passes, and the
// second pass publishes it at once: nothing is left for the next synchronisation.
TEST_F(WorkspaceSynchronisationTest, BoxesTheManagedStepMakesArePublishedInTheSameCall) {
    fs::create_directories(layout.managed_root / "Projects");
    auto scanned = use_cases::scan_managed_root(state, true);
    ASSERT_TRUE(scanned) << scanned.error().log_text();
    ASSERT_TRUE(synchronize_workspace(state));
    auto idle = synchronize_workspace(state);
    ASSERT_TRUE(idle) << idle.error().log_text();
    EXPECT_EQ(idle->published_operations, 0u);
    EXPECT_EQ(idle->applied_operations, 0u);

    const std::string source =
        one(pool(),
            "SELECT s.id FROM folder_sources s JOIN managed_sync_entries e ON e.folder_source_id = s.id "
            "WHERE e.relative_depth = 1 AND s.display_name = 'Projects'");
    const std::string world = util::Uuid::new_v7().to_string();
    exec_ok(pool(),
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
                world + "', 'Second room', 5, 12, 12, 1, 1)");
    const std::string shown =
        "SELECT COUNT(*) FROM boxes WHERE room_id = '" + world + "' AND folder_source_id = '" + source + "'";
    EXPECT_EQ(one(pool(), shown), "0");
    auto both = synchronize_workspace(state);
    ASSERT_TRUE(both) << both.error().log_text();
    EXPECT_EQ(one(pool(), shown), "1");
    // The new world by the first pass, its box by the second: the answer counts both.
    EXPECT_EQ(both->published_operations, 2u);
    EXPECT_FALSE(unpublished());

    auto after = synchronize_workspace(state);
    ASSERT_TRUE(after) << after.error().log_text();
    EXPECT_EQ(after->published_operations, 0u);
}

// The checkpoint is written although nothing changed, and only into a layout that checks out: a
// checkpoint folder that leads elsewhere is refused and nothing is written there.
TEST_F(WorkspaceSynchronisationTest, ACheckpointIsForcedAndOnlyWrittenIntoAVerifiedLayout) {
    ASSERT_TRUE(synchronize_workspace(state));
    auto written = checkpoint_portable_workspace(state);
    ASSERT_TRUE(written) << written.error().log_text();
    EXPECT_EQ(checkpoints().size(), 1u);

    TempDir elsewhere;
    const fs::path folder = layout.metadata_root / "checkpoints" / layout.device_id;
    fs::remove_all(folder);
    fs::create_directory_symlink(elsewhere.path(), folder);
    auto refused = checkpoint_portable_workspace(state);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::WorkspaceUnavailable);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(WorkspaceSynchronisationTest, TheMigrationMarksAnUnmarkedWorkspaceOnce) {
    ASSERT_FALSE(marked());
    auto first = run_v157_workspace_migration(state);
    ASSERT_TRUE(first) << first.error().log_text();
    EXPECT_TRUE(marked());
    const std::vector<std::string> written = checkpoints();
    EXPECT_EQ(written.size(), 1u);
    EXPECT_FALSE(unpublished());
    EXPECT_TRUE(both_locks_free());

    // Marked: a synchronisation only, no further checkpoint.
    exec_ok(pool(), "UPDATE rooms SET name = 'Renamed', revision = revision + 1");
    auto again = run_v157_workspace_migration(state);
    ASSERT_TRUE(again) << again.error().log_text();
    EXPECT_EQ(again->published_operations, 1u);
    EXPECT_EQ(checkpoints(), written);
    EXPECT_TRUE(both_locks_free());
}

TEST_F(WorkspaceSynchronisationTest, AFailedSynchronisationWritesNeitherCheckpointNorMarker) {
    // The folder now names another workspace.
    fs::remove(portable::workspace_manifest_path(layout.managed_root));
    write_manifest(layout, "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4aff");
    auto refused = run_v157_workspace_migration(state);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::WorkspaceIdentityMismatch);
    EXPECT_FALSE(marked());
    EXPECT_TRUE(checkpoints().empty());
    EXPECT_TRUE(both_locks_free());
    // The status tells the failure as the caller received it until a pass gets through.
    auto told = storage::read_portable_sync_status(*state.database, layout);
    ASSERT_TRUE(told);
    ASSERT_TRUE(told->last_failure);
    EXPECT_EQ(*told->last_failure, refused.error().record());
    fs::remove(portable::workspace_manifest_path(layout.managed_root));
    write_manifest(layout, layout.workspace_id);
    auto through = run_v157_workspace_migration(state);
    ASSERT_TRUE(through) << through.error().log_text();
    EXPECT_FALSE(through->workspace.last_failure);
    EXPECT_FALSE(storage::read_portable_sync_status(*state.database, layout)->last_failure);
}

// Every applied envelope, and the pass that applied them, makes the undo entry taken before it stale.
TEST_F(WorkspaceSynchronisationTest, ChangesFromAnotherDeviceAreNotedOnTheWriteGate) {
    ASSERT_TRUE(synchronize_workspace(state));
    TempDir other_dir;
    storage::WorkspaceLayout other = layout_in(other_dir);
    other.managed_root = layout.managed_root;
    other.metadata_root = layout.metadata_root;
    other.device_id = "bbbbbbbb-0000-4000-8000-00000000000b";
    other.local_data_dir = other.database_path.parent_path();
    place_migrated_databases(other);
    auto on_other = use_cases::start_storage(other, false);
    ASSERT_TRUE(on_other) << on_other.error().log_text();
    exec_ok(*on_other->database, "UPDATE rooms SET name = 'From the other device', revision = revision + 1");
    ASSERT_TRUE(synchronize_workspace(*on_other));

    const std::uint64_t before = state.write_gate->incoming_changes();
    auto applied = synchronize_workspace(state);
    ASSERT_TRUE(applied) << applied.error().log_text();
    EXPECT_EQ(applied->applied_operations, 1u);
    EXPECT_EQ(state.write_gate->incoming_changes(), before + 2);
    EXPECT_EQ(one(pool(), "SELECT group_concat(name) FROM rooms"), "From the other device");
}

void add_world(storage::DatabasePool& pool, const std::string& id, int sort_order, bool locked) {
    exec_ok(pool,
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at, "
            "password_salt, password_hash) VALUES ('" +
                id + "', 'W', " + std::to_string(sort_order) + ", 20, 20, 0, 0, " +
                (locked ? "x'00', x'00'" : "NULL, NULL") + ")");
}

TEST(ActiveWorldState, ResolvesLoadsAndHidesLockedView) {
    TempDir dir;
    storage::LocalState state;
    state.database = fresh_database(dir);
    EXPECT_EQ(load_active_world_state(state).error().kind(), ErrorKind::NotFound);

    add_world(*state.database, "b", 1, false);
    add_world(*state.database, "a", 0, true);
    // No stored choice: the first world by sort order, here the locked one.
    auto locked = load_active_world_state(state);
    ASSERT_TRUE(locked) << locked.error().debug_form();
    EXPECT_EQ(locked->active_world_id, "a");
    ASSERT_EQ(locked->worlds.size(), 2u);
    EXPECT_EQ(locked->worlds[0].id, "a");
    EXPECT_FALSE(locked->view);
    EXPECT_FALSE(locked->managed_sync);
    EXPECT_FALSE(locked->workspace);

    exec_ok(*state.database, "UPDATE app_preferences SET active_room_id = 'b'");
    state.managed_root = dir.path();
    state.workspace_layout = storage::WorkspaceLayout{};
    auto open = load_active_world_state(state);
    ASSERT_TRUE(open) << open.error().debug_form();
    EXPECT_EQ(open->active_world_id, "b");
    ASSERT_TRUE(open->view && open->managed_sync && open->workspace);
    EXPECT_EQ(open->view->room.id, "b");
    EXPECT_TRUE(open->view->managed_sync);

    // A stored choice that no longer exists falls back to the first world.
    exec_ok(*state.database, "UPDATE app_preferences SET active_room_id = 'gone'");
    EXPECT_EQ(*storage::resolve_active_room_id(*state.database), "a");
}

}  // namespace
}  // namespace vantarel::use_cases
