/*
 * Keeps the one portable_sync_status row, id = 1, through its life: seeding, changes of status,
 * wait and failure, the advance of its counters, and the read that builds a status record from it.
 * Functions given a Connection join the work their caller has running on it, while those given a
 * pool run their own there. Apart from the seed, the writers are UPDATEs that match nothing when
 * the row is absent, so seeding has to come first. The read combines the row with the unpublished
 * changes and the attention counts found on the same connection.
 */
#include "storage/sync_state/sync_state.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "json/codec.hpp"
#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

struct StoredStatus {
    std::optional<std::string> status;  // absent without a status row
    std::optional<records::WorkspaceSyncWaitDto> waiting_for;
    std::optional<records::CommandError> last_failure;
    bool unpublished = false;
    SyncAttentionCounts counts;
};

Result<SyncAttentionCounts> attention_counts(Connection& c) {
    SyncAttentionCounts out;
    out.unresolved_conflicts = VANTAREL_TRY(count_unresolved_conflicts(c));
    out.unavailable_sources = VANTAREL_TRY(count_unavailable_source_bindings(c));
    return out;
}

// A negative count becomes 0; cast directly, -1 would turn into 18446744073709551615.
std::uint64_t not_negative(std::int64_t count) { return count < 0 ? 0 : static_cast<std::uint64_t>(count); }

}  // namespace

Result<records::WorkspaceSyncStatusDto> read_portable_sync_status(DatabasePool& pool,
                                                                  const WorkspaceLayout& workspace) {
    const StoredStatus stored = VANTAREL_TRY(run_on_pool(pool, [](Connection& c) -> Result<StoredStatus> {
        StoredStatus out;
        Statement statement = VANTAREL_TRY(
            prepare(c,
                    "SELECT status, waiting_device_id, waiting_device_name, waiting_sequence, waiting_since, "
                    "last_failure_json FROM portable_sync_status WHERE id = 1"));
        if (VANTAREL_TRY(step(statement))) {
            out.status = statement.column_text(0);
            // A wait needs both a device and a sequence above 0: a device with sequence 5 is
            // reported, with 0 it is not. The bound also keeps a negative number from wrapping in
            // the cast to unsigned below.
            if (!statement.column_is_null(1) && statement.column_int64(3) > 0)
                out.waiting_for = records::WorkspaceSyncWaitDto{
                    statement.column_text(1),
                    statement.column_is_null(2) ? std::nullopt : std::optional<std::string>(statement.column_text(2)),
                    static_cast<std::uint64_t>(statement.column_int64(3)), statement.column_int64(4)};
            // A record this program wrote; one it cannot read tells nothing.
            if (!statement.column_is_null(5))
                if (auto failure = json::read_text<records::CommandError>(statement.column_text(5)))
                    out.last_failure = std::move(*failure);
        }
        out.unpublished = VANTAREL_TRY(has_unpublished_changes(c));
        out.counts = VANTAREL_TRY(attention_counts(c));
        return out;
    }));
    // A database without its status row has not been opened as a workspace: that is damage too.
    if (!stored.status) return fail(ErrorKind::CorruptData);
    const auto state = json::from_wire_name<records::WorkspaceSyncState>(*stored.status);
    if (!state) return fail(ErrorKind::CorruptData);

    records::WorkspaceSyncStatusDto status;
    status.display_name = workspace.display_name;
    status.provider = workspace.provider;
    status.workspace_id_short = std::string(util::truncate_scalars(workspace.workspace_id, 8));
    // Only UpToDate is overridden: with unpublished changes it reads as PublishingChanges, while
    // another stored state passes through and is not masked by pending work. The row itself is not
    // rewritten.
    status.status = *state == records::WorkspaceSyncState::UpToDate && stored.unpublished
                        ? records::WorkspaceSyncState::PublishingChanges
                        : *state;
    status.conflict_count = not_negative(stored.counts.unresolved_conflicts);
    status.waiting_file_count = not_negative(stored.counts.unavailable_sources);
    status.waiting_for = stored.waiting_for;
    status.last_failure = stored.last_failure;
    return status;
}

Result<void> record_portable_sync_failure(DatabasePool& pool, const std::optional<records::CommandError>& failure) {
    // Serialised before the closure captures it by reference; an empty optional ends as NULL and
    // clears the earlier failure.
    const std::optional<std::string> text =
        failure ? std::optional<std::string>(json::to_compact(*failure)) : std::nullopt;
    return sql(pool.run([&](Connection& c) -> SqlResult<void> {
        auto statement = c.prepare("UPDATE portable_sync_status SET last_failure_json = ? WHERE id = 1");
        if (!statement) return Unexpected(std::move(statement).error());
        bind_optional(*statement, 1, text);
        return statement->run();
    }));
}

