#pragma once
// What several background tasks share: taking the local-access gate and the state's synchronisation
// locks in the one lock order (gate, managed-root lock, portable sync lock; released in reverse).

#include <mutex>
#include <optional>
#include <string>

#include "app/background/clock.hpp"
#include "dispatch/access_gates.hpp"
#include "storage/state/local_state.hpp"
#include "use_cases/sync_and_checkpoint.hpp"

namespace vantarel::app::background {

// Shared access, waiting while an internet world is loading or shown; empty when the task was asked
// to stop meanwhile.
inline std::optional<dispatch::LocalAccessHold> take_shared_access(Clock& clock, dispatch::LocalAccessGate& gate) {
    return clock.park<dispatch::LocalAccessHold>([&gate] { return gate.try_shared(); });
}

using use_cases::PortableSyncLocks;

// The details of a failed emission. The host says only that the event was not delivered.
inline std::string emit_failure_details() { return "emit_error=the interface did not accept the event"; }

}  // namespace vantarel::app::background
