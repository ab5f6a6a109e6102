#include "util/local_access_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
    EXPECT_FALSE(writer_has_it.load());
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
        EXPECT_FALSE(first.held());
        EXPECT_TRUE(moved.held());
        EXPECT_EQ(gate->shared_holders(), 1u);
    }
    EXPECT_EQ(gate->shared_holders(), 0u);
    auto exclusive = gate->exclusive();
    EXPECT_FALSE(gate->try_shared().has_value());
    exclusive = LocalAccessHold();
    EXPECT_TRUE(gate->try_shared().has_value());
}

}  // namespace
}  // namespace vantarel::util
