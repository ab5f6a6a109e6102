#pragma once
// `portable_sync_status`, the one row of where the portable workspace's synchronisation stands: its state
// and last error as the start-up index and the world state carry them, and the sequence and Lamport
// clock this device's envelopes are numbered from.

#include <cstdint>
#include <optional>
#include <string>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/presence.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// The stored synchronisation state with the unresolved conflicts and the portable sources not available
// here, named as the workspace is registered on this device. CorruptData for an unknown stored state. A
// state in step with changes of this device still unpublished reads as publishing them.
Result<records::WorkspaceSyncStatusDto> read_portable_sync_status(DatabasePool& pool, const WorkspaceLayout& workspace);

// Records where the synchronisation stands: the status, its last error code (none clears it), and the
// time of being in step when the status is up to date. One statement, outside any transaction.
Result<void> write_portable_sync_status(DatabasePool& pool, records::WorkspaceSyncState status,
                                        const std::optional<std::string>& last_error_code);

// Records the change the synchronisation waits for (none: nothing is missing). The same device and
// sequence as recorded keep their time; another starts from now. One statement, outside any transaction.
Result<void> record_portable_sync_wait(DatabasePool& pool, const std::optional<records::WorkspaceSyncWaitDto>& wait);

// Records the error a pass failed with (none: the last pass got through). One statement, outside any
// transaction.
Result<void> record_portable_sync_failure(DatabasePool& pool, const std::optional<records::CommandError>& failure);

// The database's own Lamport clock, raised to `lamport` when it is below; inside the caller's transaction.
Result<void> raise_own_lamport_clock(Connection& c, std::int64_t lamport);

// The database's own sequence, raised to `sequence` when it is below; inside the caller's transaction.
Result<void> raise_local_sequence(Connection& c, std::int64_t sequence);

// The row a workspace opened for the first time starts with: up to date, nothing numbered yet. A row
// already there stays as it is. Inside the caller's transaction.
Result<void> seed_portable_sync_status(Connection& c, std::int64_t now);

// The status row's sequence and Lamport clock; none without a status row. Inside the caller's transaction.
struct SyncStatusCounters {
    std::int64_t local_sequence = 0;
    std::int64_t lamport_clock = 0;
};
Result<std::optional<SyncStatusCounters>> read_sync_status_counters(Connection& c);

// The status row takes the sequence and Lamport clock of the envelope now pending, status
// 'publishing_changes'. Inside the caller's transaction.
Result<void> reserve_publication_counters(Connection& c, std::int64_t sequence, std::int64_t lamport_clock);

// The unresolved conflicts, and the portable sources not available on this device.
struct SyncAttentionCounts {
    std::int64_t unresolved_conflicts = 0;
    std::int64_t unavailable_sources = 0;
};
Result<SyncAttentionCounts> count_sync_attention(DatabasePool& pool);

}  // namespace vantarel::storage
