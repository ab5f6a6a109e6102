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
    std::lock_guard lock(mutex_);
    if (exclusive_held_ || writers_waiting_ > 0 || shared_ >= kMaxSharedHolders) return std::nullopt;
    ++shared_;
    return LocalAccessHold(shared_from_this(), false);
}

LocalAccessHold LocalAccessGate::exclusive() {
    std::unique_lock lock(mutex_);
    ++writers_waiting_;
    changed_.wait(lock, [&] { return !exclusive_held_ && shared_ == 0; });
    --writers_waiting_;
    exclusive_held_ = true;
    return LocalAccessHold(shared_from_this(), true);
}

#if VANTAREL_TEST_HOOKS
std::uint32_t LocalAccessGate::shared_holders() const {
    std::lock_guard lock(mutex_);
    return shared_;
}
#endif

void LocalAccessGate::release(bool exclusive) {
    {
        std::lock_guard lock(mutex_);
        if (exclusive)
            exclusive_held_ = false;
        else
            --shared_;
    }
    changed_.notify_all();
}

}  // namespace vantarel::util
