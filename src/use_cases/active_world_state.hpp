#pragma once
// What the interface is shown of the active world at start-up, after a world was deleted or a change
// undone: the world list, the preferences, the active world's view, the managed-root settings and the
// portable synchronisation status, and the record it is sent as.

#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/presence.hpp"
#include "records/commands/world_state.hpp"
#include "records/defaults/preferences.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

struct ActiveWorldState {
    std::vector<records::WorldDto> worlds;  // by sort order, then creation
    records::PreferencesDto preferences;
    std::string active_world_id;
    std::optional<records::BootstrapDto> view;                  // absent while the active world is password-protected
    std::optional<records::ManagedSyncConfigDto> managed_sync;  // absent without a managed root
    std::optional<records::WorkspaceSyncStatusDto> workspace;   // absent without an active workspace
};

// All of it read in one snapshot (read_in_one_snapshot): a world or box deleted meanwhile by another
// caller is either wholly in the answer or wholly absent from it. No synchronisation pass. NotFound
// without a world.
Result<ActiveWorldState> load_active_world_state(const storage::LocalState& state);

// The record of what load_active_world_state read, with this run's backup notice.
records::WorldStateDto world_state_record(const storage::LocalState& state, ActiveWorldState loaded);

}  // namespace vantarel::use_cases
