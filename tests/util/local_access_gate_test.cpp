/*
 * Exercises a gate with many shared holders or one exclusive holder. Shared access is only tried
 * and may be refused, while exclusive access waits until the readers have left. Both return a hold
 * that gives the gate back when reset, overwritten or destroyed, and the holder count lets the
 * tests see that nothing stays behind.
 */
#include "util/local_access_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vantarel::util {
namespace {

using namespace std::chrono_literals;

TEST(LocalAccessGate, SharedHoldersBlockTheWriterAndAWaitingWriterBlocksNewReaders) {
    auto gate = LocalAccessGate::create();
    auto reader = gate->try_shared();
    ASSERT_TRUE(reader.has_value());
    std::atomic<bool> writer_has_it{false};
    std::thread writer([&] {
        auto hold = gate->exclusive();
        writer_has_it = true;
        std::this_thread::sleep_for(20ms);
    });
    // While the writer waits for the reader to leave, no new reader is admitted.
    while (gate->try_shared().has_value()) std::this_thread::yield();
    // The first refusal means the writer is queued. It cannot be in yet, because the reader's hold
    // is still alive.
    EXPECT_FALSE(writer_has_it.load());
    // This must come before the join: the writer waits for this hold, so joining first would never
    // return.
    reader->reset();
    writer.join();
    EXPECT_TRUE(writer_has_it.load());
    EXPECT_TRUE(gate->try_shared().has_value());
    EXPECT_EQ(gate->shared_holders(), 0u);
}

TEST(LocalAccessGate, HoldsReleaseOnMoveAndDestruction) {
    auto gate = LocalAccessGate::create();
    {
        LocalAccessHold first = *gate->try_shared();
        LocalAccessHold moved = std::move(first);
        // The moved-from hold is empty and the count stays at 1, so its destruction cannot release
        // the gate a second time.
        EXPECT_FALSE(first.held());
        EXPECT_TRUE(moved.held());
        EXPECT_EQ(gate->shared_holders(), 1u);
    }
    EXPECT_EQ(gate->shared_holders(), 0u);
    auto exclusive = gate->exclusive();
    EXPECT_FALSE(gate->try_shared().has_value());
    // Assigning an empty hold releases the exclusive one at once, without waiting for the end of
    // the scope.
    exclusive = LocalAccessHold();
    EXPECT_TRUE(gate->try_shared().has_value());
}

// Shared holds come and go on many threads at once while writers take the gate in turn: no reader is in
// while a writer is, every writer gets it, and nothing is left held.
TEST(LocalAccessGate, ReadersOnManyThreadsAndWritersInTurnNeverOverlap) {
    auto gate = LocalAccessGate::create();
    std::atomic<int> readers_in{0};
    std::atomic<bool> writer_in{false};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                auto hold = gate->try_shared();
                if (!hold) continue;
                // The reader raises its count before reading the writer's flag, and the writer
                // sets its flag before reading the count. With sequentially consistent atomics, at
                // least one side sees an overlap that spans both steps.
                readers_in.fetch_add(1);
                if (writer_in.load()) overlapped = true;
                readers_in.fetch_sub(1);
            }
        });
    }
    std::vector<std::thread> writers;
    std::atomic<int> taken{0};
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto hold = gate->exclusive();
                writer_in = true;
                if (readers_in.load() != 0 || gate->shared_holders() != 0) overlapped = true;
                writer_in = false;
                taken.fetch_add(1);
            }
        });
    }
    // Writers are joined while readers still run, so they face contention to the end. Readers
    // leave only once done is set, so joining them earlier would hang.
    for (auto& writer : writers) writer.join();
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(taken.load(), 400);
    EXPECT_EQ(gate->shared_holders(), 0u);
    EXPECT_TRUE(gate->try_shared().has_value());
}

}  // namespace
}  // namespace vantarel::util
