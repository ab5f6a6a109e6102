#include "util/local_access_gate.hpp"

namespace vantarel::util {

LocalAccessHold::LocalAccessHold(LocalAccessHold&& other) noexcept
    : gate_(std::move(other.gate_)), exclusive_(other.exclusive_) {
    other.gate_.reset();
}

LocalAccessHold& LocalAccessHold::operator=(LocalAccessHold&& other) noexcept {
    if (this != &other) {
        reset();
        gate_ = std::move(other.gate_);
        exclusive_ = other.exclusive_;
        other.gate_.reset();
    }
    return *this;
}

void LocalAccessHold::reset() {
    if (gate_) {
        auto gate = std::move(gate_);
        gate_.reset();
        gate->release(exclusive_);
    }
}

std::optional<LocalAccessHold> LocalAccessGate::try_shared() {
    std::uint32_t state = state_.load(std::memory_order_relaxed);
    do {
        if ((state & (kExclusiveHeld | kExclusiveWaiting)) != 0 || (state & kMaxSharedHolders) >= kMaxSharedHolders)
            return std::nullopt;
    } while (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed));
    return LocalAccessHold(shared_from_this(), false);
}

LocalAccessHold LocalAccessGate::exclusive() {
    std::unique_lock lock(mutex_);
    ++writers_waiting_;
    state_.fetch_or(kExclusiveWaiting, std::memory_order_relaxed);
    changed_.wait(lock, [&] {
        std::uint32_t state = state_.load(std::memory_order_acquire);
        return (state & kExclusiveHeld) == 0 && (state & kMaxSharedHolders) == 0;
    });
    // No shared holder can come in now: the waiting flag stays set until the exclusive flag is.
    std::uint32_t taken = kExclusiveHeld | (writers_waiting_ > 1 ? kExclusiveWaiting : 0);
    --writers_waiting_;
    state_.store(taken, std::memory_order_release);
    return LocalAccessHold(shared_from_this(), true);
}

#if VANTAREL_TEST_HOOKS
std::uint32_t LocalAccessGate::shared_holders() const { return state_.load() & kMaxSharedHolders; }
#endif

void LocalAccessGate::release(bool exclusive) {
    if (exclusive) {
        std::lock_guard lock(mutex_);
        state_.store(writers_waiting_ > 0 ? kExclusiveWaiting : 0, std::memory_order_release);
    } else {
        const std::uint32_t before = state_.fetch_sub(1, std::memory_order_acq_rel);
        // Only the last shared holder to go while an exclusive holder waits has anyone to wake; the lock,
        // taken and given back, lets a waiter that has just found a holder left fall asleep first.
        if ((before & kMaxSharedHolders) != 1 || (before & kExclusiveWaiting) == 0) return;
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

}  // namespace vantarel::util