Result<void> record_portable_sync_wait(DatabasePool& pool, const std::optional<records::WorkspaceSyncWaitDto>& wait) {
    return sql(pool.run([&](Connection& c) -> SqlResult<void> {
        // The CASE sees the row as it was before this UPDATE, since SQL evaluates the right-hand
        // sides before assigning. With device A, sequence 5 and time 1000 stored, recording A and
        // 5 at 9000 keeps 1000, A and 6 sets 9000, and no wait sets NULL. The numbered parameters
        // let ?1 and ?3 serve in both the comparison and the assignment.
        auto statement = c.prepare(
            "UPDATE portable_sync_status SET waiting_since = CASE WHEN ?1 IS NULL THEN NULL\n"
            "        WHEN waiting_device_id IS ?1 AND waiting_sequence IS ?3 THEN waiting_since ELSE ?4 END,\n"
            "    waiting_device_id = ?1, waiting_device_name = ?2, waiting_sequence = ?3\n"
            "WHERE id = 1");
        if (!statement) return Unexpected(std::move(statement).error());
        if (wait) {
            statement->bind(1, wait->device_id);
            bind_optional(*statement, 2, wait->device_name);
            // SQLite integers are signed, so a larger sequence is capped at 9223372036854775807.
            // Uncapped, the cast would make it negative and the reader, which asks for more than
            // 0, would drop the wait.
            statement->bind(3, static_cast<std::int64_t>(std::min<std::uint64_t>(wait->sequence, INT64_MAX)));
        } else {
            bind_optional(*statement, 1, std::optional<std::string>());
            bind_optional(*statement, 2, std::optional<std::string>());
            bind_optional(*statement, 3, std::optional<std::string>());
        }
        statement->bind(4, util::utc_now_millis());
        return statement->run();
    }));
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
        // Slots 1 and 3 take the same text: the first is stored, the second decides in the CASE
        // whether slot 4 replaces last_synchronized_at.
        statement->bind(1, text);
        bind_optional(*statement, 2, last_error_code);
        statement->bind(3, text).bind(4, util::utc_now_millis()).bind(5, util::utc_now_millis());
        return statement->run();
    }));
}

// max() lets the value only grow: a stored 20 stays 20 when given 18 and becomes 25 when given 25.
// updated_at is stamped in both cases.
Result<void> raise_own_lamport_clock(Connection& c, std::int64_t lamport) {
    Statement status = VANTAREL_TRY(prepare(
        c, "UPDATE portable_sync_status SET lamport_clock = max(lamport_clock, ?), updated_at = ? WHERE id = 1"));
    status.bind(1, lamport).bind(2, util::utc_now_millis());
    return run(status);
}

// Raises the sequence alone and leaves the Lamport clock as it is: 7 over a stored 4 gives 7, 3
// leaves 4.
Result<void> raise_local_sequence(Connection& c, std::int64_t sequence) {
    Statement status = VANTAREL_TRY(prepare(
        c, "UPDATE portable_sync_status SET local_sequence = max(local_sequence, ?), updated_at = ? WHERE id = 1"));
    status.bind(1, sequence).bind(2, util::utc_now_millis());
    return run(status);
}

// Can be repeated: a row with counters 40 and 90 keeps them, as the conflict on id skips the
// insert. A new row is 'up_to_date' yet has NULL in last_synchronized_at, so the status alone does
// not prove that a time was recorded.
Result<void> seed_portable_sync_status(Connection& c, std::int64_t now) {
    Statement seed = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_sync_status (id, local_sequence, lamport_clock, status, last_error_code, "
                "last_synchronized_at, updated_at) VALUES (1, 0, 0, 'up_to_date', NULL, NULL, ?1) "
                "ON CONFLICT (id) DO NOTHING"));
    seed.bind(1, now);
    return run(seed);
}

Result<std::optional<SyncStatusCounters>> read_sync_status_counters(Connection& c) {
    Statement read =
        VANTAREL_TRY(prepare(c, "SELECT local_sequence, lamport_clock FROM portable_sync_status WHERE id = 1"));
    // No row gives an empty optional, distinct from a seeded row whose counters are both 0.
    if (!VANTAREL_TRY(step(read))) return std::optional<SyncStatusCounters>();
    return std::optional<SyncStatusCounters>(SyncStatusCounters{read.column_int64(0), read.column_int64(1)});
}

// Sets both numbers outright, unlike the raise functions, so a lower argument would move them
// back; the caller has to work them out from the stored ones first. One statement keeps counters
// and status in step.
Result<void> reserve_publication_counters(Connection& c, std::int64_t sequence, std::int64_t lamport_clock) {
    Statement advance = VANTAREL_TRY(
        prepare(c,
                "UPDATE portable_sync_status SET local_sequence = ?, lamport_clock = ?, status = 'publishing_changes', "
                "updated_at = ? WHERE id = 1"));
    advance.bind(1, sequence).bind(2, lamport_clock).bind(3, util::utc_now_millis());
    return run(advance);
}

Result<SyncAttentionCounts> count_sync_attention(DatabasePool& pool) { return run_on_pool(pool, attention_counts); }

}  // namespace vantarel::storage
