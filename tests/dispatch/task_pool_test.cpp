// The task pool: every task runs once on a pool thread, a task that holds its thread never holds up the
// next one while threads are left, a caller that waits for each task is served whether its runner stays
// awake or sleeps between them, and joining lets running tasks finish what they post.

#include "dispatch/task_pool.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vantarel::dispatch {
namespace {

using namespace std::chrono_literals;

// A flag that tests wait on with a generous limit, so a fault fails the test instead of hanging it.
class Signal {
public:
    void raise() {
        std::lock_guard lock(mutex_);
        raised_ = true;
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

TEST(TaskPool, EveryTaskFromManyThreadsRunsOnceOnAPoolThread) {
    constexpr int kProducers = 8;
    constexpr int kTasksEach = 2000;
    std::vector<std::atomic<int>> runs(kProducers * kTasksEach);
    std::mutex ids_mutex;
    std::set<std::thread::id> pool_threads;
    Signal all_ran;
    std::atomic<int> remaining{kProducers * kTasksEach};
    {
        TaskPool pool(4);
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&, p] {
                for (int i = 0; i < kTasksEach; ++i) {
                    pool.post([&, slot = p * kTasksEach + i] {
                        runs[slot].fetch_add(1);
                        {
                            std::lock_guard lock(ids_mutex);
                            pool_threads.insert(std::this_thread::get_id());
                        }
                        if (remaining.fetch_sub(1) == 1) all_ran.raise();
                    });
                }
            });
        }
        for (auto& producer : producers) producer.join();
        ASSERT_TRUE(all_ran.wait());
    }
    for (const auto& count : runs) ASSERT_EQ(count.load(), 1);
    EXPECT_LE(pool_threads.size(), 4u);
    EXPECT_EQ(pool_threads.count(std::this_thread::get_id()), 0u);
}

// A caller that posts each task when the one before has run, from the pool's processor or from another:
// on a shared processor the runner sleeps between tasks, on its own it stays awake for the next, and no
// task is left waiting either way.
TEST(TaskPool, ACallerWaitingForEachTaskIsServedOnOneProcessorAndOnSeveral) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    for (const bool one_processor : {true, false}) {
        SCOPED_TRACE(one_processor ? "caller and pool on one processor" : "processors as allowed");
        if (one_processor) {
            // Threads the pool starts from here inherit the caller's processor.
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        }
        {
            std::mutex mutex;
            std::condition_variable ran;
            int done = 0;
            TaskPool pool(4);  // joined before what its tasks use goes
            for (int i = 0; i < 2000; ++i) {
                pool.post([&] {
                    std::lock_guard lock(mutex);
                    ++done;
                    ran.notify_one();
                });
                std::unique_lock lock(mutex);
                ASSERT_TRUE(ran.wait_for(lock, 20s, [&] { return done == i + 1; })) << "task " << i << " never ran";
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    }
}

// Five tasks hold five of six threads (more than the pool keeps for short calls); the next task must still
// run, whether the holders were posted together (before any thread woke) or each had started before the
// next post.
TEST(TaskPool, TasksHoldingTheirThreadsLeaveTheNextTaskToAFreeThread) {
    for (const bool wait_for_each_start : {false, true}) {
        SCOPED_TRACE(wait_for_each_start ? "holders started one by one" : "posted together");
        // The signals outlive the pool: its threads are still leaving release.wait() when the loop ends.
        Signal release;
        Signal started[5];
        Signal quick_ran;
        TaskPool pool(6);
        for (auto& holder_started : started) {
            pool.post([&] {
                holder_started.raise();
                release.wait();
            });
            if (wait_for_each_start) {
                ASSERT_TRUE(holder_started.wait());
            }
        }
        pool.post([&] { quick_ran.raise(); });
        EXPECT_TRUE(quick_ran.wait());
        release.raise();
        for (auto& holder_started : started) EXPECT_TRUE(holder_started.wait());
    }
}

TEST(TaskPool, JoiningLetsRunningTasksFinishWhatTheyPostAndDropsLaterPosts) {
    TaskPool pool(2);
    std::atomic<int> steps{0};
    Signal first_running;
    pool.post([&] {
        first_running.raise();
        std::this_thread::sleep_for(50ms);  // still running while join() starts waiting
        pool.post([&] {
            ++steps;
            pool.post([&] { ++steps; });
        });
        ++steps;
    });
    ASSERT_TRUE(first_running.wait());
    pool.join();
    EXPECT_EQ(steps.load(), 3);

    auto captured = std::make_shared<int>(0);
    bool ran = false;
    pool.post([&ran, captured] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(captured.use_count(), 1) << "a dropped task keeps nothing alive";
}

}  // namespace
}  // namespace vantarel::dispatch
