/*
 * Sequences the synchronisation of the local database with the workspace folder and gathers what
 * is shown of the active world. The actual work sits in the callables of WorkspaceSyncServices,
 * each checked for presence before it is called. synchronize_workspace runs one or two passes,
 * checkpoint_portable_workspace writes a checkpoint, and run_v157_workspace_migration joins the
 * two under both locks until a marker is set. load_active_world_state stands apart: it runs its
 * reads inside one snapshot.
 */
#include "storage/sync_state/workspace_sync.hpp"

#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "storage/database/pool_work.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/worlds/room_row.hpp"
#include "util/saturating.hpp"

namespace vantarel::storage {
namespace {

// A missing service is a wiring fault of the start-up, never a state of the workspace.
template <class F>
Result<void> require(const F& service) {
    // An empty std::function would throw std::bad_function_call when called; this turns it into an
    // error result first.
    if (!service) return Unexpected(CoreError::database_invariant("workspace synchronisation service missing"));
    return {};
}

Result<std::vector<records::WorldDto>> load_worlds(DatabasePool& pool) {
    // The decoded rows come back as a value of their own; only the statement's failures are SQL ones.
    auto worlds = pool.run([](Connection& c) -> SqlResult<Result<std::vector<records::WorldDto>>> {
        auto statement = c.prepare(std::string(kRoomRowSelect) + " ORDER BY sort_order, created_at");
        if (!statement) return Unexpected(std::move(statement).error());
        return decode_all_rows(*statement, decode_world_row);
    });
    if (!worlds) return Unexpected(CoreError::database(std::move(worlds).error()));
    return std::move(*worlds);
}

}  // namespace

Result<std::string> resolve_active_room_id(DatabasePool& pool) {
    auto id = VANTAREL_TRY(run_on_pool(pool, read_active_or_first_world_id));
    if (!id) return fail(ErrorKind::NotFound);
    return std::move(*id);
}

namespace {

// One portable pass; when it applied other devices' changes, the undo entry taken before them is stale.
Result<records::PortableSyncResultDto> apply_pass(const LocalState& state, const WorkspaceSyncServices& services) {
    records::PortableSyncResultDto pass =
        VANTAREL_TRY(services.apply_incoming_changes(*state.database, *state.workspace_layout));
    // A pass that applied nothing leaves the undo entry alone, and a state without a write gate
    // skips the note.
    if (pass.applied_operations > 0 && state.write_gate) state.write_gate->note_incoming_changes();
    return pass;
}

}  // namespace

Result<records::PortableSyncResultDto> synchronize_workspace(const LocalState& state,
                                                             const WorkspaceSyncServices& services) {
    if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
    VANTAREL_TRY(require(services.apply_incoming_changes));
    // Both services are checked before the first pass, so a missing one stops the work before
    // anything is applied.
    VANTAREL_TRY(require(services.materialize_managed_sources));
    records::PortableSyncResultDto first = VANTAREL_TRY(apply_pass(state, services));
    const bool changed = VANTAREL_TRY(services.materialize_managed_sources(state));
    if (!changed) return first;
    // The boxes just made are published at once rather than at the next synchronisation.
    records::PortableSyncResultDto second = VANTAREL_TRY(apply_pass(state, services));
    // The counters are added, so 3 and 2 published give 5; whatever else the result holds comes
    // from the second pass. A saturating sum stays at the type's maximum instead of wrapping.
    second.published_operations = util::saturating_add(first.published_operations, second.published_operations);
    second.applied_operations = util::saturating_add(first.applied_operations, second.applied_operations);
    second.skipped_records = util::saturating_add(first.skipped_records, second.skipped_records);
    return second;
}

Result<void> checkpoint_portable_workspace(const LocalState& state, const WorkspaceSyncServices& services) {
    if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
    VANTAREL_TRY(require(services.ensure_workspace_metadata_layout));
    VANTAREL_TRY(require(services.write_workspace_checkpoint));
    const WorkspaceLayout& layout = *state.workspace_layout;
    // The folders come first; if this step fails, its error returns and no checkpoint is
    // attempted.
    VANTAREL_TRY(services.ensure_workspace_metadata_layout(layout.managed_root, layout.device_id));
    return services.write_workspace_checkpoint(*state.database, layout, true);
}

Result<records::PortableSyncResultDto> run_v157_workspace_migration(const LocalState& state,
                                                                    const WorkspaceSyncServices& services) {
    // Released in reverse order when the locks go out of scope.
    std::unique_lock managed(*state.managed_root_lock);
    // Taking these two in the opposite order to another path could leave each waiting for the
    // other.
    std::unique_lock portable(*state.portable_sync_lock);
    if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
    VANTAREL_TRY(require(services.read_v157_migration_marker));
    VANTAREL_TRY(require(services.write_v157_migration_marker));
    const bool marked = VANTAREL_TRY(services.read_v157_migration_marker(*state.workspace_layout));
    if (marked) return synchronize_workspace(state, services);
    records::PortableSyncResultDto result = VANTAREL_TRY(synchronize_workspace(state, services));
    VANTAREL_TRY(checkpoint_portable_workspace(state, services));
    // Written last: when the synchronisation or the checkpoint fails, no marker is set and the
    // next call repeats both. Once it is set, the early return above does a plain synchronisation
    // with no checkpoint.
    VANTAREL_TRY(services.write_v157_migration_marker(*state.workspace_layout));
    return result;
}

namespace {

Result<ActiveWorldState> read_active_world_state(const LocalState& state, const WorkspaceSyncServices& services) {
    DatabasePool& pool = *state.database;
    ActiveWorldState out;
    out.active_world_id = VANTAREL_TRY(resolve_active_room_id(pool));
    out.worlds = VANTAREL_TRY(load_worlds(pool));
    out.preferences = VANTAREL_TRY(load_preferences(pool));
    if (state.managed_root) {
        VANTAREL_TRY(require(services.load_managed_sync_config));
        out.managed_sync = VANTAREL_TRY(services.load_managed_sync_config(pool));
    }
    const records::WorldDto* active = nullptr;
    for (const records::WorldDto& world : out.worlds)
        if (world.id == out.active_world_id) active = &world;
    // The id was resolved by a separate query, so it is looked up again in the loaded list; one
    // missing there gives NotFound.
    if (!active) return fail(ErrorKind::NotFound);
    // For a protected world the view is not loaded and stays empty, while the list of worlds and
    // the preferences are still returned.
    if (!active->password_protected) {
        VANTAREL_TRY(require(services.load_world_view));
        out.view = VANTAREL_TRY(services.load_world_view(pool, out.active_world_id, state.managed_root.has_value()));
    }
    if (state.workspace_layout) {
        VANTAREL_TRY(require(services.read_portable_sync_status));
        out.workspace = VANTAREL_TRY(services.read_portable_sync_status(pool, *state.workspace_layout));
    }
    return out;
}

}  // namespace

Result<ActiveWorldState> load_active_world_state(const LocalState& state, const WorkspaceSyncServices& services) {
    // The closure takes no connection: the reads inside go back to the pool, so
    // read_in_one_snapshot has to cover them all. Called without it, read_active_world_state could
    // list a world that is deleted before its view is read.
    return read_in_one_snapshot(*state.database, [&] { return read_active_world_state(state, services); });
}

}  // namespace vantarel::storage
