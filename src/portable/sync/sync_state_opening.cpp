#include "portable/sync/sync_state_opening.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/service.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/device_clocks.hpp"
#include "portable/sync/history_compaction.hpp"
#include "portable/sync/incoming_merge.hpp"
#include "portable/sync/logical_identity_repair.hpp"
#include "portable/sync/source_aliases.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/selection.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using storage::Connection;

constexpr std::string_view kKindRanks[] = {"preferences",  "room",    "source", "segment",     "light",
                                           "floor_line",   "cabinet", "box",    "wall_poster", "source_wall_poster",
                                           "poster_asset", "incoming"};

std::size_t kind_rank(std::string_view kind) {
    const auto* at = std::find(std::begin(kKindRanks), std::end(kKindRanks), kind);
    return static_cast<std::size_t>(at - std::begin(kKindRanks));
}

Result<void> check_integrity(Connection& c) {
    if (!VANTAREL_TRY(storage::quick_check_passes(c))) return fail(ErrorKind::CorruptData);
    return {};
}

// True when the database holds no identity row yet: it is new to this workspace. The row itself is
// written later, in the same transaction as the seeding or the joining reset, so that a start stopped
// before either finds the database new again instead of publishing its own start-up content. A changed
// device id replaces the stored one; the envelope the earlier id left pending is dropped, so its outbox
// rows go out again under this device.
Result<bool> check_identity(Connection& c, const ActiveWorkspaceLayout& workspace) {
    const auto stored = VANTAREL_TRY(storage::read_workspace_identity(c));
    if (!stored) return true;
    if (stored->workspace_id != workspace.workspace_id || stored->protocol_version != 1)
        return fail(ErrorKind::WorkspaceIdentityMismatch);
    VANTAREL_TRY(storage::set_workspace_device_id(c, workspace.device_id));
    if (stored->local_device_id != workspace.device_id) VANTAREL_TRY(storage::drop_pending_publication(c));
    return false;
}

Result<void> insert_identity(Connection& c, const ActiveWorkspaceLayout& workspace) {
    return storage::insert_workspace_identity(c, workspace.workspace_id, workspace.device_id);
}

// A new database runs the one-time repair here, to the end; an existing one leaves it to the deferred
// maintenance, after the first world is shown.
Result<void> run_logical_identity_repair(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    if (VANTAREL_TRY(storage::logical_identity_repair_recorded(pool))) return {};
    LogicalIdentityRepairProgress progress;
    for (;;) {
        if (VANTAREL_TRY(repair_portable_logical_identities(pool, workspace, progress))) return {};
    }
}

Result<void> reset_local_projection(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<void> {
        VANTAREL_TRY(insert_identity(c, workspace));
        VANTAREL_TRY(storage::keep_device_rows_aside(c, storage::RowsAside::InDatabase));
        VANTAREL_TRY(clear_tables_for_checkpoint(c));
        VANTAREL_TRY(storage::put_source_bindings_back(c));
        return storage::clear_outbox(c);
    });
}

// True while the rows a joining reset kept aside wait for its first pass: right after the reset, or
// at the next start when the one that reset stopped before putting them back.
Result<bool> joining_rows_kept_aside(storage::DatabasePool& pool) {
    return storage::run_on_pool(pool, storage::device_rows_wait_in_database);
}

// The joining reset's first pass: the emptied projection is rebuilt from the other devices' changes
// before any world is shown, and what was kept aside goes back where its owner is here again. Each
// envelope commits on its own and the rows go back in one transaction, so a start stopped anywhere in
// between leaves the next one to finish it.
Result<void> finish_joining(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    VANTAREL_TRY(apply_incoming_changes(pool, workspace));
    return in_portable_apply_transaction(pool, [](Connection& c) -> Result<void> {
        return storage::put_device_rows_back(c, storage::RowsAside::InDatabase);
    });
}

// A database made afresh under a device id that already published: the device's own valid change files
// (read and checked like every other, their names matching their content) are what it published before,
// so its sequence goes on after them instead of taking a number again that every peer would refuse.
Result<void> adopt_own_published_sequence(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    std::uint64_t highest = 0;
    for (const fs::path& file : VANTAREL_TRY(list_change_files(workspace))) {
        if (file.parent_path().filename() != workspace.device_id) continue;
        auto checked = read_change_file(workspace, file);
        if (checked && *checked && (*checked)->envelope.device_id == workspace.device_id)
            highest = std::max(highest, (*checked)->envelope.sequence);
    }
    if (highest == 0) return {};
    return storage::run_on_pool(
        pool, [&](Connection& c) { return storage::raise_local_sequence(c, static_cast<std::int64_t>(highest)); });
}

}  // namespace

