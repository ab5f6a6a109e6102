/*
 * Decides from the registry whether a command may reach the local or preference state, and returns
 * that state together with its hold on the gate. Both guards ask the same question about the
 * internet world, but one answers it with a refusal and the other with access that carries no
 * hold. Missing objects give plain-text failures; refusals by the current state give mapped
 * errors.
 */
#include "dispatch/guards.hpp"
#include "internet/remote_world.hpp"

namespace vantarel::dispatch {

bool internet_world_active(const RemoteWorldService& remote) {
    // The load counter comes first: a load still waiting for exclusive access already counts.
    if (remote.loads_in_progress() != 0) return true;
    return remote.session_slot() != InternetSessionSlot::Empty;
}

Expected<LocalAccess, Failure> local_access_guard(const StateRegistry& registry) {
    // An unregistered service counts as no internet world.
    if (registry.remote_world && internet_world_active(*registry.remote_world)) {
        return Unexpected(Failure::from(CoreError(ErrorKind::LocalAccessBlockedByInternetWorld)));
    }
    if (!registry.local_state || !registry.folder_views)
        return Unexpected(Failure::text(std::string(kLocalStateMissing)));
    if (!registry.local_access) return Unexpected(Failure::text(std::string(kLocalAccessMissing)));
    auto hold = registry.local_access->try_shared();
    if (!hold) return Unexpected(Failure::from(CoreError(ErrorKind::LocalAccessTemporarilyUnavailable)));
    return LocalAccess{registry.local_state, std::move(*hold), registry.folder_views};
}

Expected<PreferenceAccess, Failure> preference_state_guard(const StateRegistry& registry) {
    if (!registry.preferences) return Unexpected(Failure::text(std::string(kPreferenceStateMissing)));
    if (registry.remote_world && internet_world_active(*registry.remote_world)) {
        return PreferenceAccess{registry.preferences, std::nullopt};
    }
    if (!registry.local_access) return Unexpected(Failure::text(std::string(kLocalAccessMissing)));
    // A refused hold is no failure here, so callers cannot assume the gate is held.
    return PreferenceAccess{registry.preferences, registry.local_access->try_shared()};
}

}  // namespace vantarel::dispatch
