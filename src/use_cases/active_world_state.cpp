/*
 * Collects what the interface needs about the active world in one database snapshot, then moves it
 * into the record that is sent. Data passes from the storage readers into ActiveWorldState and
 * from there, without another database read, into WorldStateDto; a reader that fails ends the load
 * with its error.
 */
#include "use_cases/active_world_state.hpp"

#include <utility>

#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "storage/worlds/worlds.hpp"

namespace vantarel::use_cases {
namespace {

Result<ActiveWorldState> read_active_world_state(const storage::LocalState& state) {
    storage::DatabasePool& pool = *state.database;
    ActiveWorldState out;
    out.active_world_id = VANTAREL_TRY(storage::resolve_active_room_id(pool));
    out.worlds = VANTAREL_TRY(storage::load_room_rows(pool));
    out.preferences = VANTAREL_TRY(storage::load_preferences(pool));
    if (state.managed_root) out.managed_sync = VANTAREL_TRY(storage::load_managed_sync_config(pool));
    // Points into out.worlds, so that list must not change before the last use of `active`.
    const records::WorldDto* active = nullptr;
    for (const records::WorldDto& world : out.worlds)
        if (world.id == out.active_world_id) active = &world;
    if (!active) return fail(ErrorKind::NotFound);
    // For a protected world the view is not even read; its row in the world list is still given.
    if (!active->password_protected) {
        out.view = VANTAREL_TRY(storage::load_world_view(
            pool, out.active_world_id,
            state.managed_root ? storage::ManagedSyncSettingsReader(&storage::load_managed_sync_config) : nullptr));
    }
    if (state.workspace_layout)
        out.workspace = VANTAREL_TRY(storage::read_portable_sync_status(pool, *state.workspace_layout));
    return out;
}

}  // namespace

// Each read belongs inside this callback: one made outside it could see another state of the
// database.
Result<ActiveWorldState> load_active_world_state(const storage::LocalState& state) {
    return storage::read_in_one_snapshot(*state.database, [&] { return read_active_world_state(state); });
}

// Takes `loaded` by value to move its parts out; the notice is copied, as `state` stays in use.
records::WorldStateDto world_state_record(const storage::LocalState& state, ActiveWorldState loaded) {
    records::WorldStateDto out;
    out.rooms = std::move(loaded.worlds);
    out.preferences = std::move(loaded.preferences);
    out.active_room_id = std::move(loaded.active_world_id);
    out.bootstrap = std::move(loaded.view);
    out.backup_warning = state.startup_notice;
    out.managed_sync = std::move(loaded.managed_sync);
    out.workspace = std::move(loaded.workspace);
    return out;
}

}  // namespace vantarel::use_cases
