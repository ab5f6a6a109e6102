/*
 * Reads and updates the single portable_sync_status row, id = 1, and builds a status record from
 * it. A read gathers the raw text and two counts inside one pool closure, then decodes and maps
 * them outside it, so SQL failures and damaged contents end as different errors. The writers are
 * UPDATEs, which match nothing when the row is absent. raise_own_lamport_clock works on a
 * connection handed in by its caller; the other entry points go through the pool.
 */
#include "storage/sync_state/sync_status_reads.hpp"

#include <optional>
#include <string>

#include "json/describe.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

struct StoredStatus {
    std::optional<std::string> status;  // absent without a status row
    SyncAttentionCounts counts;
};

// A query that yields no value counts as zero, while a failing one passes its error on, so a zero
// never hides an SQL error.
SqlResult<std::int64_t> count_of(Connection& c, std::string_view sql) {
    auto count = c.query_int64(sql);
    if (!count) return Unexpected(std::move(count).error());
    return count->value_or(0);
}

SqlResult<SyncAttentionCounts> attention_counts(Connection& c) {
    SyncAttentionCounts out;
    out.unresolved_conflicts =
        VANTAREL_TRY(count_of(c, "SELECT COUNT(*) FROM sync_conflicts WHERE resolved_at IS NULL"));
    out.unavailable_sources =
        VANTAREL_TRY(count_of(c, "SELECT COUNT(*) FROM portable_source_bindings WHERE available = 0"));
    return out;
}

// Clamps before the cast: 7 stays 7 and -1 becomes 0, where a bare cast would wrap it to
// 18446744073709551615.
std::uint64_t not_negative(std::int64_t count) { return count < 0 ? 0 : static_cast<std::uint64_t>(count); }

}  // namespace

Result<records::WorkspaceSyncStatusDto> read_portable_sync_status(DatabasePool& pool,
                                                                  const WorkspaceLayout& workspace) {
    auto stored = pool.run([](Connection& c) -> SqlResult<StoredStatus> {
        StoredStatus out;
        auto statement = c.prepare("SELECT status FROM portable_sync_status WHERE id = 1");
        if (!statement) return Unexpected(std::move(statement).error());
        auto found = statement->step();
        if (!found) return Unexpected(std::move(found).error());
        // Without a row the optional stays empty, which is told apart from an SQL error after the
        // closure.
        if (*found) out.status = statement->column_text(0);
        out.counts = VANTAREL_TRY(attention_counts(c));
        return out;
    });
    if (!stored) return Unexpected(CoreError::database(std::move(stored).error()));
    // A database without its status row has not been opened as a workspace: that is damage too.
    if (!stored->status) return fail(ErrorKind::CorruptData);
    const auto state = json::from_wire_name<records::WorkspaceSyncState>(*stored->status);
    if (!state) return fail(ErrorKind::CorruptData);

    records::WorkspaceSyncStatusDto status;
    status.display_name = workspace.display_name;
    status.provider = workspace.provider;
    status.workspace_id_short = std::string(util::truncate_scalars(workspace.workspace_id, 8));
    status.status = *state;
    status.conflict_count = not_negative(stored->counts.unresolved_conflicts);
    status.waiting_file_count = not_negative(stored->counts.unavailable_sources);
    return status;
}

Result<void> write_portable_sync_status(DatabasePool& pool, records::WorkspaceSyncState status,
                                        const std::optional<std::string>& last_error_code) {
    const std::string text(json::wire_name(status));
    return sql(pool.run([&](Connection& c) -> SqlResult<void> {
        auto statement = c.prepare(
            "UPDATE portable_sync_status SET status = ?, last_error_code = ?,\n"
            "    last_synchronized_at = CASE WHEN ? = 'up_to_date' THEN ? ELSE last_synchronized_at END, updated_at = ?\n"
            "WHERE id = 1");
        if (!statement) return Unexpected(std::move(statement).error());
        // Slots follow the order of the question marks, so the status text is bound twice: slot 1
        // is stored, slot 3 drives the CASE. With 'up_to_date' slot 4 becomes
        // last_synchronized_at; with another status the earlier time stays.
        statement->bind(1, text);
        bind_optional(*statement, 2, last_error_code);
        statement->bind(3, text).bind(4, util::utc_now_millis()).bind(5, util::utc_now_millis());
        return statement->run();
    }));
}

// With 12 stored, 9 leaves 12 and 15 gives 15, so a repeated or late value does not turn the clock
// back; updated_at moves either way.
Result<void> raise_own_lamport_clock(Connection& c, std::int64_t lamport) {
    Statement status = VANTAREL_TRY(prepare(
        c, "UPDATE portable_sync_status SET lamport_clock = max(lamport_clock, ?), updated_at = ? WHERE id = 1"));
    status.bind(1, lamport).bind(2, util::utc_now_millis());
    return run(status);
}

Result<SyncAttentionCounts> count_sync_attention(DatabasePool& pool) {
    return sql(pool.run([](Connection& c) { return attention_counts(c); }));
}

}  // namespace vantarel::storage
