/*
 * Runs the world backup loop against a clock the tests move by hand, and checks when its snapshot
 * callback fires and what it leaves behind. A test settles the backup path and the callback's
 * behaviour, calls start(), opens a world through world_load, then moves time with advance(). The
 * callback logs the clock at each call, so expectations are lists of milliseconds since the start.
 * Due times fall on a five-minute grid counted from start(), not from the world's opening.
 */
#include "background_test_support.hpp"

namespace vantarel::app::background::testing {
namespace {

// The schema names attached to the pool's connection.
std::vector<std::string> attached_schemas(storage::DatabasePool& pool) {
    auto names = pool.run([](storage::Connection& c) -> storage::SqlResult<std::vector<std::string>> {
        auto statement = c.prepare("SELECT name FROM pragma_database_list ORDER BY seq");
        if (!statement) return Unexpected(std::move(statement).error());
        std::vector<std::string> out;
        for (;;) {
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            if (!*row) return out;
            out.push_back(statement->column_text(0));
        }
    });
    // A failed query yields a name no schema has, so a comparison with "main" fails instead of
    // passing by accident.
    return names ? *names : std::vector<std::string>{"<failed>"};
}

class WorldBackupTest : public BackgroundTest {
protected:
    WorldBackupTest() {
        state.database = open_test_database(dir / "vantarel.sqlite3");
        state.backup_database_path = dir / "vantarel-world-backups.sqlite3";
    }

    void start() {
        WorldBackupServices services;
        services.world_backup_snapshot = [this](storage::Connection& c) -> Result<void> {
            // Logged before the optional sleep, so the times are the starts of passes, and the
            // count is already 1 during the first one.
            snapshots.add(clock->now());
            auto seen = c.query_int64("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'vantarel_backups'");
            // A failed query counts as not attached.
            attached_during_snapshot = seen && *seen == 1;
            if (snapshots.count() == 1 && first_snapshot_time > Duration::zero()) clock->sleep_for(first_snapshot_time);
            if (fail_snapshot) return Unexpected(CoreError(ErrorKind::CorruptData));
            return {};
        };
        task = start_world_backup_loop(clock, WorldBackupInputs{state, world_load, gate, services});
    }

    TempDir dir;
    CallLog snapshots;
    std::atomic<bool> attached_during_snapshot{false};
    std::atomic<bool> fail_snapshot{false};
    Duration first_snapshot_time = Duration::zero();  // set before start()
    // Declared last, so it is destroyed before the members the callback reaches through this.
    std::shared_ptr<TaskControl> task;
};

TEST_F(WorldBackupTest, NoBackupUntilTheInterfaceWasGivenAWorld) {
    start();
    world_load->open();  // a bootstrap delivers no world identifier
    advance(20min);
    EXPECT_EQ(snapshots.count(), 0u);
}

TEST_F(WorldBackupTest, FirstLoadAtMinuteSevenBacksUpAtMinuteTenOnTheAttachedDatabase) {
    start();
    advance(7min);
    world_load->open("world-1");
    // Stops at 599999 ms; five minutes counted from the load would give 720000 instead.
    advance(3min - 1ms);
    EXPECT_EQ(snapshots.count(), 0u);
    advance(1ms);
    EXPECT_EQ(snapshots.times(), (std::vector<std::int64_t>{600000}));
    EXPECT_TRUE(attached_during_snapshot.load());
    EXPECT_EQ(attached_schemas(*state.database), (std::vector<std::string>{"main"}));
    advance(5min);
    EXPECT_EQ(snapshots.times(), (std::vector<std::int64_t>{600000, 900000}));
}

TEST_F(WorldBackupTest, AnInternetWorldShownFromMinuteFourToElevenDelaysThePasses) {
    start();
    world_load->open("world-1");
    advance(4min);
    auto internet_world = gate->exclusive();
    advance(7min);
    EXPECT_EQ(snapshots.count(), 0u);
    // The gate was held from 240000 to 660000, over the due times 300000 and 600000. Both passes
    // run on release, and the next keeps to the grid at 900000.
    internet_world.reset();
    advance(0s);
    EXPECT_EQ(snapshots.times(), (std::vector<std::int64_t>{660000, 660000}));
    advance(4min);
    EXPECT_EQ(snapshots.times(), (std::vector<std::int64_t>{660000, 660000, 900000}));
}

TEST_F(WorldBackupTest, APassLongerThanThePeriodIsFollowedAtOnceThenByTheGrid) {
    first_snapshot_time = 400s;
    start();
    world_load->open("world-1");
    advance(900s);
    // The first pass ends at 300000 + 400000 = 700000, past the 600000 slot, so that one starts at
    // once; the third is at 900000, not 1000000.
    EXPECT_EQ(snapshots.times(), (std::vector<std::int64_t>{300000, 700000, 900000}));
}

TEST_F(WorldBackupTest, WithoutABackupDatabaseEveryPassIsASilentNoOp) {
    LogWatch log;
    state.backup_database_path.reset();
    start();
    world_load->open("world-1");
    advance(20min);
    EXPECT_EQ(snapshots.count(), 0u);
    EXPECT_TRUE(log.records().empty());
}

TEST_F(WorldBackupTest, AFailingSnapshotIsLoggedOnceAndTheDatabaseDetached) {
    LogWatch log;
    fail_snapshot = true;
    start();
    world_load->open("world-1");
    advance(5min);
    auto records = log.with_context("world_backup.background");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "ERROR");
    EXPECT_EQ(records[0].message, CoreError(ErrorKind::CorruptData).log_text());
    EXPECT_EQ(attached_schemas(*state.database), (std::vector<std::string>{"main"}));
    fail_snapshot = false;
    // The loop outlives the failure: the pass at 600000 calls the snapshot again and adds no
    // record.
    advance(5min);
    EXPECT_EQ(snapshots.count(), 2u);
    EXPECT_EQ(log.with_context("world_backup.background").size(), 1u);
}

TEST_F(WorldBackupTest, AFailedAttachSkipsTheSnapshot) {
    LogWatch log;
    // SQLite creates a missing file but not its folder, so the attach fails; unlike an absent
    // path, this is logged.
    state.backup_database_path = dir / "missing-folder" / "backups.sqlite3";
    start();
    world_load->open("world-1");
    advance(5min);
    EXPECT_EQ(snapshots.count(), 0u);
    auto records = log.with_context("world_backup.background");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "ERROR");
}

}  // namespace
}  // namespace vantarel::app::background::testing