BoxIdSet checkpoint_automatic_placements(const std::vector<ws::CheckpointEntity>& entities) {
    std::map<std::string, std::string, std::less<>> source_operations;
    for (auto& [source, operation] : rules::managed_workspace_source_operations(entities))
        source_operations.insert_or_assign(std::move(source), std::move(operation));
    std::map<std::string, std::string, std::less<>> chosen;
    for (const ws::CheckpointEntity& entity : entities) {
        if (entity.entity_kind != "box") continue;
        const json::Value& payload = entity.payload.value();
        if (!payload.is_object() || payload.find("portable_placement_kind") != nullptr) continue;
        const json::Value* source = payload.find("folder_source_id");
        if (source == nullptr || !source->is_string()) continue;
        const auto operation = source_operations.find(source->as_string());
        if (operation == source_operations.end() || operation->second != entity.operation_id) continue;
        auto [at, fresh] = chosen.try_emplace(operation->first, entity.entity_id);
        if (!fresh && entity.entity_id < at->second) at->second = entity.entity_id;
    }
    BoxIdSet out;
    for (auto& [source, box] : chosen) out.insert(std::move(box));
    return out;
}

ws::ChangeEnvelope checkpoint_entity_envelope(const ActiveWorkspaceLayout& workspace,
                                              const ws::WorkspaceCheckpoint& checkpoint,
                                              const ws::CheckpointEntity& version, ws::EntityMutation mutation) {
    ws::ChangeEnvelope envelope;
    envelope.format = std::string(ws::kChangeEnvelopeFormat);
    envelope.schema_version = 1;
    envelope.protocol_version = 1;
    envelope.workspace_id = workspace.workspace_id;
    envelope.operation_id = version.operation_id;
    envelope.device_id = version.device_id;
    envelope.created_at = checkpoint.created_at;
    envelope.sequence = checkpoint.sequence == 0 ? 1 : checkpoint.sequence;
    envelope.lamport_clock = version.lamport_clock;
    envelope.vector_clock = checkpoint.vector_clock;
    envelope.mutations.push_back(std::move(mutation));
    return envelope;
}

namespace {

// The checkpoint's application, with `prepare` run first in its transaction.
Result<void> apply_checkpoint_after(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                    const ws::WorkspaceCheckpoint& checkpoint, bool bind_identity,
                                    const std::function<Result<void>(Connection&)>& prepare) {
    std::vector<const ws::CheckpointEntity*> order;
    for (const ws::CheckpointEntity& entity : checkpoint.entities) order.push_back(&entity);
    std::stable_sort(order.begin(), order.end(), [](const ws::CheckpointEntity* a, const ws::CheckpointEntity* b) {
        return kind_rank(a->entity_kind) < kind_rank(b->entity_kind);
    });
    const BoxIdSet automatic = checkpoint_automatic_placements(checkpoint.entities);
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<void> {
        if (prepare) VANTAREL_TRY(prepare(c));
        if (bind_identity) VANTAREL_TRY(insert_identity(c, workspace));
        VANTAREL_TRY(storage::keep_device_rows_aside(c, storage::RowsAside::OnConnection));
        VANTAREL_TRY(clear_tables_for_checkpoint(c));
        VANTAREL_TRY(storage::put_source_bindings_back(c));
        RoomSet rooms;
        for (const ws::CheckpointEntity* entity : order) {
            const ws::ChangeEnvelope envelope = checkpoint_entity_envelope(
                workspace, checkpoint, *entity,
                ws::EntityMutation{ws::MutationKind::Upsert, entity->entity_kind, entity->entity_id, entity->payload});
            const IncomingMutationScope scope{workspace, envelope, automatic, &rooms};
            VANTAREL_TRY(reconcile_source_aliases(c, scope, envelope.mutations.front()));
        }
        for (const std::string& room : rooms) VANTAREL_TRY(apply_box_placement_intents(c, room));
        for (const auto& [device, counter] : checkpoint.vector_clock)
            VANTAREL_TRY(raise_device_clock_to(c, device, counter));
        VANTAREL_TRY(storage::put_device_rows_back(c, storage::RowsAside::OnConnection));
        VANTAREL_TRY(storage::clear_outbox(c));
        reached_application_step(ApplicationStep::CheckpointApplied);
        return {};
    });
}

}  // namespace

