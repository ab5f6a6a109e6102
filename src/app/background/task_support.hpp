#pragma once
// What several background tasks share: taking the local-access gate and the state's synchronisation
// locks in the one lock order (gate, managed-root lock, portable sync lock; released in reverse).

#include <mutex>
#include <optional>
#include <string>

#include "app/background/clock.hpp"
#include "dispatch/access_gates.hpp"
#include "storage/startup/local_state.hpp"

namespace vantarel::app::background {

// Shared access, waiting while an internet world is loading or shown; empty when the task was asked
// to stop meanwhile.
inline std::optional<dispatch::LocalAccessHold> take_shared_access(Clock& clock, dispatch::LocalAccessGate& gate) {
    return clock.park<dispatch::LocalAccessHold>([&gate] { return gate.try_shared(); });
}

// The managed-root lock, then the portable synchronisation lock; members release in reverse order.
struct PortableSyncLocks {
    explicit PortableSyncLocks(const storage::LocalState& state)
        : managed_root(*state.managed_root_lock), portable_sync(*state.portable_sync_lock) {}
    std::unique_lock<std::mutex> managed_root;
    std::unique_lock<std::mutex> portable_sync;
};

// The details of a failed emission. The host says only that the event was not delivered.
inline std::string emit_failure_details() { return "emit_error=the interface did not accept the event"; }

}  // namespace vantarel::app::background
