/*
 * Runs the workspace sync loop on a virtual clock and checks when passes start, what they emit and
 * how failures are reported. The fixture replaces the synchronization service with a fake that
 * records the start of each pass and answers by its number. Tests trigger passes through the
 * change signal or by letting the timer expire, then compare start times and the events held by
 * the fake host. Two intervals shape the numbers: 750 ms of quiet after a request, and 60 s after
 * the previous pass. Unless the repair is recorded, neither counts before maintenance is finished.
 */
#include "background_test_support.hpp"

namespace vantarel::app::background::testing {
namespace {

// The status is left at its default, which is written as "up_to_date". Two results with the same
// name therefore carry an equal status and differ only in `applied`.
records::PortableSyncResultDto result_with(std::string display_name, std::uint64_t applied) {
    records::PortableSyncResultDto r;
    r.workspace.display_name = std::move(display_name);
    r.workspace.provider = "Custom folder";
    r.workspace.workspace_id_short = "abcd1234";
    r.published_operations = 1;
    r.applied_operations = applied;
    return r;
}

class WorkspaceSyncTest : public BackgroundTest {
protected:
    // Starts the loop; the answer of each pass comes from `answer` (by pass number from 0), and each
    // pass takes `pass_time` of virtual time.
    void start(bool keep_sender = true) {
        auto [sender, receiver] = WorkspaceChangeSignal::create();
        // Without this copy the only sender dies when start() returns, and the loop has to go on
        // with a closed channel.
        if (keep_sender) sender_.emplace(sender);
        PortableWorkspaceServices services;
        services.read_workspace_status = read_status;
        services.logical_identity_repair_recorded = [this](const storage::LocalState&) -> Result<bool> {
            return repair_recorded;
        };
        services.synchronize_workspace = [this](const storage::LocalState&) -> Result<records::PortableSyncResultDto> {
            // Recorded before the sleep, so `passes` holds start times; the count minus one is
            // then the zero-based number of this pass.
            passes.add(clock->now());
            const std::size_t n = passes.count() - 1;
            if (pass_time > Duration::zero()) clock->sleep_for(pass_time);
            if (answer) return answer(n);
            return result_with("Home", 0);
        };
        task = start_workspace_sync_loop(clock, WorkspaceSyncInputs{host, state, world_load, std::move(receiver), gate,
                                                                    std::make_shared<LastWorkspaceStatus>(), services});
    }
    // Valid only after start() has kept a sender.
    void request() { sender_->request(); }

    CallLog passes;
    bool repair_recorded = false;  // the identities' one-time repair still to run: passes wait for it
    // Copied into the services by start(), so it must be set before. `answer` and `pass_time` are
    // looked up at each pass and can change later.
    std::function<Result<records::WorkspaceSyncStatusDto>(const storage::LocalState&)> read_status;
    Duration pass_time = Duration::zero();
    std::function<Result<records::PortableSyncResultDto>(std::size_t)> answer;
    std::optional<WorkspaceChangeSender> sender_;
    std::shared_ptr<TaskControl> task;
};

// Maintenance ends at 600000 ms and the waiting request leads to a pass at 600750. That pass takes
// 5 s, and the 60 s count from its end: 600750 + 5000 + 60000 = 665750, and the next is at 730750.
TEST_F(WorkspaceSyncTest, NothingRunsBeforeMaintenanceThenEverySixtySecondsAfterThePreviousPass) {
    pass_time = 5s;
    start();
    request();
    advance(10min);
    EXPECT_EQ(passes.count(), 0u);

    world_load->finish_maintenance();
    // The request made before the end of maintenance leads to a debounced pass.
    advance(750ms);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{600750}));
    // One millisecond before the timer is due, to prove that the pass does not come early.
    advance_to_ms(600750 + 5000 + 59999);
    EXPECT_EQ(passes.count(), 1u);
    advance(1ms);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{600750, 665750}));
    advance(65s);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{600750, 665750, 730750}));
}

// With the identities' repair done, the passes begin with the program, before any world is opened.
TEST_F(WorkspaceSyncTest, WithTheRepairRecordedPassesBeginWithoutWaitingForMaintenance) {
    repair_recorded = true;
    start();
    request();
    advance(750ms);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{750}));
    advance(60s);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{750, 60750}));
}

// The end of maintenance only starts the timer; unlike the managed-root loop, this one runs no
// pass right away.
TEST_F(WorkspaceSyncTest, FirstPassSixtySecondsAfterMaintenanceWithoutRequests) {
    start();
    world_load->finish_maintenance();
    advance(59999ms);
    EXPECT_EQ(passes.count(), 0u);
    advance(1ms);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{60000}));
}

