/*
 * Keeps two records of what was taken in from each device: a row of highest counters per device,
 * and a row per applied operation. Counters only rise, because an update takes the maximum of the
 * stored and the given value, and an operation already recorded is left alone, so repeating either
 * write lowers nothing and adds no row. The two tables are written by separate functions that do
 * not call each other; a caller that needs them to agree must run both in one transaction.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

// Expects a row already stepped to, with operation_id, envelope_hash, device_id and sequence in
// that order, as both lookups below select them; a change to one SELECT must be made in the other
// and here.
std::optional<StoredAppliedOperation> stored_operation(const Statement& row) {
    // The classes first: reading a value as text or blob may convert it.
    StoredAppliedOperation out;
    out.operation_id_is_text = row.column_class(0) == Statement::StorageClass::Text;
    out.digest_is_blob = row.column_class(1) == Statement::StorageClass::Blob;
    out.operation_id = row.column_text(0);
    out.digest = row.column_blob(1);
    out.device_id = row.column_text(2);
    out.sequence = row.column_int64(3);
    return out;
}

}  // namespace

Result<records::workspace::VectorClock> read_device_clocks(Connection& c) {
    Statement statement = VANTAREL_TRY(prepare(c, "SELECT device_id, highest_sequence FROM portable_device_clocks"));
    records::workspace::VectorClock clocks;
    while (VANTAREL_TRY(step(statement))) {
        const std::int64_t sequence = statement.column_int64(1);
        // Cast to unsigned, -1 would become 18446744073709551615, a clock claiming practically
        // every sequence as reached, so a negative value ends the read.
        if (sequence < 0) return fail(ErrorKind::CorruptData);
        clocks[statement.column_text(0)] = static_cast<std::uint64_t>(sequence);
    }
    return clocks;
}

Result<std::int64_t> read_device_highest_sequence(Connection& c, std::string_view device_id) {
    // The inner SELECT is a scalar value, NULL without a row, which COALESCE turns into 0. The
    // outer SELECT thus yields exactly one row, so only an error of the step matters.
    Statement read = VANTAREL_TRY(
        prepare(c, "SELECT COALESCE((SELECT highest_sequence FROM portable_device_clocks WHERE device_id = ?), 0)"));
    read.bind(1, device_id);
    VANTAREL_TRY(step(read));
    return read.column_int64(0);
}

Result<std::int64_t> read_highest_device_lamport(Connection& c) {
    return count_of(c, "SELECT COALESCE(MAX(highest_lamport), 0) FROM portable_device_clocks");
}

Result<void> raise_device_clock(Connection& c, std::string_view device_id, std::int64_t sequence,
                                std::int64_t lamport) {
    // Each counter is raised on its own: a row at sequence 7 and Lamport 4, raised with 5 and 9,
    // ends at 7 and 9. updated_at moves even when neither counter does.
    Statement clock = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_device_clocks (device_id, highest_sequence, highest_lamport, updated_at)\n"
                "    VALUES (?, ?, ?, ?)\n"
                "ON CONFLICT(device_id) DO UPDATE SET\n"
                "    highest_sequence = max(highest_sequence, excluded.highest_sequence),\n"
                "    highest_lamport = max(highest_lamport, excluded.highest_lamport),\n"
                "    updated_at = excluded.updated_at"));
    clock.bind(1, device_id).bind(2, sequence).bind(3, lamport).bind(4, util::utc_now_millis());
    return run(clock);
}

Result<void> insert_applied_operation(Connection& c, const AppliedOperationRow& row,
                                      const util::Sha256Digest& envelope_hash) {
    // A duplicate is ignored without being reported: the call succeeds and the earlier digest
    // stays. To learn what holds the id or the slot, use the two lookups below.
    Statement statement = VANTAREL_TRY(
        prepare(c,
                "INSERT OR IGNORE INTO portable_applied_operations (operation_id, device_id, sequence, envelope_hash, "
                "applied_at) VALUES (?, ?, ?, ?, ?)"));
    statement.bind(1, row.operation_id)
        .bind(2, row.device_id)
        .bind(3, row.sequence)
        .bind_blob(4, envelope_hash)
        .bind(5, util::utc_now_millis());
    return run(statement);
}

Result<std::optional<StoredAppliedOperation>> find_applied_operation_by_id(Connection& c,
                                                                           std::string_view operation_id) {
    Statement statement =
        VANTAREL_TRY(prepare(c,
                             "SELECT operation_id, envelope_hash, device_id, sequence FROM portable_applied_operations "
                             "WHERE operation_id = ?"));
    statement.bind(1, operation_id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<StoredAppliedOperation>();
    return stored_operation(statement);
}

Result<std::optional<StoredAppliedOperation>> find_applied_operation_at(Connection& c, std::string_view device_id,
                                                                        std::int64_t sequence) {
    Statement statement =
        VANTAREL_TRY(prepare(c,
                             "SELECT operation_id, envelope_hash, device_id, sequence FROM portable_applied_operations "
                             "WHERE device_id = ? AND sequence = ?"));
    statement.bind(1, device_id).bind(2, sequence);
    if (!VANTAREL_TRY(step(statement))) return std::optional<StoredAppliedOperation>();
    return stored_operation(statement);
}

Result<std::int64_t> count_applied_operations(Connection& c) {
    return count_of(c, "SELECT count(*) FROM portable_applied_operations");
}

Result<std::vector<AppliedOperationRow>> list_applied_operations(DatabasePool& pool) {
    return run_on_pool(pool, [](Connection& c) -> Result<std::vector<AppliedOperationRow>> {
        Statement statement =
            VANTAREL_TRY(prepare(c, "SELECT device_id, sequence, operation_id FROM portable_applied_operations"));
        std::vector<AppliedOperationRow> out;
        // The SELECT and the struct order their fields differently; the indexes 2, 0, 1 put each
        // value in its place.
        while (VANTAREL_TRY(step(statement)))
            out.push_back({statement.column_text(2), statement.column_text(0), statement.column_int64(1)});
        return out;
    });
}

}  // namespace vantarel::storage
