#include "use_cases/workspace_sync.hpp"

#include <cassert>
#include <mutex>
#include <optional>

#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "use_cases/managed_materialisation.hpp"
#include "use_cases/sync_and_checkpoint.hpp"
#include "util/saturating.hpp"

namespace vantarel::use_cases {
namespace {

using storage::LocalState;

// One portable pass; every envelope it commits, and the pass when it applied any, makes the undo entry
// taken before them stale.
Result<records::PortableSyncResultDto> apply_pass(const LocalState& state) {
    const auto& gate = state.write_gate;
    records::PortableSyncResultDto pass =
        VANTAREL_TRY(portable::sync::apply_incoming_changes(*state.database, *state.workspace_layout, [&gate] {
            if (gate) gate->note_incoming_changes();
        }));
    if (pass.applied_operations > 0 && gate) gate->note_incoming_changes();
    return pass;
}

// Both synchronisation locks, as synchronize_workspace and checkpoint_portable_workspace expect.
[[maybe_unused]] bool holds_both_locks(const LocalState& state) {
    return state.managed_root_lock->held_by_this_thread() && state.portable_sync_lock->held_by_this_thread();
}

}  // namespace

namespace {

Result<records::PortableSyncResultDto> synchronize_passes(const LocalState& state) {
    records::PortableSyncResultDto first = VANTAREL_TRY(apply_pass(state));
    const bool changed = VANTAREL_TRY(materialize_managed_sources(state, std::nullopt));
    if (!changed) return first;
    // The boxes just made are published at once rather than at the next synchronisation.
    records::PortableSyncResultDto second = VANTAREL_TRY(apply_pass(state));
    second.published_operations = util::saturating_add(first.published_operations, second.published_operations);
    second.applied_operations = util::saturating_add(first.applied_operations, second.applied_operations);
    second.skipped_records = util::saturating_add(first.skipped_records, second.skipped_records);
    return second;
}

}  // namespace

Result<records::PortableSyncResultDto> synchronize_workspace(const LocalState& state) {
    assert(holds_both_locks(state));
    if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
    auto done = synchronize_passes(state);
    // The status tells the failure until a pass gets through (a full disk is not retried by the caller:
    // the background timer tries again). Recording it is best effort: the pass's own outcome stands.
    if (!done) {
        (void)storage::record_portable_sync_failure(*state.database, done.error().record());
        return done;
    }
    if (auto cleared = storage::record_portable_sync_failure(*state.database, std::nullopt); !cleared)
        return Unexpected(std::move(cleared).error());
    done->workspace.last_failure.reset();
    return done;
}

Result<void> checkpoint_portable_workspace(const LocalState& state) {
    assert(holds_both_locks(state));
    if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
    const storage::WorkspaceLayout& layout = *state.workspace_layout;
    VANTAREL_TRY(portable::ensure_workspace_metadata_layout(layout.managed_root, layout.device_id));
    return portable::sync::write_workspace_checkpoint(*state.database, layout, true);
}

Result<records::PortableSyncResultDto> run_v157_workspace_migration(const LocalState& state) {
    PortableSyncLocks locks(state);
    if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
    const bool marked = VANTAREL_TRY(portable::read_v157_migration_marker(*state.workspace_layout));
    if (marked) return synchronize_workspace(state);
    records::PortableSyncResultDto result = VANTAREL_TRY(synchronize_workspace(state));
    VANTAREL_TRY(checkpoint_portable_workspace(state));
    VANTAREL_TRY(portable::write_v157_migration_marker(*state.workspace_layout));
    return result;
}

}  // namespace vantarel::use_cases
