#pragma once
// History that every device has passed is let go. A device has passed a change once it had taken it in
// before it published its latest envelope that this database applied (for this device itself: once it
// applied it here); the horizon is, per device, the least sequence of it that every device counted has
// passed. A device this database has not heard from for the retention window is no longer counted: when
// it comes back it starts again from a checkpoint.
//
// Below the horizon, a deleted entity's version and tombstone, and a deleted placement alias, decide
// nothing any more: every change still to come from a counted device was made after the deletion and
// dominates it, so it wins with or without them. The same holds for the alias row a deleted box or source
// keeps under its own id (the one its creation recorded, or the last version a change gave that id): a
// later change naming the id lands on the same id and kind without it. It goes with the deletion once its
// own clock is passed too, and only while no other alias still folds onto the entity. A device whose folder
// has not reached this one yet is not counted, so a deletion is also kept for a grace period after it was
// recorded here: a device that has not been seen by then is treated like one past the window. This device's
// own change files that every counted device has applied and every checkpoint covers are removed (the
// newest always stays: checkpoints and a database made afresh under this device's id read its sequence from
// it).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

inline constexpr std::int64_t kDeviceRetentionMillis = 30LL * 24 * 60 * 60 * 1000;
// A provider delivers the folders of a device that is online well within this (its presence is stale
// after 90 s).
inline constexpr std::int64_t kUnseenDeviceGraceMillis = 120'000;
// Work of one cycle: deletions looked at, own change files removed.
inline constexpr std::int64_t kHistoryDeletionsPerCycle = 4096;
inline constexpr std::size_t kChangeFilesRemovedPerCycle = 512;

// The per-device horizon as this database knows it now; `device_folders` are the devices whose change
// folders the workspace holds (each one met for the first time starts to count from now).
Result<records::workspace::VectorClock> read_passed_horizon(storage::Connection& connection,
                                                            const ActiveWorkspaceLayout& workspace,
                                                            const std::vector<std::string>& device_folders);

// The least of this device's sequence that every peer counted now has passed; none without a peer.
Result<std::optional<std::uint64_t>> own_sequence_passed_by_peers(storage::Connection& connection,
                                                                  const ActiveWorkspaceLayout& workspace);

// What the envelope says its device had passed, kept for the horizon; inside the envelope's apply
// transaction. Nothing for the local device's own envelopes.
Result<void> note_applied_peer_envelope(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                        const records::workspace::ChangeEnvelope& envelope);

struct CompactionOutcome {
    std::size_t history_rows_removed = 0;
    std::size_t change_files_removed = 0;
};

// The peers' checkpoints that are new since the last look counted as passed, in one transaction: before
// the checkpoint step, so that what a watching device covered counts in this cycle's weighing.
Result<void> take_in_peer_checkpoints(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace);

// One bounded step of compaction: the passed deletions go in one transaction, then, that committed, the
// own change files. Called by the synchronisation cycle after its checkpoint step.
Result<CompactionOutcome> compact_history(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace);

}  // namespace vantarel::portable::sync
