#include "portable/sync/outbox.hpp"

#include "storage/database/sql_result.hpp"

namespace vantarel::portable::sync {

Result<void> enqueue_outbox_entry(storage::Connection& connection, std::string_view entity_kind,
                                  std::string_view entity_id, bool tombstone, std::int64_t now_millis) {
    storage::Statement statement = VANTAREL_TRY(storage::prepare(
        connection,
        "INSERT INTO portable_workspace_outbox (entity_kind, entity_id, tombstone, generation, created_at, updated_at)\n"
        "    VALUES (?, ?, ?, 1, ?, ?)\n"
        "ON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
        "    tombstone = excluded.tombstone,\n"
        "    generation = portable_workspace_outbox.generation + 1,\n"
        "    updated_at = excluded.updated_at"));
    statement.bind(1, entity_kind)
        .bind(2, entity_id)
        .bind(3, tombstone ? 1 : 0)
        .bind(4, now_millis)
        .bind(5, now_millis);
    return storage::run(statement);
}

Result<std::vector<OutboxEntry>> read_outbox_entries(storage::Connection& connection, std::int64_t limit) {
    storage::Statement statement = VANTAREL_TRY(
        storage::prepare(connection,
                         "SELECT entity_kind, entity_id, tombstone, generation FROM portable_workspace_outbox "
                         "ORDER BY id ASC LIMIT ?"));
    statement.bind(1, limit);
    std::vector<OutboxEntry> entries;
    while (VANTAREL_TRY(storage::step(statement)))
        entries.push_back({statement.column_text(0), statement.column_text(1), statement.column_int64(2) != 0,
                           statement.column_int64(3)});
    return entries;
}

Result<void> retire_outbox_entries(storage::Connection& connection,
                                   const std::vector<records::workspace::OutboxGeneration>& packed) {
    storage::Statement statement = VANTAREL_TRY(storage::prepare(
        connection,
        "DELETE FROM portable_workspace_outbox WHERE entity_kind = ? AND entity_id = ? AND generation = ?"));
    for (const records::workspace::OutboxGeneration& row : packed) {
        statement.bind(1, row.entity_kind).bind(2, row.entity_id).bind(3, row.generation);
        VANTAREL_TRY(storage::run(statement));
        (void)statement.reset();
    }
    return {};
}

}  // namespace vantarel::portable::sync
