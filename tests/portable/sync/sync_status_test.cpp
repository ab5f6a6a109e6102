// The synchronisation status row as the cycle writes it and the interface reads it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/sync_state/sync_state.hpp"
#include "sync_test_support.hpp"

namespace vantarel::portable::sync {
namespace {

using namespace testing;
using records::WorkspaceSyncState;

// Each test starts from a migrated database without the fixture world, writes status, outbox,
// conflict or source rows, and compares the raw row seen through stored() with what
// read_portable_sync_status makes of it. The two can differ: the reader combines the stored status
// with waiting outbox rows and counts taken from other tables. The directories are declared before
// the pool and the layout because their initialisers use them, and the pool is gone before its
// directory.
class SyncStatus : public ::testing::Test {
protected:
    TempDir dir;
    TempDir root;
    storage::PoolHandle pool = fresh_pool(dir, "local.sqlite3", false);
    ActiveWorkspaceLayout workspace = [&] {
        ActiveWorkspaceLayout layout = workspace_at(root.path());
        layout.display_name = "Studio";
        layout.provider = "Custom folder";
        return layout;
    }();

    // quote() turns a missing code into the text NULL and puts a present one in single quotes, so
    // the two can't be confused. The time is reduced to 0 or 1 to keep the expected text
    // independent of the clock. Indexing [0] relies on the status row that the migrated database
    // already holds.
    std::string stored() {
        return rows(
            *pool,
            "SELECT status, quote(last_error_code), last_synchronized_at IS NOT NULL FROM portable_sync_status")[0];
    }
};

// Stored in step, it reads as publishing while rows of its own wait (the migrations' first rows, here),
// and in step once none does.
TEST_F(SyncStatus, AFreshDatabaseIsNeverSynchronisedAndInStepOnceNothingWaits) {
    auto waiting = storage::read_portable_sync_status(*pool, workspace);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status, WorkspaceSyncState::PublishingChanges);
    EXPECT_FALSE(waiting->waiting_for);
    EXPECT_FALSE(waiting->last_failure);
    // Emptying the outbox is the only change between the two reads, so the move from publishing to
    // in step comes from the waiting rows and not from a status write.
    exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
    auto status = storage::read_portable_sync_status(*pool, workspace);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, WorkspaceSyncState::UpToDate);
    EXPECT_EQ(status->conflict_count, 0u);
    EXPECT_EQ(status->waiting_file_count, 0u);
    // The short id is the first eight characters of kWorkspaceId, up to its first hyphen.
    EXPECT_EQ(status->workspace_id_short, "a1b2c3d4");
    EXPECT_EQ(status->display_name, "Studio");
    EXPECT_EQ(stored(), "up_to_date|NULL|0");
}

TEST_F(SyncStatus, TheTimeInStepIsKeptUntilTheNextUpToDateAndACodeIsClearedByAWriteWithout) {
    ASSERT_TRUE(storage::write_portable_sync_status(*pool, WorkspaceSyncState::UpToDate, std::nullopt));
    // Kept as text, to show below that neither of the two later writes with another status moves
    // or clears it.
    const std::string in_step = one(*pool, "SELECT last_synchronized_at FROM portable_sync_status");
    ASSERT_TRUE(
        storage::write_portable_sync_status(*pool, WorkspaceSyncState::ConflictRequiresAttention, "sequence_conflict"));
    EXPECT_EQ(stored(), "conflict_requires_attention|'sequence_conflict'|1");
    ASSERT_TRUE(storage::write_portable_sync_status(*pool, WorkspaceSyncState::PublishingChanges, std::nullopt));
    EXPECT_EQ(stored(), "publishing_changes|NULL|1");
    EXPECT_EQ(one(*pool, "SELECT last_synchronized_at FROM portable_sync_status"), in_step);
    auto status = storage::read_portable_sync_status(*pool, workspace);
    EXPECT_EQ(status->status, WorkspaceSyncState::PublishingChanges);
}

TEST_F(SyncStatus, CountsUnresolvedConflictsAndUnavailableSources) {
    exec_ok(
        *pool,
        "INSERT INTO sync_conflicts (id, entity_kind, entity_id, winning_operation_id, losing_operation_id, detected_at, resolved_at) VALUES "
        "('00000000-0000-4000-8000-000000000001', 'light', 'a', '10000000-0000-4000-8000-000000000001', '20000000-0000-4000-8000-000000000001', 1, NULL),"
        "('00000000-0000-4000-8000-000000000002', 'light', 'b', '10000000-0000-4000-8000-000000000001', '20000000-0000-4000-8000-000000000001', 1, NULL),"
        "('00000000-0000-4000-8000-000000000003', 'light', 'c', '10000000-0000-4000-8000-000000000001', '20000000-0000-4000-8000-000000000001', 1, 5)");
    // Only s1 has available = 0, so one waiting file is expected; likewise the third conflict
    // above has resolved_at = 5 and drops out, leaving two.
    exec_ok(
        *pool,
        "INSERT INTO portable_source_bindings (portable_source_id, platform, locator_native, locator_hash, available, updated_at) "
        "VALUES ('s1', 'linux', X'2f', zeroblob(32), 0, 1), ('s2', 'linux', X'2f61', zeroblob(32), 1, 1)");
    auto status = storage::read_portable_sync_status(*pool, workspace);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->conflict_count, 2u);
    EXPECT_EQ(status->waiting_file_count, 1u);
}

TEST_F(SyncStatus, AStoredStatusOutsideTheSixIsDamage) {
    exec_ok(*pool,
            "PRAGMA ignore_check_constraints = ON; UPDATE portable_sync_status SET status = 'Up_To_Date'; "
            "PRAGMA ignore_check_constraints = OFF");
    auto status = storage::read_portable_sync_status(*pool, workspace);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::portable::sync
