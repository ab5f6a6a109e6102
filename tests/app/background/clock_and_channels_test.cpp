/*
 * Checks the pieces the background tasks are built on: the interval timer, the virtual and the
 * steady clock, and the signals and queues between tasks. The virtual clock tests start tasks,
 * move time or settle, and then compare the exact virtual times at which the tasks went on. The
 * steady clock tests run in real time, so they poll for a result with an upper bound. The channel
 * tests need no clock and call both ends from one thread.
 */
#include <atomic>

#include "app/background/interval.hpp"
#include "background_test_support.hpp"

namespace vantarel::app::background::testing {
namespace {

// One timer runs through all the cases, so their order matters: each starts from the expiry the
// one before left. Consuming at 1000 s, when 900 s was due, moves on to 1200 s, the first grid
// point after it. Consuming exactly at 1200 s gives 1500 s, as the next expiry must lie strictly
// later.
TEST(IntervalTimer, SkipsMissedExpiriesAndKeepsTheGrid) {
    struct Case {
        std::int64_t consumed_at_s;
        std::int64_t next_s;
    };
    // Period 300 s, first expiry at 300 s.
    const Case cases[] = {
        {300, 600},    // on time
        {660, 900},    // late, but before the next grid point: the grid stays
        {1000, 1200},  // one point missed entirely: skipped
        {1200, 1500},  // exactly on a grid point
        {2300, 2400},  // three missed points
    };
    IntervalTimer timer(TimePoint{} + 300s, 300s);
    for (const auto& c : cases) {
        const TimePoint at = TimePoint{} + std::chrono::seconds(c.consumed_at_s);
        ASSERT_TRUE(timer.expired(at)) << c.consumed_at_s;
        timer.consume(at);
        EXPECT_EQ(timer.next_expiry(), TimePoint{} + std::chrono::seconds(c.next_s)) << c.consumed_at_s;
    }
    // A restart begins a new grid at the given time: 2500 + 300 is 2800, while the old grid would
    // have gone on to 2700.
    timer.restart(TimePoint{} + 2500s);
    EXPECT_EQ(timer.next_expiry(), TimePoint{} + 2800s);
}

class VirtualClockTest : public BackgroundTest {};

TEST_F(VirtualClockTest, WakesSleepersInDeadlineOrderAtTheirDeadlines) {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::int64_t>> woke;
    auto sleeper = [&](std::string name, Duration pause) {
        // The name and the pause are captured by value, because the parameters are gone by the
        // time the task runs.
        clock->spawn(name, [&, name, pause] {
            // A sleep ended by a stop gives false and is not recorded as a wake-up.
            if (!clock->sleep_for(pause)) return;
            std::lock_guard lock(mutex);
            woke.emplace_back(name, ms(clock->now()));
        });
    };
    // The later sleeper is started first, so the order seen below comes from the deadlines and not
    // from the order of starting.
    sleeper("late", 900ms);
    sleeper("early", 200ms);
    advance(500ms);
    {
        // The inner scope gives the mutex back before time moves on; held across the next advance,
        // it would block the sleeper that wants to record itself.
        std::lock_guard lock(mutex);
        ASSERT_EQ(woke.size(), 1u);
        EXPECT_EQ(woke[0], std::make_pair(std::string("early"), std::int64_t{200}));
    }
    EXPECT_EQ(ms(clock->now()), 500);
    advance(1s);
    std::lock_guard lock(mutex);
    ASSERT_EQ(woke.size(), 2u);
    // The clock goes from 500 to 1500 ms in one step, yet the sleeper sees 900, its own deadline.
    EXPECT_EQ(woke[1], std::make_pair(std::string("late"), std::int64_t{900}));
}

TEST_F(VirtualClockTest, NotifyFromAnotherThreadEndsAWaitAtTheCurrentTime) {
    auto wakeup = clock->make_wakeup();
    // -1 stands for not woken yet, since 0 would be a valid virtual time.
    std::atomic<std::int64_t> woke_at{-1};
    clock->spawn("waiter", [&] {
        if (clock->wait(*wakeup, std::nullopt)) woke_at = ms(clock->now());
    });
    advance(10s);
    EXPECT_EQ(woke_at.load(), -1);
    // A notification does not move virtual time, so the waiter reads the 10000 ms the clock
    // already stood at.
    wakeup->notify();
    settle();
    EXPECT_EQ(woke_at.load(), 10000);
}

TEST_F(VirtualClockTest, AParkedTaskSeesAGateReleasedBeforeTheNextSettling) {
    auto exclusive = gate->exclusive();
    std::atomic<std::int64_t> entered_at{-1};
    clock->spawn("parked", [&] {
        // Parking tries again until the gate grants a shared hold, which it does not while the
        // exclusive one exists.
        auto hold = clock->park<dispatch::LocalAccessHold>([&] { return gate->try_shared(); });
        if (hold) entered_at = ms(clock->now());
    });
    advance(5s);
    EXPECT_EQ(entered_at.load(), -1);
    // Nothing notifies the parked task of the release; settling makes it try again, at the
    // unchanged time of 5000 ms.
    exclusive.reset();
    settle();
    EXPECT_EQ(entered_at.load(), 5000);
}

// Neither task can end by itself: one waits without a deadline or a notification, the other on a
// condition that is never true.
TEST_F(VirtualClockTest, StopEndsWaitsAndParking) {
    auto wakeup = clock->make_wakeup();
    auto sleeping = clock->spawn("sleeping", [&] { clock->wait(*wakeup, std::nullopt); });
    auto parked = clock->spawn("parked", [&] { clock->park_until_true([] { return false; }); });
    settle();
    EXPECT_EQ(clock->running_tasks(), 2u);
    clock->stop(*sleeping);
    clock->stop(*parked);
    settle();
    EXPECT_TRUE(clock->finished(*sleeping));
    EXPECT_TRUE(clock->finished(*parked));
}

TEST(SteadyClock, ANotificationOrTheDeadlineEndsAWait) {
    auto clock = SteadyClock::create();
    auto notified = clock->make_wakeup();
    auto untouched = clock->make_wakeup();
    // Shared and captured by value, so the counter lives as long as the task threads, which this
    // test does not stop.
    auto woken = std::make_shared<std::atomic<int>>(0);
    clock->spawn("waiter", [clock, notified, woken] {
        if (clock->wait(*notified, std::nullopt)) ++*woken;
    });
    clock->spawn("timed", [clock, untouched, woken] {
        if (clock->wait(*untouched, clock->now() + 20ms)) ++*woken;
    });
    notified->notify();
    // Polls for about a second at least before giving up, and leaves as soon as both tasks have
    // counted.
    for (int i = 0; i < 500 && woken->load() < 2; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(woken->load(), 2);
}

// The program's exit: every task ends at its wait, pause or park, and stop() returns once their
// threads are done.
TEST(SteadyClock, StopEndsEveryTaskAndWaitsForIt) {
    auto clock = SteadyClock::create();
    auto wakeup = clock->make_wakeup();
    auto ended = std::make_shared<std::atomic<int>>(0);
    auto started = std::make_shared<std::atomic<int>>(0);
    clock->spawn("waiter", [clock, wakeup, ended, started] {
        ++*started;
        if (!clock->wait(*wakeup, std::nullopt)) ++*ended;
    });
    clock->spawn("sleeper", [clock, ended, started] {
        ++*started;
        if (!clock->sleep_for(std::chrono::hours(1))) ++*ended;
    });
    clock->spawn("parked", [clock, ended, started] {
        ++*started;
        if (!clock->park_until_true([] { return false; })) ++*ended;
    });
    // All three tasks must be running before the stop, as a task started after it does not run its
    // body.
    for (int i = 0; i < 500 && started->load() < 3; ++i) std::this_thread::sleep_for(2ms);
    clock->stop();
    // Read without polling: the count is already complete because stop() waited for the threads.
    EXPECT_EQ(ended->load(), 3);
    auto late = std::make_shared<std::atomic<bool>>(false);
    clock->spawn("late", [late] { *late = true; });
    EXPECT_FALSE(clock->wait(*clock->make_wakeup(), std::nullopt));
    EXPECT_FALSE(late->load());
}

TEST(WorkspaceChangeSignal, ReportsNewerVersionsAndClosesWithItsLastSender) {
    auto [sender, receiver] = WorkspaceChangeSignal::create();
    EXPECT_EQ(receiver.check(), WorkspaceChangeReceiver::Check::Unchanged);
    sender.request();
    sender.request();
    EXPECT_EQ(receiver.check(), WorkspaceChangeReceiver::Check::Changed);
    // The version counts requests, so two of them give 2, although the receiver sees one change.
    EXPECT_EQ(receiver.take(), 2u);
    EXPECT_EQ(receiver.check(), WorkspaceChangeReceiver::Check::Unchanged);
    {
        // The copy's request raises the shared version to 3, and its end does not close the
        // channel while the first sender lives.
        WorkspaceChangeSender copy = sender;
        copy.request();
    }
    EXPECT_EQ(receiver.check(), WorkspaceChangeReceiver::Check::Changed);
    EXPECT_EQ(receiver.take(), 3u);
    EXPECT_EQ(receiver.check(), WorkspaceChangeReceiver::Check::Unchanged);
}

// A request made just before the last sender went is still seen; then the channel reads closed.
TEST(WorkspaceChangeSignal, ClosedWhenNoSenderIsLeft) {
    // Leaving the lambda destroys the only sender, with its request not yet taken.
    auto receiver = [] {
        auto [sender, receiver] = WorkspaceChangeSignal::create();
        sender.request();
        return receiver;
    }();
    EXPECT_EQ(receiver.check(), WorkspaceChangeReceiver::Check::Changed);
    receiver.take();
    EXPECT_EQ(receiver.check(), WorkspaceChangeReceiver::Check::Closed);
}

TEST(PathBatchQueue, RefusesWhenFullOrWhenTheReceiverIsGone) {
    auto queue = std::make_shared<PathBatchQueue>(2);
    PathBatchSender sender(queue);
    auto receiver = std::make_unique<PathBatchReceiver>(queue);
    EXPECT_EQ(sender.offer({{"/a"}, false}), PathBatchQueue::Offer::Accepted);
    EXPECT_EQ(sender.offer({{"/b"}, false}), PathBatchQueue::Offer::Accepted);
    EXPECT_EQ(sender.offer({{"/c"}, false}), PathBatchQueue::Offer::Full);
    // Taking a batch frees one of the two places, so the later refusal reads Closed and not Full.
    // The second batch is still queued, which is why the queue is not drained.
    EXPECT_EQ(queue->try_take(), (ManagedPathBatch{{"/a"}, false}));
    EXPECT_FALSE(queue->drained_and_closed());
    receiver.reset();
    EXPECT_EQ(sender.offer({{"/d"}, false}), PathBatchQueue::Offer::Closed);
}

TEST(RescanRequest, SeveralSignalsLeaveOnePermit) {
    RescanRequest rescan;
    EXPECT_FALSE(rescan.try_take());
    rescan.signal();
    rescan.signal();
    EXPECT_TRUE(rescan.try_take());
    EXPECT_FALSE(rescan.try_take());
}

}  // namespace
}  // namespace vantarel::app::background::testing
