/*
 * Runs the managed-root sync loop on a virtual clock and checks at which millisecond it scans,
 * with which paths, and what it emits or logs. The fixture gives the loop fake scan services that
 * both end in record(), which notes each call and returns whatever `answer` supplies. Tests feed
 * the loop through the path batch queue, the rescan request and the gate, then move the clock and
 * compare scans(). The loop calls the services while the test reads their records, so those lists
 * are guarded by one mutex. No full scan is expected until maintenance has been finished on
 * world_load.
 */
#include "background_test_support.hpp"

namespace vantarel::app::background::testing {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// One service call as seen by the fake: `at_ms` is the virtual time at which it began, and `paths`
// stays empty for a full scan. Equality covers all three fields, so an expected list also pins
// down timing and path order.
struct Scan {
    std::int64_t at_ms;
    bool full;
    Paths paths;
    bool operator==(const Scan&) const = default;
};

// Lets a failed comparison print the scans in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Scan& s) {
    out << "{" << s.at_ms << (s.full ? " full" : " paths");
    for (const auto& p : s.paths) out << " " << p;
    return out << "}";
}

// One created object is enough to make the loop emit the result; `has_more` asks it to continue
// the scan.
records::ManagedSyncResultDto changed_result(bool has_more = false) {
    records::ManagedSyncResultDto r;
    r.created_objects = 1;
    r.has_more = has_more;
    return r;
}

class ManagedSyncTest : public BackgroundTest {
protected:
    // Finish setting `scan_time` before the loop can scan. With `with_sender` false the queue
    // never gets a sender, so offer() must not be used in that test.
    void start(bool with_sender = true) {
        if (with_sender) sender_.emplace(queue_);
        ManagedRootSyncServices services;
        services.scan_managed_root = [this](const storage::LocalState&, bool force) {
            {
                // `force` is kept apart from Scan because path scans have no such flag; forced()
                // therefore has entries for full scans only.
                std::lock_guard lock(mutex_);
                forced_.push_back(force);
            }
            return record(true, {});
        };
        services.apply_managed_path_changes = [this](const storage::LocalState&, Paths paths) {
            return record(false, std::move(paths));
        };
        task = start_managed_sync_loop(clock, ManagedSyncInputs{host, nullptr, world_load, PathBatchReceiver(queue_),
                                                                rescan_, gate, state, services});
    }

    // Notes the start, spends `scan_time` of virtual time, notes the end, then answers by the
    // zero-based number of the call, counting full and path scans together. The mutex is released
    // before the sleep and before `answer`, so a test can call scans() while a scan is still in
    // progress.
    Result<records::ManagedSyncResultDto> record(bool full, Paths paths) {
        std::size_t n;
        {
            std::lock_guard lock(mutex_);
            scans_.push_back({ms(clock->now()), full, std::move(paths)});
            n = scans_.size() - 1;
        }
        if (scan_time > Duration::zero()) clock->sleep_for(scan_time);
        {
            std::lock_guard lock(mutex_);
            ends_.push_back(ms(clock->now()));
        }
        if (answer) return answer(n);
        return records::ManagedSyncResultDto{};
    }

    std::vector<bool> forced() {
        std::lock_guard lock(mutex_);
        return forced_;
    }

    std::vector<Scan> scans() {
        std::lock_guard lock(mutex_);
        return scans_;
    }
    // Needs start() with a sender. A failed assertion here leaves only this helper, not the
    // calling test.
    void offer(Paths paths, bool rescan = false) {
        ASSERT_EQ(sender_->offer({std::move(paths), rescan}), PathBatchQueue::Offer::Accepted);
    }
    // Starts the task with maintenance done and lets the first full scan run at 0.
    void start_after_first_scan() {
        // Afterwards scan number 0 is used up, so an `answer` set later first sees n == 1.
        start();
        world_load->finish_maintenance();
        settle();
        ASSERT_EQ(scans(), (std::vector<Scan>{{0, true, {}}}));
    }

    std::shared_ptr<PathBatchQueue> queue_ = std::make_shared<PathBatchQueue>();
    std::optional<PathBatchSender> sender_;
    std::shared_ptr<RescanRequest> rescan_ = std::make_shared<RescanRequest>();
    std::shared_ptr<TaskControl> task;
    Duration scan_time = Duration::zero();
    // When empty, scans succeed with a default result, which neither emits nor continues.
    std::function<Result<records::ManagedSyncResultDto>(std::size_t)> answer;
    std::mutex mutex_;
    std::vector<Scan> scans_;
    std::vector<bool> forced_;
    std::vector<std::int64_t> ends_;
};

