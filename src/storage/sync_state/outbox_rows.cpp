#include "storage/sync_state/outbox_rows.hpp"

#include "storage/database/keyed_batches.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<void> enqueue_outbox_row(Connection& c, std::string_view entity_kind, std::string_view entity_id, bool tombstone,
                                std::int64_t now_millis) {
    Statement statement = VANTAREL_TRY(prepare(
        c,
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
    return run(statement);
}

Result<std::vector<OutboxRow>> read_outbox_rows(Connection& c, std::int64_t limit) {
    Statement statement = VANTAREL_TRY(prepare(c,
                                               "SELECT entity_kind, entity_id, tombstone, generation FROM "
                                               "portable_workspace_outbox ORDER BY id ASC LIMIT ?"));
    statement.bind(1, limit);
    std::vector<OutboxRow> rows;
    while (VANTAREL_TRY(step(statement)))
        rows.push_back({statement.column_text(0), statement.column_text(1), statement.column_int64(2) != 0,
                        statement.column_int64(3)});
    return rows;
}

Result<void> retire_outbox_rows(Connection& c, std::span<const records::workspace::OutboxGeneration> packed) {
    static const std::string sql =
        "DELETE FROM portable_workspace_outbox WHERE id IN (SELECT o.id FROM (VALUES " +
        parameter_rows(kKeysPerBatch, 3) +
        ") AS packed JOIN portable_workspace_outbox AS o ON o.entity_kind = packed.column1 AND "
        "o.entity_id = packed.column2 AND o.generation = packed.column3)";
    return run_keyed_batches(c, sql, 3, packed,
                             [](Statement& s, int at, const records::workspace::OutboxGeneration& row) {
                                 s.bind(at, row.entity_kind).bind(at + 1, row.entity_id).bind(at + 2, row.generation);
                             });
}

}  // namespace vantarel::storage
