#include "dispatch/access_gates.hpp"

namespace vantarel::dispatch {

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

LocalAccessHold LocalAccessGate::shared() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !exclusive_held_ && writers_waiting_ == 0 && shared_ < kMaxSharedHolders; });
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

std::optional<LocalAccessHold> LocalAccessGate::exclusive_within(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    ++writers_waiting_;
    bool free = changed_.wait_for(lock, wait, [&] { return !exclusive_held_ && shared_ == 0; });
    --writers_waiting_;
    if (!free) {
        // Shared waiters held back by this writer may go on.
        changed_.notify_all();
        return std::nullopt;
    }
    exclusive_held_ = true;
    return LocalAccessHold(shared_from_this(), true);
}

std::uint32_t LocalAccessGate::shared_holders() const {
    std::lock_guard lock(mutex_);
    return shared_;
}

void LocalAccessGate::release(bool exclusive) {
    {
        std::lock_guard lock(mutex_);
        if (exclusive) exclusive_held_ = false;
        else --shared_;
    }
    changed_.notify_all();
}

void WorldLoadGate::open(std::string_view world_id) {
    {
        std::lock_guard lock(mutex_);
        last_world_ = std::string(world_id);
        delivered_ = true;
    }
    changed_.notify_all();
}

void WorldLoadGate::open() {
    {
        std::lock_guard lock(mutex_);
        delivered_ = true;
    }
    changed_.notify_all();
}

bool WorldLoadGate::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::optional<std::string> WorldLoadGate::last_world() const {
    std::lock_guard lock(mutex_);
    return last_world_;
}

bool WorldLoadGate::wait_delivered(std::chrono::milliseconds wait) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return delivered_; });
}

void WorldLoadGate::wait_delivered() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return delivered_; });
}

void WorldLoadGate::finish_maintenance() {
    {
        std::lock_guard lock(mutex_);
        maintenance_finished_ = true;
    }
    changed_.notify_all();
}

bool WorldLoadGate::maintenance_finished() const {
    std::lock_guard lock(mutex_);
    return maintenance_finished_;
}

void WorldLoadGate::wait_maintenance_finished() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return maintenance_finished_; });
}

}  // namespace vantarel::dispatch
