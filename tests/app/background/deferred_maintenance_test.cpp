/*
 * Tests the maintenance that runs once after start-up, when the first world state has been
 * delivered. The fixture replaces the workspace services with fakes that note their virtual call
 * times or their order, and each test picks the start conditions, opens the world-load gate and
 * lets the clock run. Results are read from the fakes, the process log and the gate's finished
 * flag. The flag matters on the failing paths too, because other tasks wait for it.
 */
#include "background_test_support.hpp"

namespace vantarel::app::background::testing {
namespace {

class DeferredMaintenanceTest : public BackgroundTest {
protected:
    DeferredMaintenanceTest() {
        state.database = open_test_database(dir / "vantarel.sqlite3");
        state.workspace_layout = test_layout(dir.path());
    }

    // Marks the repair as already done. The key must match the one the maintenance looks up, and
    // as the column is unique it can be recorded once per database.
    void record_repair_key() {
        auto done = state.database->run([](storage::Connection& c) {
            return c.execute("INSERT INTO local_startup_migrations VALUES ('portable-logical-identities-v1', 1)");
        });
        ASSERT_TRUE(done);
    }

    // Set the fixture's fields before calling this. The fakes keep a pointer to the fixture and
    // read the batch count, the first pause and the failure switch when they run.
    void start(bool database_existed, bool database_relocated = false) {
        PortableWorkspaceServices services;
        services.repair_portable_logical_identities = [this](storage::DatabasePool&, const storage::WorkspaceLayout&,
                                                             LogicalIdentityRepairProgress& progress) -> Result<bool> {
            repairs.add(clock->now());
            // The progress is empty on the first call and afterwards holds the number of batches
            // done, so the values seen are 0, 1, 2. This shows that the maintenance hands the same
            // progress back each time.
            const int batch = progress.has_value() ? std::any_cast<int>(progress) : 0;
            progresses.push_back(batch);
            progress = batch + 1;
            // Lets only the first batch take time, on the virtual clock, so the elapsed time in
            // the log can be set exactly.
            if (batch == 0 && first_batch_time > Duration::zero()) clock->sleep_for(first_batch_time);
            // True means that the repair is complete: with three batches, the calls give false,
            // false, true.
            return batch + 1 == repair_batches;
        };
        services.ensure_v157_workspace_migration = [this](const storage::LocalState&) -> Result<void> {
            // Noted before the failure switch is looked at, so a failing step still counts as
            // called.
            layout_steps.add(clock->now());
            if (fail_layout_step) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
            return {};
        };
        services.synchronize_workspace = [this](const storage::LocalState&) -> Result<records::PortableSyncResultDto> {
            order.push_back("synchronize");
            return records::PortableSyncResultDto{};
        };
        services.checkpoint_portable_workspace = [this](const storage::LocalState&) -> Result<void> {
            order.push_back("checkpoint");
            return {};
        };
        start_deferred_startup_maintenance(
            clock, DeferredMaintenanceInputs{state, world_load, gate, database_existed, database_relocated, services});
    }

    // The prefix matches both the plain context and the one ending in _ready, so the started,
    // ready and error records all come through, in log order.
    std::vector<LogRecord> maintenance_records(const LogWatch& log) {
        std::vector<LogRecord> out;
        for (auto& r : log.records()) {
            if (r.context.starts_with("application_start.deferred_maintenance")) out.push_back(r);
        }
        return out;
    }

    TempDir dir;
    CallLog repairs;
    CallLog layout_steps;
    std::vector<int> progresses;
    std::vector<std::string> order;
    int repair_batches = 3;
    Duration first_batch_time = Duration::zero();
    bool fail_layout_step = false;
};

constexpr const char* kStarted =
    "Deferred portable workspace maintenance started after the first world state was delivered.";
constexpr const char* kReady =
    "Deferred portable workspace maintenance completed; automatic synchronization may continue.";

TEST_F(DeferredMaintenanceTest, FirstLaunchDoesNothingButWaitsForTheFirstWorldState) {
    LogWatch log;
    // No database existed before this launch, so there is nothing to repair or migrate.
    start(false);
    // An hour without a world state must leave the maintenance unstarted, with not even its first
    // record written.
    advance(1h);
    EXPECT_FALSE(world_load->maintenance_finished());
    EXPECT_TRUE(maintenance_records(log).empty());

    world_load->open("world-1");
    settle();
    EXPECT_TRUE(world_load->maintenance_finished());
    auto records = maintenance_records(log);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, "INFO");
    EXPECT_EQ(records[0].context, "application_start.deferred_maintenance");
    EXPECT_EQ(records[0].message, kStarted);
    EXPECT_EQ(records[0].details, std::nullopt);
    EXPECT_EQ(records[1].context, "application_start.deferred_maintenance_ready");
    EXPECT_EQ(records[1].message, kReady);
    // The elapsed time is 0 although an hour has passed, because counting starts when the gate
    // opens.
    EXPECT_EQ(records[1].details, "elapsed_ms=0; logical_identity_repair=already_complete");
    // The counts are added up, so a single call of any fake makes the check fail.
    EXPECT_EQ(repairs.count() + layout_steps.count() + order.size(), 0u);
}

TEST_F(DeferredMaintenanceTest, WithTheKeyRecordedOnlyTheLayoutStepRuns) {
    record_repair_key();
    LogWatch log;
    start(true);
    world_load->open();
    settle();
    EXPECT_EQ(repairs.count(), 0u);
    EXPECT_EQ(layout_steps.count(), 1u);
    auto records = maintenance_records(log);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].details, "elapsed_ms=0; logical_identity_repair=already_complete");
}

