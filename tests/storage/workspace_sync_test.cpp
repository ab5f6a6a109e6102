/*
 * Runs workspace synchronisation, its one-time migration and the loading of the active world
 * against services that merely record their calls. A Fixture builds a LocalState on a fresh
 * database and points its Recorder at that state, so the recorded services can probe the locks the
 * code under test should or should not hold. The tests then compare the recorded sequence, which
 * shows both the order of the steps and the ones that were skipped. Pass results are queued in
 * advance and used up from the front.
 */
#include "storage/sync_state/workspace_sync.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using testing::TempDir;

// Services that record what was called, in order, and whether both locks were held at the time.
struct Recorder {
    std::vector<std::string> calls;
    // Results handed out by apply_incoming_changes, front first. A test queues at least as many as
    // the passes it expects.
    std::vector<records::PortableSyncResultDto> passes;
    // What the materialise step reports. True means it changed something, which makes
    // synchronize_workspace run a second pass.
    bool materialized = false;
    bool marked = false;
    // Not owned. held() dereferences it, so it must be set before a recorded pass or materialise
    // step runs.
    const LocalState* state = nullptr;

    // Probes both locks with try_lock. A probe that succeeds means nobody held that lock, so it is
    // released at once to leave the state as it was. One free lock is enough for the "!unlocked"
    // suffix; an empty string means both were held.
    std::string held() const {
        const bool managed = !state->managed_root_lock->try_lock();
        if (!managed) state->managed_root_lock->unlock();
        const bool portable = !state->portable_sync_lock->try_lock();
        if (!portable) state->portable_sync_lock->unlock();
        return managed && portable ? "" : "!unlocked";
    }

    // The lambdas capture this, so the Recorder must outlive the returned services and stay at its
    // address. A test can replace a single service afterwards, as the failure test does.
    WorkspaceSyncServices services() {
        WorkspaceSyncServices s;
        s.apply_incoming_changes = [this](DatabasePool&,
                                          const WorkspaceLayout&) -> Result<records::PortableSyncResultDto> {
            calls.push_back("pass" + held());
            // at() throws on an empty queue, so one pass more than the test queued ends the test
            // instead of reading past the end.
            auto pass = passes.at(0);
            passes.erase(passes.begin());
            return pass;
        };
        s.materialize_managed_sources = [this](const LocalState&) -> Result<bool> {
            calls.push_back("materialize" + held());
            return materialized;
        };
        s.ensure_workspace_metadata_layout = [this](const std::filesystem::path&, std::string_view) -> Result<void> {
            calls.push_back("layout");
            return {};
        };
        s.write_workspace_checkpoint = [this](DatabasePool&, const WorkspaceLayout&, bool force) -> Result<void> {
            calls.push_back(force ? "checkpoint(force)" : "checkpoint");
            return {};
        };
        s.read_v157_migration_marker = [this](const WorkspaceLayout&) -> Result<bool> {
            calls.push_back("read marker");
            return marked;
        };
        s.write_v157_migration_marker = [this](const WorkspaceLayout&) -> Result<void> {
            calls.push_back("write marker");
            return {};
        };
        s.load_managed_sync_config = [this](DatabasePool&) -> Result<records::ManagedSyncConfigDto> {
            calls.push_back("managed config");
            return records::ManagedSyncConfigDto{};
        };
        s.read_portable_sync_status = [this](DatabasePool&,
                                             const WorkspaceLayout&) -> Result<records::WorkspaceSyncStatusDto> {
            calls.push_back("status");
            return records::WorkspaceSyncStatusDto{};
        };
        s.load_world_view = [this](DatabasePool&, std::string_view id, bool managed) -> Result<records::BootstrapDto> {
            calls.push_back("view " + std::string(id) + (managed ? " managed" : ""));
            return records::BootstrapDto{};
        };
        return s;
    }
};

records::PortableSyncResultDto pass(std::uint64_t published, std::uint64_t applied, std::uint64_t skipped) {
    records::PortableSyncResultDto r;
    r.published_operations = published;
    r.applied_operations = applied;
    r.skipped_records = skipped;
    return r;
}

// dir is declared first, so it is destroyed last and outlives the database opened inside it.
struct Fixture {
    TempDir dir;
    LocalState state;
    Recorder recorder;
    Fixture() {
        state.database = testing::fresh_database(dir);
        state.workspace_layout = WorkspaceLayout{dir.path(),       dir / ".vantarel", dir / "db",   "ws", "device",
                                                 "Test workspace", "Custom folder",   dir / "data", false};
        // Points at a member of this same object. A copied Fixture would have a recorder still
        // probing the locks of the original.
        recorder.state = &state;
    }
};

TEST(WorkspaceSync, WithoutWorkspaceNothingRuns) {
    Fixture f;
    f.state.workspace_layout.reset();
    auto services = f.recorder.services();
    EXPECT_EQ(synchronize_workspace(f.state, services).error().kind(), ErrorKind::WorkspaceUnavailable);
    EXPECT_EQ(checkpoint_portable_workspace(f.state, services).error().kind(), ErrorKind::WorkspaceUnavailable);
    EXPECT_EQ(run_v157_workspace_migration(f.state, services).error().kind(), ErrorKind::WorkspaceUnavailable);
    // An empty list shows that the missing layout is noticed before a service is called, the
    // marker read included.
    EXPECT_TRUE(f.recorder.calls.empty());
    // The migration let both locks go again.
    EXPECT_TRUE(f.state.managed_root_lock->try_lock());
    EXPECT_TRUE(f.state.portable_sync_lock->try_lock());
}