// Requests at 0, 500 and 1000 ms each restart the 750 ms of quiet, so the only pass is at 1750.
// The timer then runs from that pass and gives the next at 61750.
TEST_F(WorkspaceSyncTest, EachRequestPostponesThePass) {
    start();
    world_load->finish_maintenance();
    settle();
    request();
    advance(500ms);
    request();
    advance(500ms);
    request();
    advance(749ms);
    EXPECT_EQ(passes.count(), 0u);
    advance(1ms);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{1750}));
    // The timer was started again by the pass.
    advance_to_ms(61749);
    EXPECT_EQ(passes.count(), 1u);
    advance(1ms);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{1750, 61750}));
}

// Both requests arrive at 1000 ms, while the pass is running. They are kept and merged: the quiet
// period starts when the pass ends at 2750, which gives a single further pass at 3500.
TEST_F(WorkspaceSyncTest, ARequestDuringAPassLeadsToOneMorePassAfterIt) {
    pass_time = 2s;
    start();
    world_load->finish_maintenance();
    settle();
    request();
    advance(1s);  // the pass began at 750 ms and runs until 2750 ms
    request();
    request();
    advance(10s);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{750, 3500}));
}

// The request at 59500 ms makes a pass pending for 60250. The timer expires in between, at 60000,
// and must neither start a pass of its own nor leave one behind.
TEST_F(WorkspaceSyncTest, ATimerExpiryWhileAPassIsPendingAddsNoPass) {
    start();
    world_load->finish_maintenance();
    advance(59500ms);
    request();
    advance(10s);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{60250}));
}

// Passes start at 60, 120, 180 and 240 s. The second is silent because its status equals the last
// one told and nothing was applied; the third has the same status but applied three operations,
// and the fourth has a new name.
TEST_F(WorkspaceSyncTest, EmitsWhenTheStatusChangedOrOperationsWereApplied) {
    answer = [](std::size_t n) -> Result<records::PortableSyncResultDto> {
        switch (n) {
        case 0: return result_with("Home", 0);  // the first pass always emits
        case 1: return result_with("Home", 0);  // nothing new
        case 2: return result_with("Home", 3);  // applied changes of another device
        default: return result_with("Office", 0);
        }
    };
    start();
    world_load->finish_maintenance();
    advance(4min);
    auto emitted = host->emitted();
    ASSERT_EQ(emitted.size(), 3u);
    for (const auto& e : emitted) EXPECT_EQ(e.event, "vantarel:workspace-sync");
    EXPECT_EQ(emitted[0].at_ms, 60000);
    EXPECT_EQ(emitted[1].at_ms, 180000);
    EXPECT_EQ(emitted[2].at_ms, 240000);
    EXPECT_EQ(emitted[0].payload,
              R"({"workspace":{"displayName":"Home","provider":"Custom folder","workspaceIdShort":"abcd1234",)"
              R"("status":"up_to_date","conflictCount":0,"waitingFileCount":0},"publishedOperations":1,)"
              R"("appliedOperations":0,"skippedRecords":0})");
}

// The passes at 60, 120 and 180 s fail to deliver and only the first failure is logged, hence a
// count of 1 in the record. An undelivered status does not count as told, so the pass at 240 s
// emits the same payload again. The fake host lists failed attempts too, which makes four entries.
TEST_F(WorkspaceSyncTest, FailedEmissionsAreCountedInOneInfoRecordAndTheNextPassEmitsAgain) {
    LogWatch log;
    start();
    world_load->finish_maintenance();
    // A page that went away: three passes it cannot take, then a page that takes the next.
    host->fail_emissions(true);
    advance(180s);
    host->fail_emissions(false);
    advance(60s);
    auto emitted = host->emitted();
    ASSERT_EQ(emitted.size(), 4u);
    EXPECT_EQ(emitted[3].payload, emitted[0].payload);
    auto records = log.with_context("portable_workspace.emit");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "INFO");
    EXPECT_EQ(records[0].message, "The workspace synchronization update could not be delivered to the interface.");
    ASSERT_TRUE(records[0].details);
    EXPECT_EQ(*records[0].details, "emit_error=the interface did not accept the event undelivered_events=1");
    EXPECT_EQ(records[0].line.find("backtrace"), std::string::npos);
}