// The 30 minutes before maintenance ends trigger nothing and are not made up for: the first scan
// is at 1800000 ms and the next 900000 ms later, at 2700000.
TEST_F(ManagedSyncTest, FullScanRightAfterMaintenanceThenEvery900Seconds) {
    start();
    advance(30min);
    EXPECT_TRUE(scans().empty());
    world_load->finish_maintenance();
    advance(900s);
    EXPECT_EQ(scans(), (std::vector<Scan>{{1800000, true, {}}, {2700000, true, {}}}));
}

TEST_F(ManagedSyncTest, WithoutAWatcherThePeriodicFullScansRemain) {
    start(false);
    world_load->finish_maintenance();
    advance(1800s);
    EXPECT_EQ(scans(), (std::vector<Scan>{{0, true, {}}, {900000, true, {}}, {1800000, true, {}}}));
}

// The gathering window is 200 ms from the first batch and is not extended by later ones: offers at
// 10000, 10050 and 10100 give a scan at 10200, not 10300. The repeated path stays three times in
// the list.
TEST_F(ManagedSyncTest, ABurstOfNotificationsBecomesOneScan) {
    start_after_first_scan();
    advance(10s);
    // Created, then modified twice within 100 ms.
    offer({"/w/a.txt"});
    advance(50ms);
    offer({"/w/a.txt"});
    advance(50ms);
    offer({"/w/a.txt"});
    advance(5s);
    EXPECT_EQ(scans(), (std::vector<Scan>{{0, true, {}}, {10200, false, {"/w/a.txt", "/w/a.txt", "/w/a.txt"}}}));
}

// The first batch becomes a, b, b/x, c with the second c removed. The later c and a are put at the
// end as they come, so a path list may hold duplicates and is sorted only in its first part.
TEST_F(ManagedSyncTest, TheFirstBatchIsSortedAndDeduplicatedLaterOnesAppended) {
    start_after_first_scan();
    offer({"/w/c", "/w/a", "/w/c", "/w/b/x", "/w/b"});
    // Lets the loop take the first batch on its own, so that the next two count as later ones.
    settle();
    offer({"/w/c"});
    offer({"/w/a"});
    advance(1s);
    EXPECT_EQ(scans().back(), (Scan{200, false, {"/w/a", "/w/b", "/w/b/x", "/w/c", "/w/c", "/w/a"}}));
}

// Each trigger must turn into a full scan without paths. Requests that come through the queue
// still wait out the 200 ms window, while the rescan notification is served at once, at 0. The
// limit counts gathered paths, not distinct ones: the last case offers 3000 and then 2000 of the
// same again, 5000 in total but only 3000 different.
TEST_F(ManagedSyncTest, FullScanRequests) {
    struct Case {
        const char* name;
        std::function<void()> trigger;
        std::int64_t scan_at;
    };
    const Case cases[] = {
        {"a batch asking for a rescan", [this] { offer({"/w/a"}, true); }, 200},
        {"the rescan notification", [this] { rescan_->signal(); }, 0},
        {"more than 4096 gathered paths",
         [this] {
             Paths many;
             for (int i = 0; i < 3000; ++i) many.push_back("/w/f" + std::to_string(i));
             offer(many);
             settle();
             offer(Paths(many.begin(), many.begin() + 2000));
         },
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts at time 0 with a new clock, queue and rescan request, so the previous
        // loop has to be stopped before its clock is replaced. `world_load` is kept, so from the
        // second case on maintenance is already finished when the loop starts.
        clock->stop_all();
        clock = VirtualClock::create();
        queue_ = std::make_shared<PathBatchQueue>();
        sender_.reset();
        rescan_ = std::make_shared<RescanRequest>();
        {
            std::lock_guard lock(mutex_);
            scans_.clear();
        }
        start_after_first_scan();
        c.trigger();
        advance(1s);
        EXPECT_EQ(scans(), (std::vector<Scan>{{0, true, {}}, {c.scan_at, true, {}}}));
    }
}

// Calls 0, 1 and 2 report more work and call 3 does not, which gives four scans at 0, 20, 40 and
// 60 ms. Only the first is forced, and each of the four results is emitted separately.
TEST_F(ManagedSyncTest, AFullScanContinuesAsAnUnforcedFullScanTwentyMillisecondsApart) {
    // Only a full-scan call can close the generation its walk opened.
    answer = [](std::size_t n) { return changed_result(n < 3); };
    start();
    world_load->finish_maintenance();
    advance(1s);
    EXPECT_EQ(scans(), (std::vector<Scan>{{0, true, {}}, {20, true, {}}, {40, true, {}}, {60, true, {}}}));
    EXPECT_EQ(forced(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(host->emitted().size(), 4u);
}

// `answer` is set after scan 0, so scans 1 and 2 report more and scan 3 ends the run. The
// continuation must keep the paths and must not grow into a full scan.
TEST_F(ManagedSyncTest, APathScanContinuesWithTheSamePaths) {
    start_after_first_scan();
    answer = [](std::size_t n) { return changed_result(n < 3); };
    offer({"/w/a"});
    advance(1s);
    const auto all = scans();
    ASSERT_EQ(all.size(), 4u);
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].full);
        EXPECT_EQ(all[i].paths, Paths{"/w/a"});
    }
}

