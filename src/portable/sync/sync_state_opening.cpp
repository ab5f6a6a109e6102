#include "portable/sync/sync_state_opening.hpp"

#include <algorithm>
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
#include "portable/sync/incoming_merge.hpp"
#include "portable/sync/logical_identity_repair.hpp"
#include "portable/sync/source_aliases.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/selection.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/workspace_rows_aside.hpp"
#include "storage/sync_state/portable_workspace.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;
using storage::Connection;
using storage::Statement;

constexpr std::string_view kKindRanks[] = {"preferences",  "room",    "source", "segment",     "light",
                                           "floor_line",   "cabinet", "box",    "wall_poster", "source_wall_poster",
                                           "poster_asset", "incoming"};

std::size_t kind_rank(std::string_view kind) {
    const auto* at = std::find(std::begin(kKindRanks), std::end(kKindRanks), kind);
    return static_cast<std::size_t>(at - std::begin(kKindRanks));
}

template <class F>
auto on_connection(storage::DatabasePool& pool, F&& work) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    std::optional<R> out;
    auto ran = pool.run([&](Connection& c) -> storage::SqlResult<void> {
        out.emplace(work(c));
        return {};
    });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*out);
}

Result<std::int64_t> count(Connection& c, std::string_view sql) {
    Statement statement = VANTAREL_TRY(storage::prepare(c, sql));
    VANTAREL_TRY(storage::step(statement));
    return statement.column_int64(0);
}

Result<void> check_integrity(Connection& c) {
    Statement check = VANTAREL_TRY(storage::prepare(c, "PRAGMA quick_check"));
    if (!VANTAREL_TRY(storage::step(check)) || check.column_text(0) != "ok") return fail(ErrorKind::CorruptData);
    return {};
}

// True when the database holds no identity row yet: it is new to this workspace. The row itself is
// written later, in the same transaction as the seeding or the joining reset, so that a start stopped
// before either finds the database new again instead of publishing its own start-up content. A changed
// device id replaces the stored one; the envelope the earlier id left pending is dropped, so its outbox
// rows go out again under this device.
Result<bool> check_identity(Connection& c, const ActiveWorkspaceLayout& workspace) {
    Statement read = VANTAREL_TRY(storage::prepare(
        c, "SELECT workspace_id, local_device_id, protocol_version FROM portable_workspace_identity WHERE id = 1"));
    if (!VANTAREL_TRY(storage::step(read))) return true;
    if (read.column_text(0) != workspace.workspace_id || read.column_int64(2) != 1)
        return fail(ErrorKind::WorkspaceIdentityMismatch);
    const bool device_changed = read.column_text(1) != workspace.device_id;
    read = Statement();
    Statement update = VANTAREL_TRY(
        storage::prepare(c, "UPDATE portable_workspace_identity SET local_device_id = ?, updated_at = ? WHERE id = 1"));
    update.bind(1, workspace.device_id).bind(2, util::utc_now_millis());
    VANTAREL_TRY(storage::run(update));
    if (device_changed) VANTAREL_TRY(storage::sql(c.execute("DELETE FROM portable_pending_publication")));
    return false;
}