TEST_F(DeferredMaintenanceTest, TheRepairRunsInBatchesTenMillisecondsApartThenTheLayoutStep) {
    LogWatch log;
    start(true);
    world_load->open("world-1");
    advance(1s);
    // The pause lies between batches only. The layout step follows the last batch at 20 ms at
    // once, which is also the elapsed time logged.
    EXPECT_EQ(repairs.times(), (std::vector<std::int64_t>{0, 10, 20}));
    EXPECT_EQ(progresses, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(layout_steps.times(), (std::vector<std::int64_t>{20}));
    auto records = maintenance_records(log);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].details, "elapsed_ms=20; logical_identity_repair=completed");
    EXPECT_TRUE(world_load->maintenance_finished());
}

TEST_F(DeferredMaintenanceTest, ElapsedTimeDropsFractionsOfAMillisecond) {
    repair_batches = 1;
    // 1999900 microseconds are 1999.9 ms; rounding would log 2000, cutting off gives 1999.
    first_batch_time = std::chrono::microseconds(1999900);
    LogWatch log;
    start(true);
    world_load->open("world-1");
    // Goes past the end of the first batch, which sleeps for almost two seconds.
    advance(3s);
    auto records = maintenance_records(log);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].details, "elapsed_ms=1999; logical_identity_repair=completed");
}

TEST_F(DeferredMaintenanceTest, WithoutAWorkspaceOneErrorIsLoggedAndTheTasksAreReleased) {
    // Cleared before the start, so the maintenance never sees a layout.
    state.workspace_layout.reset();
    LogWatch log;
    start(true);
    world_load->open("world-1");
    settle();
    auto records = maintenance_records(log);
    ASSERT_EQ(records.size(), 2u);
    // The error stands in place of the ready record, which is why there are still two records and
    // the context lacks its _ready ending.
    EXPECT_EQ(records[1].level, "ERROR");
    EXPECT_EQ(records[1].context, "application_start.deferred_maintenance");
    EXPECT_EQ(records[1].message, CoreError(ErrorKind::WorkspaceUnavailable).log_text());
    EXPECT_EQ(layout_steps.count(), 0u);
    EXPECT_TRUE(world_load->maintenance_finished());
}

TEST_F(DeferredMaintenanceTest, AFailingLayoutStepIsLoggedAndStillReleasesTheTasks) {
    // With the repair skipped, the layout step is the only one that can cause the error.
    record_repair_key();
    fail_layout_step = true;
    LogWatch log;
    start(true);
    world_load->open("world-1");
    settle();
    auto records = maintenance_records(log);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].level, "ERROR");
    EXPECT_TRUE(world_load->maintenance_finished());
}

TEST_F(DeferredMaintenanceTest, AMovedDatabaseIsSynchronisedThenCheckpointed) {
    // The database is new to this launch but was moved, which alone is enough to bring about the
    // two workspace steps.
    start(false, true);
    world_load->open("world-1");
    settle();
    // The order is the point here: the checkpoint must come after the synchronisation.
    EXPECT_EQ(order, (std::vector<std::string>{"synchronize", "checkpoint"}));
    EXPECT_EQ(repairs.count(), 0u);
}

TEST_F(DeferredMaintenanceTest, ABatchWaitsWhileAnInternetWorldHoldsTheGate) {
    // Taken before the start, so the first batch already finds the gate closed, though the world
    // state has been delivered.
    auto internet_world = gate->exclusive();
    start(true);
    world_load->open("world-1");
    advance(5s);
    EXPECT_EQ(repairs.count(), 0u);
    EXPECT_FALSE(world_load->maintenance_finished());
    internet_world.reset();
    advance(1s);
    // The first batch runs at the release, at 5000 ms, and the 10 ms spacing counts from there;
    // the batches held back are not made up for in a burst.
    EXPECT_EQ(repairs.times(), (std::vector<std::int64_t>{5000, 5010, 5020}));
    EXPECT_TRUE(world_load->maintenance_finished());
}

}  // namespace
}  // namespace vantarel::app::background::testing
