#pragma once
// The state objects a running program registers for its commands over a started local state, as the
// set-up step wires them: for command tests and benchmarks that call commands through the dispatcher.

#include <memory>

#include "dispatch/blocking_pool.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/workspace_selections.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::testing {

inline void register_program_states(dispatch::StateRegistry& states, std::shared_ptr<storage::LocalState> state) {
    states.preferences =
        std::make_shared<dispatch::PreferenceState>(dispatch::PreferenceState{state->database, state->write_gate});
    states.folder_views = use_cases::attach_folder_views(*state);
    states.local_state = std::move(state);
    states.world_load = std::make_shared<dispatch::WorldLoadGate>();
    states.local_access = dispatch::LocalAccessGate::create();
    states.selections = std::make_shared<dispatch::WorkspaceSelectionState>();
    states.blocking = std::make_shared<dispatch::BlockingPool>(2);
}

}  // namespace vantarel::testing