TEST(WorkspaceSync, SecondPassOnlyWhenMaterialisationChangedSomething) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (const bool changed : {false, true}) {
        Fixture f;
        f.recorder.materialized = changed;
        // Without a change just the first result is used. With one, the counters add up: 3 + 2
        // published and 1 + 4 applied give 5 and 5, while max + 1 skipped stays at max instead of
        // wrapping to 0.
        f.recorder.passes = {pass(3, 1, max), pass(2, 4, 1)};
        f.recorder.passes[1].workspace.display_name = "second";
        auto result = synchronize_workspace(f.state, f.recorder.services());
        ASSERT_TRUE(result);
        if (!changed) {
            EXPECT_EQ(*result, pass(3, 1, max));
            // The suffix is expected here: synchronize_workspace does not take both locks itself.
            // The migration test below expects the same steps without it.
            EXPECT_EQ(f.recorder.calls, (std::vector<std::string>{"pass!unlocked", "materialize!unlocked"}));
        } else {
            records::PortableSyncResultDto summed = pass(5, 5, max);
            // The workspace details of the sum come from the later pass.
            summed.workspace.display_name = "second";
            EXPECT_EQ(*result, summed);
            EXPECT_EQ(f.recorder.calls.size(), 3u);
        }
    }
}

TEST(WorkspaceSync, MigrationMarksAnUnmarkedWorkspaceOnce) {
    Fixture f;
    // One result for each of the two runs. materialized stays false, so neither run asks for a
    // second pass.
    f.recorder.passes = {pass(1, 0, 0), pass(1, 0, 0)};
    ASSERT_TRUE(run_v157_workspace_migration(f.state, f.recorder.services()));
    // The marker is read first and written last, after the forced checkpoint. The missing suffix
    // on "pass" and "materialize" shows that both locks are held while they run.
    EXPECT_EQ(f.recorder.calls, (std::vector<std::string>{"read marker", "pass", "materialize", "layout",
                                                          "checkpoint(force)", "write marker"}));
    f.recorder.calls.clear();
    // The recorded write does not change what the read reports, so the test sets it by hand. A
    // marked workspace is still synchronised but skips the layout, checkpoint and marker steps.
    f.recorder.marked = true;
    ASSERT_TRUE(run_v157_workspace_migration(f.state, f.recorder.services()));
    EXPECT_EQ(f.recorder.calls, (std::vector<std::string>{"read marker", "pass", "materialize"}));
    EXPECT_TRUE(f.state.managed_root_lock->try_lock());
    EXPECT_TRUE(f.state.portable_sync_lock->try_lock());
}

TEST(WorkspaceSync, FailedSynchronisationWritesNoMarker) {
    Fixture f;
    auto services = f.recorder.services();
    // This replacement does not record itself, which is why the expected list ends at "pass"
    // although the step was reached.
    services.materialize_managed_sources = [](const LocalState&) -> Result<bool> {
        return Unexpected(CoreError(ErrorKind::CorruptData));
    };
    f.recorder.passes = {pass(1, 0, 0)};
    auto result = run_v157_workspace_migration(f.state, services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(f.recorder.calls, (std::vector<std::string>{"read marker", "pass"}));
}

// A locked world gets a one-byte salt and hash, an open one NULL in both columns. The id goes into
// the SQL text as it is, so it must not contain a quote.
void add_world(DatabasePool& pool, const std::string& id, int sort_order, bool locked) {
    testing::exec_ok(pool,
                     "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at, "
                     "password_salt, password_hash) VALUES ('" +
                         id + "', 'W', " + std::to_string(sort_order) + ", 20, 20, 0, 0, " +
                         (locked ? "x'00', x'00'" : "NULL, NULL") + ")");
}

TEST(ActiveWorldState, ResolvesLoadsAndHidesLockedView) {
    Fixture f;
    f.state.workspace_layout.reset();
    EXPECT_EQ(load_active_world_state(f.state, f.recorder.services()).error().kind(), ErrorKind::NotFound);

    // Inserted before "a" but with the larger sort order, so insertion order cannot pass for the
    // right answer.
    add_world(*f.state.database, "b", 1, false);
    add_world(*f.state.database, "a", 0, true);
    // No stored choice: the first world by sort order, here the locked one.
    auto locked = load_active_world_state(f.state, f.recorder.services());
    ASSERT_TRUE(locked) << locked.error().debug_form();
    EXPECT_EQ(locked->active_world_id, "a");
    ASSERT_EQ(locked->worlds.size(), 2u);
    EXPECT_EQ(locked->worlds[0].id, "a");
    // The locked world is still listed and named as active; just its view is held back. The other
    // two are empty because neither a managed root nor a layout is set yet.
    EXPECT_FALSE(locked->view);
    EXPECT_FALSE(locked->managed_sync);
    EXPECT_FALSE(locked->workspace);

    testing::exec_ok(*f.state.database, "UPDATE app_preferences SET active_room_id = 'b'");
    f.state.managed_root = f.dir.path();
    f.state.workspace_layout = WorkspaceLayout{};
    // Drops what the earlier loads recorded, so the list compared below belongs to the next call
    // alone.
    f.recorder.calls.clear();
    auto open = load_active_world_state(f.state, f.recorder.services());
    ASSERT_TRUE(open);
    EXPECT_EQ(open->active_world_id, "b");
    EXPECT_TRUE(open->view && open->managed_sync && open->workspace);
    EXPECT_EQ(f.recorder.calls, (std::vector<std::string>{"managed config", "view b managed", "status"}));

    // A stored choice that no longer exists falls back to the first world.
    testing::exec_ok(*f.state.database, "UPDATE app_preferences SET active_room_id = 'gone'");
    EXPECT_EQ(*resolve_active_room_id(*f.state.database), "a");
}

}  // namespace
}  // namespace vantarel::storage