Result<void> insert_identity(Connection& c, const ActiveWorkspaceLayout& workspace) {
    const std::int64_t now = util::utc_now_millis();
    Statement insert = VANTAREL_TRY(storage::prepare(
        c,
        "INSERT INTO portable_workspace_identity (id, workspace_id, local_device_id, protocol_version, created_at, "
        "updated_at) VALUES (1, ?, ?, 1, ?, ?)"));
    insert.bind(1, workspace.workspace_id).bind(2, workspace.device_id).bind(3, now).bind(4, now);
    return storage::run(insert);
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

// This device's own rows about the worlds and sources that a replacement of the projection deletes: open
// items and their sessions, where each source lies here, the managed root's references. Kept aside before
// the tables are cleared; put back where their world, box or source came back. Seeding puts them back in
// its own transaction, so they wait on the connection; the joining reset commits an empty projection that
// only its first pass fills, so they wait in the database, where a start stopped in between finds them.
Result<void> keep_device_rows_aside(Connection& c, storage::RowsAside where) {
    VANTAREL_TRY(storage::sql(storage::keep_workspace_rows_aside(c, where)));
    const std::string kept = std::string(storage::rows_aside_schema(where)) + ".kept_managed_global_references";
    return storage::sql(
        c.execute("DROP TABLE IF EXISTS temp.kept_source_bindings;"
                  "DROP TABLE IF EXISTS " +
                  kept +
                  ";"
                  "CREATE TEMP TABLE kept_source_bindings AS SELECT * FROM main.portable_source_bindings;"
                  "CREATE TABLE " +
                  kept + " AS SELECT * FROM main.managed_global_references;"));
}

// Bindings go back before the sources are applied, so that a source outside the workspace folder keeps
// the place this device knows for it instead of becoming a ghost.
constexpr const char* kPutBindingsBack =
    "INSERT OR IGNORE INTO main.portable_source_bindings SELECT * FROM temp.kept_source_bindings;"
    "DROP TABLE temp.kept_source_bindings;";

Result<void> put_device_rows_back(Connection& c, storage::RowsAside where) {
    VANTAREL_TRY(storage::sql(storage::put_workspace_rows_back(c, where)));
    const std::string kept = std::string(storage::rows_aside_schema(where)) + ".kept_managed_global_references";
    return storage::sql(c.execute(
        "DELETE FROM main.portable_source_bindings WHERE portable_source_id NOT IN (SELECT id FROM main.folder_sources);"
        "INSERT OR IGNORE INTO main.managed_global_references SELECT kept.* FROM " +
        kept +
        " kept "
        "    WHERE EXISTS (SELECT 1 FROM main.folder_sources WHERE id = kept.folder_source_id) "
        "    AND EXISTS (SELECT 1 FROM main.rooms WHERE id = kept.world_id);"
        "DROP TABLE " +
        kept + ";"));
}

Result<void> reset_local_projection(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<void> {
        VANTAREL_TRY(insert_identity(c, workspace));
        VANTAREL_TRY(keep_device_rows_aside(c, storage::RowsAside::InDatabase));
        VANTAREL_TRY(clear_tables_for_checkpoint(c));
        VANTAREL_TRY(storage::sql(c.execute(kPutBindingsBack)));
        return storage::sql(c.execute("DELETE FROM portable_workspace_outbox"));
    });
}

// True while the rows a joining reset kept aside wait for its first pass: right after the reset, or
// at the next start when the one that reset stopped before putting them back.
Result<bool> joining_rows_kept_aside(storage::DatabasePool& pool) {
    return on_connection(pool, [](Connection& c) -> Result<bool> {
        return VANTAREL_TRY(count(c,
                                  "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND "
                                  "name = 'kept_managed_global_references'")) > 0;
    });
}

// The joining reset's first pass: the emptied projection is rebuilt from the other devices' changes
// before any world is shown, and what was kept aside goes back where its owner is here again. Each
// envelope commits on its own and the rows go back in one transaction, so a start stopped anywhere in
// between leaves the next one to finish it.
Result<void> finish_joining(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    VANTAREL_TRY(apply_incoming_changes(pool, workspace));
    return in_portable_apply_transaction(
        pool, [](Connection& c) -> Result<void> { return put_device_rows_back(c, storage::RowsAside::InDatabase); });
}

// A checkpoint's boxes that say no placement kind: of those made by the same operation as their managed
// source below the workspace folder, the smallest id per source is its automatic placement.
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

}  // namespace

