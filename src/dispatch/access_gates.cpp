/*
 * Keeps two one-way flags and the last world id under one mutex, so threads can poll them while
 * others set them.
 */
#include "dispatch/access_gates.hpp"

namespace vantarel::dispatch {

void WorldLoadGate::open(std::string_view world_id) {
    std::lock_guard lock(mutex_);
    last_world_ = std::string(world_id);
    delivered_ = true;
}

// If this overload runs first, delivered() is true while last_world() is still empty.
void WorldLoadGate::open() {
    std::lock_guard lock(mutex_);
    delivered_ = true;
}

bool WorldLoadGate::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::optional<std::string> WorldLoadGate::last_world() const {
    std::lock_guard lock(mutex_);
    return last_world_;
}

void WorldLoadGate::finish_maintenance() {
    std::lock_guard lock(mutex_);
    maintenance_finished_ = true;
}

bool WorldLoadGate::maintenance_finished() const {
    std::lock_guard lock(mutex_);
    return maintenance_finished_;
}

}  // namespace vantarel::dispatch
