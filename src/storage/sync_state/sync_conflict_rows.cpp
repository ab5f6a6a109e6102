/*
 * Records the conflicts of synchronised entities and closes them later. The state of a conflict
 * lies in resolved_at alone: NULL means open, a time means closed. A row can be inserted already
 * closed; the resolve functions close open ones by entity id, and count_unresolved_conflicts then
 * leaves them out.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

Result<void> insert_sync_conflict(Connection& c, const NewSyncConflict& conflict) {
    auto id = util::Uuid::new_v4();
    if (!id) return fail(ErrorKind::Crypto);
    // A row skipped by OR IGNORE still counts as success, so the caller cannot tell from the
    // result whether one was added.
    Statement insert = VANTAREL_TRY(
        prepare(c,
                "INSERT OR IGNORE INTO sync_conflicts (id, entity_kind, entity_id, winning_operation_id, "
                "losing_operation_id, losing_payload_json, detected_at, resolved_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(1, id->to_string())
        .bind(2, conflict.entity_kind)
        .bind(3, conflict.entity_id)
        .bind(4, conflict.winning_operation_id)
        .bind(5, conflict.losing_operation_id);
    bind_optional(insert, 6, conflict.losing_payload_json);
    // One clock reading: a conflict resolved when it is found is resolved at the time it was found.
    insert.bind(7, conflict.detected_at);
    // Detected at 5000, a resolved conflict stores 5000 in both columns; an open one stores NULL
    // here.
    bind_optional(insert, 8, conflict.resolved ? std::optional<std::int64_t>(conflict.detected_at) : std::nullopt);
    return run(insert);
}

Result<std::int64_t> count_unresolved_conflicts(Connection& c) {
    return count_of(c, "SELECT COUNT(*) FROM sync_conflicts WHERE resolved_at IS NULL");
}

Result<void> resolve_entity_conflicts(Connection& c, std::string_view entity_id, std::int64_t now) {
    // Rows already closed keep their first time, and a call that finds none open succeeds without
    // a change.
    Statement resolve = VANTAREL_TRY(prepare(
        c,
        "UPDATE sync_conflicts SET resolved_at = COALESCE(resolved_at, ?) WHERE entity_id = ? AND resolved_at IS NULL"));
    resolve.bind(1, now).bind(2, entity_id);
    return run(resolve);
}

Result<void> resolve_box_placement_conflicts(Connection& c, std::string_view box_id, std::int64_t now) {
    // The kind is tested too, so an open conflict of another kind under the same id stays open.
    Statement resolve = VANTAREL_TRY(
        prepare(c,
                "UPDATE sync_conflicts SET resolved_at = COALESCE(resolved_at, ?) WHERE entity_kind = 'box_placement' "
                "AND entity_id = ? AND resolved_at IS NULL"));
    resolve.bind(1, now).bind(2, box_id);
    return run(resolve);
}

}  // namespace vantarel::storage