// Scan 0 has processed and skipped entries but changes no box or poster, so it stays silent. Scan
// 1 has the same counters plus a removed poster id, and that alone causes the event.
TEST_F(ManagedSyncTest, EmitsOnlyWhenBoxesOrPostersChanged) {
    answer = [](std::size_t n) -> Result<records::ManagedSyncResultDto> {
        records::ManagedSyncResultDto r;
        r.processed_entries = 5;
        r.skipped_entries = 2;
        r.scanned_at = 1700000000000;
        r.config = {"room-1", 3, 4, 2};
        if (n == 1) r.removed_wall_poster_ids = {"poster-1"};
        return r;
    };
    start_after_first_scan();
    EXPECT_TRUE(host->emitted().empty());
    offer({"/w/a"});
    advance(1s);
    auto emitted = host->emitted();
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].event, "vantarel:managed-sync");
    EXPECT_EQ(emitted[0].payload,
              R"({"config":{"homeRoomId":"room-1","landingGridX":3,"landingGridZ":4,"revision":2},)"
              R"("processedEntries":5,"queuedEntries":0,"createdObjects":0,"preservedObjects":0,"newNestedItems":0,)"
              R"("skippedEntries":2,"scannedAt":1700000000000,"hasMore":false,"boxes":[],"removedBoxIds":[],)"
              R"("removedWallPosterIds":["poster-1"]})");
}

// Scan 0 asks for a continuation, which fails at 20 ms; no third scan follows within the second.
// The loop itself survives: a batch offered at 1000 ms is scanned at 1200.
TEST_F(ManagedSyncTest, AFailingScanIsLoggedAndEndsItsContinuation) {
    LogWatch log;
    answer = [](std::size_t n) -> Result<records::ManagedSyncResultDto> {
        if (n == 1) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
        return changed_result(n == 0);
    };
    start();
    world_load->finish_maintenance();
    advance(1s);
    EXPECT_EQ(scans().size(), 2u);
    auto records = log.with_context("managed_sync.background");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, CoreError(ErrorKind::WorkspaceUnavailable).log_text());
    offer({"/w/next"});
    advance(1s);
    EXPECT_EQ(scans().back(), (Scan{1200, false, {"/w/next"}}));
}

TEST_F(ManagedSyncTest, AFailedEmissionIsLogged) {
    LogWatch log;
    answer = [](std::size_t) { return changed_result(); };
    host->fail_emissions(true);
    start_after_first_scan();
    auto records = log.with_context("managed_sync.emit");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "The managed-root update could not be delivered to the interface.");
}

// The first scan runs from 0 to 3000 ms, and the batches of 1000 and 2000 stay queued meanwhile.
// The window opens only when the scan ends, so both are scanned together at 3200.
TEST_F(ManagedSyncTest, ScansNeverOverlapAndNotificationsWaitForTheRunningScan) {
    scan_time = 3s;
    start();
    world_load->finish_maintenance();
    advance(1s);
    offer({"/w/a"});
    advance(1s);
    offer({"/w/b"});
    advance(10s);
    const auto all = scans();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], (Scan{3200, false, {"/w/a", "/w/b"}}));
    // Taken only after scans() has returned, since that locks the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i].at_ms, ends_[i - 1]);
}

// The window would end at 200 ms, but the path scan has to wait until the exclusive hold is
// released at 10000 ms. The gathered path is kept during the wait.
TEST_F(ManagedSyncTest, WaitsForTheGateWhileAnInternetWorldIsShown) {
    start_after_first_scan();
    auto internet_world = gate->exclusive();
    offer({"/w/a"});
    advance(10s);
    EXPECT_EQ(scans().size(), 1u);
    internet_world.reset();
    // Lets the released loop run without moving the time, which shows that the scan follows the
    // release at once.
    advance(0s);
    EXPECT_EQ(scans().back(), (Scan{10000, false, {"/w/a"}}));
}

// After the first scan the loop is idle, so stopping it there must end the task without another
// scan.
TEST_F(ManagedSyncTest, StopsAtItsNextWait) {
    start_after_first_scan();
    clock->stop(*task);
    settle();
    EXPECT_TRUE(clock->finished(*task));
}

}  // namespace
}  // namespace vantarel::app::background::testing
