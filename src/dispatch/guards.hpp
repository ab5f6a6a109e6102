#pragma once
// How commands reach the local storage state: through the local-access guard, which refuses while an
// internet world loads or is shown and while the gate is held exclusively; or, for the preference
// commands that stay usable beside an internet world, through the milder preference guard.
// Neither guard waits.

#include "dispatch/failure.hpp"
#include "dispatch/state_objects.hpp"

namespace vantarel::dispatch {

Expected<LocalAccess, Failure> local_access_guard(const StateRegistry& registry);
Expected<PreferenceAccess, Failure> preference_state_guard(const StateRegistry& registry);

}  // namespace vantarel::dispatch
