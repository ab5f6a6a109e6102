/*
 * Keeps the queue of changed entities, where a row's generation tells whether it was edited again
 * after being read. Rows are read with their generation and position, packed by the caller, and
 * handed back to retire_outbox_rows, which deletes only what is still as it was packed. It tries
 * one range delete first and falls back to matching row by row.
 */
#include "storage/sync_state/outbox_rows.hpp"

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<void> enqueue_outbox_row(Connection& c, std::string_view entity_kind, std::string_view entity_id, bool tombstone,
                                std::int64_t now_millis) {
    // A repeated edit keeps the row's id and created_at, so it keeps its place in the queue. A row
    // at generation 3 becomes 4, and a delete packed with 3 no longer matches it.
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
                                               "SELECT entity_kind, entity_id, tombstone, generation, id FROM "
                                               "portable_workspace_outbox ORDER BY id ASC LIMIT ?"));
    statement.bind(1, limit);
    std::vector<OutboxRow> rows;
    while (VANTAREL_TRY(step(statement)))
        rows.push_back({statement.column_text(0), statement.column_text(1), statement.column_int64(2) != 0,
                        statement.column_int64(3), statement.column_int64(4)});
    return rows;
}

namespace {

// Generations only grow while a row lives, so the rows up to `last_position` are unchanged exactly when
// they are as many as were packed and their generations add up to the packed sum. The sums are compared
// as floating totals, exact below 2^53; a packed sum that large is never taken for a match.
Result<bool> packed_rows_unchanged(Connection& c, std::span<const records::workspace::OutboxGeneration> packed,
                                   std::int64_t last_position) {
    constexpr double kExactBelow = 4503599627370496.0;  // 2^52: sums stay exact with room to spare
    double packed_sum = 0;
    for (const records::workspace::OutboxGeneration& row : packed) packed_sum += static_cast<double>(row.generation);
    // False is not a failure here, it only sends the caller to the row by row delete.
    if (packed_sum >= kExactBelow) return false;
    // total() gives 0.0 over no rows, where sum() would give null. Packed generations 1, 2 and 1
    // need a count of 3 and a total of 4; one more edit to any of them makes it 5 and the match
    // fails.
    Statement read =
        VANTAREL_TRY(prepare(c, "SELECT count(*), total(generation) FROM portable_workspace_outbox WHERE id <= ?"));
    read.bind(1, last_position);
    if (!VANTAREL_TRY(step(read))) return false;
    return read.column_int64(0) == static_cast<std::int64_t>(packed.size()) && read.column_double(1) == packed_sum;
}

}  // namespace

Result<void> retire_outbox_rows(Connection& c, std::span<const records::workspace::OutboxGeneration> packed,
                                std::optional<std::int64_t> last_position) {
    // The check and the range delete must share one transaction, as an edit recorded between them
    // would be deleted unpublished.
    if (last_position && VANTAREL_TRY(packed_rows_unchanged(c, packed, *last_position))) {
        Statement range = VANTAREL_TRY(prepare(c, "DELETE FROM portable_workspace_outbox WHERE id <= ?"));
        range.bind(1, *last_position);
        return run(range);
    }
    Statement statement = VANTAREL_TRY(
        prepare(c, "DELETE FROM portable_workspace_outbox WHERE entity_kind = ? AND entity_id = ? AND generation = ?"));
    // A row that has moved on to another generation matches nothing, and deleting nothing is no
    // error, so the loop carries on.
    for (const records::workspace::OutboxGeneration& row : packed) {
        statement.bind(1, row.entity_kind).bind(2, row.entity_id).bind(3, row.generation);
        VANTAREL_TRY(run(statement));
        VANTAREL_TRY(sql(statement.reset()));
    }
    return {};
}

Result<std::int64_t> count_outbox_entries(Connection& c) {
    return count_of(c, "SELECT count(*) FROM portable_workspace_outbox");
}

// Generations are not looked at, so entries for changes not yet published go too.
Result<void> clear_outbox(Connection& c) { return sql(c.execute("DELETE FROM portable_workspace_outbox")); }

}  // namespace vantarel::storage
