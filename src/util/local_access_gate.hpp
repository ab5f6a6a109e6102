#pragma once
// LocalAccessGate keeps local data out of reach while an internet world is loaded or shown: commands and
// background work take shared holds; the internet-world load takes the exclusive hold. It prefers the
// writer: once an exclusive holder waits, no new shared holder is admitted, so a load is never starved.
// Shared holds are taken and given back on one atomic word, without the lock: every call takes one, from
// as many threads as the loopback host has network threads.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vantarel::util {

class LocalAccessGate;

// A shared or exclusive hold on the gate; released when destroyed or reset. Move-only.
class LocalAccessHold {
public:
    LocalAccessHold() = default;
    LocalAccessHold(LocalAccessHold&& other) noexcept;
    LocalAccessHold& operator=(LocalAccessHold&& other) noexcept;
    LocalAccessHold(const LocalAccessHold&) = delete;
    LocalAccessHold& operator=(const LocalAccessHold&) = delete;
    ~LocalAccessHold() { reset(); }

    bool held() const { return gate_ != nullptr; }
    bool exclusive() const { return exclusive_; }
    void reset();

private:
    friend class LocalAccessGate;
    LocalAccessHold(std::shared_ptr<LocalAccessGate> gate, bool exclusive)
        : gate_(std::move(gate)), exclusive_(exclusive) {}
    std::shared_ptr<LocalAccessGate> gate_;
    bool exclusive_ = false;
};

class LocalAccessGate : public std::enable_shared_from_this<LocalAccessGate> {
public:
    static constexpr std::uint32_t kMaxSharedHolders = 0x1FFFFFFF;

    static std::shared_ptr<LocalAccessGate> create() { return std::shared_ptr<LocalAccessGate>(new LocalAccessGate()); }

    // Shared access without waiting: empty while the gate is held or waited for exclusively, or full.
    std::optional<LocalAccessHold> try_shared();
    // Exclusive access, waiting until every shared holder has gone; blocks new shared holders meanwhile.
    LocalAccessHold exclusive();

    // For tests (that no hold is left behind); defined only in builds with VANTAREL_TEST_HOOKS.
    std::uint32_t shared_holders() const;

private:
    LocalAccessGate() = default;
    friend class LocalAccessHold;
    void release(bool exclusive);

    // The word: the shared holders' count, and whether an exclusive holder holds the gate or waits for it.
    static constexpr std::uint32_t kExclusiveHeld = 1u << 30;
    static constexpr std::uint32_t kExclusiveWaiting = 1u << 29;
    static_assert(kMaxSharedHolders < kExclusiveWaiting, "the count stays below the flags");

    std::atomic<std::uint32_t> state_{0};
    // Exclusive holders wait under the lock; the last shared holder to go takes it to wake them.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t writers_waiting_ = 0;  // under mutex_
};

}  // namespace vantarel::util