Result<void> apply_workspace_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                        const ws::WorkspaceCheckpoint& checkpoint, bool bind_identity) {
    return apply_checkpoint_after(pool, workspace, checkpoint, bind_identity, {});
}

Result<bool> away_past_retention_window(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    const std::optional<std::int64_t> last = VANTAREL_TRY(storage::run_on_pool(
        pool, [&](Connection& c) { return storage::read_device_clock_time(c, workspace.device_id); }));
    return !last || util::utc_now_millis() - *last > kDeviceRetentionMillis;
}

Result<bool> reseed_if_left_behind(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace, bool away) {
    if (!away) return false;
    const ws::VectorClock held = VANTAREL_TRY(storage::run_on_pool(pool, load_device_clocks));
    // Per device whose folder starts beyond the next change needed of it, the last change that is gone.
    std::map<std::string, std::uint64_t> gone;
    for (const std::string& device : VANTAREL_TRY(list_change_device_folders(workspace))) {
        if (device == workspace.device_id) continue;
        const auto named = named_change_sequences(workspace.managed_root, device);
        if (named && named->first > clock_entry(held, device) + 1) gone.emplace(device, named->first - 1);
    }
    if (gone.empty()) return false;
    const std::optional<ws::WorkspaceCheckpoint> best = VANTAREL_TRY(load_workspace_checkpoints(workspace));
    if (!best) return false;
    for (const auto& [device, last_gone] : gone)
        if (clock_entry(best->vector_clock, device) < last_gone) return false;
    VANTAREL_TRY(verify_workspace_checkpoint(*best, workspace.workspace_id));
    const std::uint64_t own_covered = clock_entry(best->vector_clock, workspace.device_id);
    if (own_covered > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(ErrorKind::CorruptData);
    // A local change recorded since this cycle published would be lost with the outbox: not this time.
    bool local_changes = false;
    auto applied = apply_checkpoint_after(pool, workspace, *best, false, [&](Connection& c) -> Result<void> {
        if (VANTAREL_TRY(storage::count_outbox_entries(c)) != 0) {
            local_changes = true;
            return fail(ErrorKind::PortableWorkspaceDependencyPending);
        }
        return storage::forget_history_for_reseeding(c, workspace.device_id, static_cast<std::int64_t>(own_covered));
    });
    if (!applied && !local_changes) return Unexpected(std::move(applied).error());
    return !local_changes;
}

Result<void> open_portable_workspace(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                     bool database_existed) {
    if (!util::Uuid::parse_canonical(workspace.workspace_id) || !util::Uuid::parse_canonical(workspace.device_id))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(prepare_workspace_metadata_layout(workspace.managed_root, workspace.device_id));
    VANTAREL_TRY(storage::run_on_pool(pool, check_integrity));
    const bool created_now =
        VANTAREL_TRY(storage::run_on_pool(pool, [&](Connection& c) { return check_identity(c, workspace); }));
    if (!database_existed) VANTAREL_TRY(run_logical_identity_repair(pool, workspace));

    // Seeding replaces the local content: only for a database without history that is new to the
    // workspace or has nothing left to publish, so that no local edit is lost to it.
    const auto history = VANTAREL_TRY(storage::run_on_pool(pool, storage::count_synchronisation_history));
    const auto outbox = VANTAREL_TRY(storage::run_on_pool(pool, storage::count_outbox_entries));
    bool seeded = false;
    if (history == 0 && (created_now || outbox == 0)) {
        const std::optional<ws::WorkspaceCheckpoint> best = VANTAREL_TRY(load_workspace_checkpoints(workspace));
        if (best) {
            VANTAREL_TRY(verify_workspace_checkpoint(*best, workspace.workspace_id));
            VANTAREL_TRY(apply_workspace_checkpoint(pool, workspace, *best, created_now));
            seeded = true;
        }
    }
    if (created_now && !seeded) {
        if (!VANTAREL_TRY(workspace_has_valid_change_file(workspace)))
            return storage::run_on_pool(pool, [&](Connection& c) { return insert_identity(c, workspace); });
        VANTAREL_TRY(reset_local_projection(pool, workspace));
        reached_application_step(ApplicationStep::ProjectionReset);
    }
    if (created_now) VANTAREL_TRY(adopt_own_published_sequence(pool, workspace));
    if (VANTAREL_TRY(joining_rows_kept_aside(pool))) return finish_joining(pool, workspace);
    return {};
}

}  // namespace vantarel::portable::sync
