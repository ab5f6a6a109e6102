#pragma once
// The one way every synchronising path (the background tasks, the synchronise command, the window's
// close) holds the state's synchronisation locks, and the one synchronisation-then-checkpoint routine
// the start-up maintenance and the close share.

#include <cassert>
#include <functional>
#include <mutex>

#include "error/result.hpp"
#include "records/commands/presence.hpp"
#include "storage/state/local_state.hpp"
#include "util/owned_mutex.hpp"

namespace vantarel::use_cases {

// The managed-root lock, then the portable synchronisation lock; members release in reverse order.
struct PortableSyncLocks {
    explicit PortableSyncLocks(const storage::LocalState& state)
        : managed_root(taken_first(state)), portable_sync(*state.portable_sync_lock) {}
    std::unique_lock<util::OwnedMutex> managed_root;
    std::unique_lock<util::OwnedMutex> portable_sync;

    // Lets both go before the holder ends, in reverse order.
    void release() {
        if (portable_sync.owns_lock()) portable_sync.unlock();
        if (managed_root.owns_lock()) managed_root.unlock();
    }

private:
    // The lock order: the managed-root lock is never taken while this thread holds the portable one.
    static util::OwnedMutex& taken_first(const storage::LocalState& state) {
        assert(!state.portable_sync_lock->held_by_this_thread());
        return *state.managed_root_lock;
    }
};

using SynchronizePass = std::function<Result<records::PortableSyncResultDto>(const storage::LocalState&)>;
using CheckpointPass = std::function<Result<void>(const storage::LocalState&)>;

// One synchronisation pass and, only once it succeeded and `go_on` (when given) still allows it, a
// checkpoint; both under the two locks, which are released before the answer. The synchronisation's
// result record is dropped. A pass that is not there to run is CommandUnavailable.
inline Result<void> synchronize_then_checkpoint(const storage::LocalState& state, const SynchronizePass& synchronize,
                                                const CheckpointPass& checkpoint,
                                                const std::function<bool()>& go_on = {}) {
    PortableSyncLocks locks(state);
    if (!synchronize) return fail(ErrorKind::CommandUnavailable);
    if (auto synced = synchronize(state); !synced) return Unexpected(std::move(synced).error());
    if (go_on && !go_on()) return {};
    if (!checkpoint) return fail(ErrorKind::CommandUnavailable);
    return checkpoint(state);
}

}  // namespace vantarel::use_cases
