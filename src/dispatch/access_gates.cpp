#include "dispatch/access_gates.hpp"

namespace vantarel::dispatch {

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