// With no `read_status` set, the failing pass at 60 s emits nothing. The next pass comes at the
// usual 120 s and is emitted.
TEST_F(WorkspaceSyncTest, AFailingPassIsLoggedOnceAndTheLoopGoesOn) {
    LogWatch log;
    answer = [](std::size_t n) -> Result<records::PortableSyncResultDto> {
        if (n == 0) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
        return result_with("Home", 0);
    };
    start();
    world_load->finish_maintenance();
    advance(60s);
    EXPECT_TRUE(host->emitted().empty());
    auto records = log.with_context("portable_workspace.background");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, CoreError(ErrorKind::WorkspaceUnavailable).log_text());
    advance(60s);
    EXPECT_EQ(passes.count(), 2u);
    EXPECT_EQ(host->emitted().size(), 1u);
}

// Failing passes are told with the status they left, each cause once: the same failure again is neither
// logged nor emitted, another one is, and the pass that gets through is emitted whatever its status.
TEST_F(WorkspaceSyncTest, EachCauseOfFailingPassesIsLoggedAndToldOnce) {
    LogWatch log;
    read_status = [](const storage::LocalState&) -> Result<records::WorkspaceSyncStatusDto> {
        records::WorkspaceSyncStatusDto left = result_with("Home", 0).workspace;
        left.status = records::WorkspaceSyncState::PublishingChanges;
        return left;
    };
    answer = [](std::size_t n) -> Result<records::PortableSyncResultDto> {
        if (n < 2) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
        if (n < 4) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
        return result_with("Home", 0);
    };
    start();
    world_load->finish_maintenance();
    advance(5min);
    EXPECT_EQ(passes.count(), 5u);
    EXPECT_EQ(log.with_context("portable_workspace.background").size(), 2u);
    const auto emitted = host->emitted();
    ASSERT_EQ(emitted.size(), 3u);
    EXPECT_EQ(std::vector<std::int64_t>({emitted[0].at_ms, emitted[1].at_ms, emitted[2].at_ms}),
              std::vector<std::int64_t>({60000, 180000, 300000}));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(emitted[i].payload.find(R"("status":"publishing_changes")"), std::string::npos) << i;
        EXPECT_NE(emitted[i].payload.find(R"(,"failure":{"code":)"), std::string::npos) << emitted[i].payload;
    }
    EXPECT_NE(emitted[2].payload.find(R"("status":"up_to_date")"), std::string::npos);
    EXPECT_EQ(emitted[2].payload.find("failure"), std::string::npos);
}

TEST_F(WorkspaceSyncTest, APassHoldsTheSynchronisationLocks) {
    // The start value of -1 tells a probe that never ran from one that found no free lock.
    std::atomic<int> free_locks{-1};
    answer = [&](std::size_t) -> Result<records::PortableSyncResultDto> {
        // Probed from another thread: try_lock by the holder itself would be undefined.
        std::thread([&] {
            int free = 0;
            if (state.managed_root_lock->try_lock()) ++free, state.managed_root_lock->unlock();
            if (state.portable_sync_lock->try_lock()) ++free, state.portable_sync_lock->unlock();
            free_locks = free;
        }).join();
        return result_with("Home", 0);
    };
    start();
    world_load->finish_maintenance();
    advance(60s);
    EXPECT_EQ(free_locks.load(), 0);
}

// The pass due at 60 s starts as soon as the gate opens at 100 s. The request made at 70 s is not
// absorbed by that pass: it leads to another one 750 ms later, at 100750.
TEST_F(WorkspaceSyncTest, WhileAnInternetWorldIsShownAPassWaitsAndRequestsFollowIt) {
    start();
    world_load->finish_maintenance();
    advance(30s);
    auto internet_world = gate->exclusive();
    advance(40s);  // the pass due at 60 s waits for the gate
    request();
    advance(30s);
    EXPECT_EQ(passes.count(), 0u);
    internet_world.reset();
    advance(0s);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{100000}));
    advance(750ms);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{100000, 100750}));
}

// The closed channel must not end the loop or trigger extra passes; those at 60 and 120 s come
// from the timer alone.
TEST_F(WorkspaceSyncTest, WithoutASenderOnlyTheTimerRuns) {
    start(false);
    world_load->finish_maintenance();
    advance(125s);
    EXPECT_EQ(passes.times(), (std::vector<std::int64_t>{60000, 120000}));
}

TEST_F(WorkspaceSyncTest, StopsAtItsNextWait) {
    start();
    world_load->finish_maintenance();
    advance(60s);
    clock->stop(*task);
    settle();
    EXPECT_TRUE(clock->finished(*task));
    // Enough time for five more passes, so the unchanged count shows that the timer died with the
    // task.
    advance(5min);
    EXPECT_EQ(passes.count(), 1u);
}

}  // namespace
}  // namespace vantarel::app::background::testing