Result<void> apply_workspace_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                        const ws::WorkspaceCheckpoint& checkpoint, bool bind_identity) {
    std::vector<const ws::CheckpointEntity*> order;
    for (const ws::CheckpointEntity& entity : checkpoint.entities) order.push_back(&entity);
    std::stable_sort(order.begin(), order.end(), [](const ws::CheckpointEntity* a, const ws::CheckpointEntity* b) {
        return kind_rank(a->entity_kind) < kind_rank(b->entity_kind);
    });
    const BoxIdSet automatic = checkpoint_automatic_placements(checkpoint.entities);
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<void> {
        if (bind_identity) VANTAREL_TRY(insert_identity(c, workspace));
        VANTAREL_TRY(keep_device_rows_aside(c, storage::RowsAside::OnConnection));
        VANTAREL_TRY(clear_tables_for_checkpoint(c));
        VANTAREL_TRY(storage::sql(c.execute(kPutBindingsBack)));
        RoomSet rooms;
        for (const ws::CheckpointEntity* entity : order) {
            ws::ChangeEnvelope envelope;
            envelope.format = std::string(ws::kChangeEnvelopeFormat);
            envelope.schema_version = 1;
            envelope.protocol_version = 1;
            envelope.workspace_id = workspace.workspace_id;
            envelope.operation_id = entity->operation_id;
            envelope.device_id = entity->device_id;
            envelope.created_at = checkpoint.created_at;
            envelope.sequence = checkpoint.sequence == 0 ? 1 : checkpoint.sequence;
            envelope.lamport_clock = entity->lamport_clock;
            envelope.vector_clock = checkpoint.vector_clock;
            envelope.mutations.push_back(
                ws::EntityMutation{ws::MutationKind::Upsert, entity->entity_kind, entity->entity_id, entity->payload});
            const IncomingMutationScope scope{workspace, envelope, automatic, &rooms};
            VANTAREL_TRY(reconcile_source_aliases(c, scope, envelope.mutations.front()));
        }
        for (const std::string& room : rooms) VANTAREL_TRY(apply_box_placement_intents(c, room));
        Statement clock = VANTAREL_TRY(storage::prepare(
            c,
            "INSERT INTO portable_device_clocks (device_id, highest_sequence, highest_lamport, updated_at) "
            "VALUES (?, ?, 0, ?) ON CONFLICT(device_id) DO UPDATE SET highest_sequence = "
            "max(highest_sequence, excluded.highest_sequence), updated_at = excluded.updated_at"));
        for (const auto& [device, counter] : checkpoint.vector_clock) {
            if (counter > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return fail(ErrorKind::CorruptData);
            VANTAREL_TRY(storage::sql(clock.reset()));
            clock.bind(1, device).bind(2, static_cast<std::int64_t>(counter)).bind(3, util::utc_now_millis());
            VANTAREL_TRY(storage::run(clock));
        }
        VANTAREL_TRY(put_device_rows_back(c, storage::RowsAside::OnConnection));
        VANTAREL_TRY(storage::sql(c.execute("DELETE FROM portable_workspace_outbox")));
        reached_application_step(ApplicationStep::CheckpointApplied);
        return {};
    });
}

Result<void> open_portable_workspace(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                     bool database_existed) {
    if (!util::Uuid::parse_canonical(workspace.workspace_id) || !util::Uuid::parse_canonical(workspace.device_id))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(prepare_workspace_metadata_layout(workspace.managed_root, workspace.device_id));
    VANTAREL_TRY(on_connection(pool, check_integrity));
    const bool created_now =
        VANTAREL_TRY(on_connection(pool, [&](Connection& c) { return check_identity(c, workspace); }));
    if (!database_existed) VANTAREL_TRY(run_logical_identity_repair(pool, workspace));

    // Seeding replaces the local content: only for a database without history that is new to the
    // workspace or has nothing left to publish, so that no local edit is lost to it.
    const auto history = VANTAREL_TRY(on_connection(pool, [](Connection& c) -> Result<std::int64_t> {
        return count(c,
                     "SELECT (SELECT count(*) FROM portable_entity_versions) + "
                     "(SELECT count(*) FROM portable_applied_operations)");
    }));
    const auto outbox = VANTAREL_TRY(
        on_connection(pool, [](Connection& c) { return count(c, "SELECT count(*) FROM portable_workspace_outbox"); }));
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
            return on_connection(pool, [&](Connection& c) { return insert_identity(c, workspace); });
        VANTAREL_TRY(reset_local_projection(pool, workspace));
        reached_application_step(ApplicationStep::ProjectionReset);
    }
    if (VANTAREL_TRY(joining_rows_kept_aside(pool))) return finish_joining(pool, workspace);
    return {};
}

}  // namespace vantarel::portable::sync
