#include "storage/sync_state/publication_rows.hpp"

#include "storage/database/sql_result.hpp"
#include "storage/sync_state/device_clock_rows.hpp"
#include "storage/sync_state/sync_status_rows.hpp"

namespace vantarel::storage {

Result<std::optional<StoredPendingPublication>> read_pending_publication(Connection& c) {
    Statement row = VANTAREL_TRY(
        prepare(c, "SELECT envelope_json, outbox_generations_json FROM portable_pending_publication WHERE id = 1"));
    if (!VANTAREL_TRY(step(row))) return std::optional<StoredPendingPublication>();
    return std::optional<StoredPendingPublication>(StoredPendingPublication{row.column_text(0), row.column_text(1)});
}

Result<void> insert_pending_publication(Connection& c, const NewPendingPublication& pending) {
    Statement insert = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_pending_publication (id, sequence, operation_id, envelope_json, envelope_hash, "
                "outbox_generations_json, created_at) VALUES (1, ?, ?, ?, ?, ?, ?)"));
    // The envelope's text (a few hundred kilobytes) and its generations stay the caller's until the
    // statement is reset: bound without copies.
    insert.bind(1, pending.sequence)
        .bind_unowned(2, pending.operation_id)
        .bind_unowned(3, pending.envelope_json)
        .bind_blob_unowned(4, pending.envelope_hash)
        .bind_unowned(5, pending.outbox_generations_json)
        .bind(6, pending.created_at);
    return run_and_release(insert);
}

// The envelope removed here is the change file just published beside the database, so the pages it
// frees need not be overwritten with zeros (SQLite builds may clear every freed page by default, which
// writes each page of the envelope once more): only what costs no extra write is cleared. The
// connection's own setting comes back whatever the removal gives.
Result<void> drop_pending_publication(Connection& c) {
    const std::optional<std::int64_t> clearing = VANTAREL_TRY(sql(c.query_int64("PRAGMA secure_delete")));
    if (!clearing || *clearing != 1) return sql(c.execute_kept("DELETE FROM portable_pending_publication"));
    VANTAREL_TRY(sql(c.query_int64("PRAGMA secure_delete = FAST")));
    Result<void> dropped = sql(c.execute_kept("DELETE FROM portable_pending_publication"));
    auto restored = sql(c.query_int64("PRAGMA secure_delete = 1"));
    if (!dropped) return dropped;
    if (!restored) return Unexpected(std::move(restored).error());
    return {};
}

Result<bool> has_unpublished_changes(Connection& c) {
    const auto found = VANTAREL_TRY(sql(c.query_int64(
        "SELECT EXISTS (SELECT 1 FROM portable_workspace_outbox) OR EXISTS (SELECT 1 FROM portable_pending_publication)")));
    return found.value_or(0) != 0;
}

Result<std::optional<PublicationCounters>> read_publication_counters(Connection& c, std::string_view device_id) {
    const auto status = VANTAREL_TRY(read_sync_status_counters(c));
    if (!status) return std::optional<PublicationCounters>();
    return std::optional<PublicationCounters>(PublicationCounters{
        status->local_sequence, status->lamport_clock, VANTAREL_TRY(read_device_highest_sequence(c, device_id)),
        VANTAREL_TRY(read_highest_device_lamport(c))});
}

}  // namespace vantarel::storage
