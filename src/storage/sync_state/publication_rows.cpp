#include "storage/sync_state/publication_rows.hpp"

#include "storage/database/sql_result.hpp"
#include "util/time.hpp"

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
    insert.bind(1, pending.sequence)
        .bind(2, pending.operation_id)
        .bind(3, pending.envelope_json)
        .bind_blob(4, pending.envelope_hash)
        .bind(5, pending.outbox_generations_json)
        .bind(6, pending.created_at);
    return run(insert);
}

Result<std::optional<PublicationCounters>> read_publication_counters(Connection& c, std::string_view device_id) {
    Statement read =
        VANTAREL_TRY(prepare(c,
                             "SELECT local_sequence, lamport_clock, "
                             "COALESCE((SELECT highest_sequence FROM portable_device_clocks WHERE device_id = ?), 0), "
                             "COALESCE((SELECT MAX(highest_lamport) FROM portable_device_clocks), 0) "
                             "FROM portable_sync_status WHERE id = 1"));
    read.bind(1, device_id);
    if (!VANTAREL_TRY(step(read))) return std::optional<PublicationCounters>();
    return std::optional<PublicationCounters>(
        PublicationCounters{read.column_int64(0), read.column_int64(1), read.column_int64(2), read.column_int64(3)});
}

Result<void> reserve_publication_counters(Connection& c, std::int64_t sequence, std::int64_t lamport_clock) {
    Statement advance = VANTAREL_TRY(
        prepare(c,
                "UPDATE portable_sync_status SET local_sequence = ?, lamport_clock = ?, status = 'publishing_changes', "
                "updated_at = ? WHERE id = 1"));
    advance.bind(1, sequence).bind(2, lamport_clock).bind(3, util::utc_now_millis());
    return run(advance);
}

}  // namespace vantarel::storage
