/*
 * Checks the write gate through the futures that `acquire()` returns. A future becomes ready once
 * the earlier holds are gone, whether by `release()` or by destruction. The tests cover arrival
 * order, the hand-over when a hold is destroyed, and the undo slot, which is reached through a
 * hold but outlasts it.
 */
#include "storage/database/database.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace vantarel::storage {
namespace {

using namespace std::chrono_literals;

TEST(WriteGate, HoldersAreServedInArrivalOrder) {
    auto gate = WriteGate::create();
    WriteGateHold first = gate->acquire().get();

    // Each writer's place in the queue is taken here, in this order; each then waits on its own thread.
    constexpr int kWriters = 8;
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        auto turn = std::make_shared<std::future<WriteGateHold>>(gate->acquire());
        writers.emplace_back([turn, i, &mutex, &served] {
            WriteGateHold hold = turn->get();
            {
                // Covers only the push; `hold` lives on through the sleep, until the lambda
                // returns.
                std::lock_guard lock(mutex);
                served.push_back(i);
            }
            std::this_thread::sleep_for(1ms);  // a holder that keeps the gate across a wait
        });
    }
    std::this_thread::sleep_for(20ms);
    {
        std::lock_guard lock(mutex);
        // EXPECT rather than ASSERT: returning here would destroy joinable threads, which
        // terminates the process.
        EXPECT_TRUE(served.empty()) << "a writer ran while the gate was held";
    }
    first.release();
    // Joining first makes the unlocked read of `served` below free of races.
    for (auto& writer : writers) writer.join();
    std::vector<int> expected(kWriters);
    for (int i = 0; i < kWriters; ++i) expected[i] = i;
    EXPECT_EQ(served, expected);
}

TEST(WriteGate, NextHolderWaitsUntilTheGuardIsDropped) {
    auto gate = WriteGate::create();
    // On the heap so that `reset()` can run the destructor at a chosen point.
    auto held = std::make_unique<WriteGateHold>(gate->acquire().get());
    auto next = gate->acquire();
    EXPECT_EQ(next.wait_for(10ms), std::future_status::timeout);
    held.reset();
    ASSERT_EQ(next.wait_for(1s), std::future_status::ready);
    EXPECT_TRUE(next.get());
}

TEST(WriteGate, OwnsTheUndoSlotAcrossHolders) {
    auto gate = WriteGate::create();
    {
        WriteGateHold hold = gate->acquire().get();
        EXPECT_FALSE(hold.undo_slot().has_value());
        hold.undo_slot() = UndoEntry{"Move object", {1, 2, 3}};
    }
    // The block above has ended the first hold; were it still alive, this `get()` would block
    // forever.
    WriteGateHold again = gate->acquire().get();
    ASSERT_TRUE(again.undo_slot().has_value());
    EXPECT_EQ(again.undo_slot()->label, "Move object");
}

}  // namespace
}  // namespace vantarel::storage
