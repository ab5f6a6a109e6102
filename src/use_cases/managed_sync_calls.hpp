#pragma once
// The two synchronisation calls over the shared in-memory queues. Each call takes the write gate (no
// undo image), then the managed-root lock, then the runtime's lock, and records or deletes at most one
// batch of 256 items; `hasMore` tells the caller to call again.
//
// scan_managed_root: a call that finds both queues empty walks the whole root as a new generation;
// only the call that empties a full walk's queue closes that generation, and it deletes stale rows (and
// the sources, boxes and posters only they kept) only when the walk skipped nothing.
//
// apply_managed_path_changes: a call that finds both queues empty walks the changed paths under the
// stored generation and queues the keys of vanished entries for deletion; one that finds work queued
// keeps its paths for the call that empties the queues. Before the first closed generation nothing is
// walked: the first full scan covers everything.
//
// A call that changed the mirror removes the stored undoable action, unless every change it found is
// one the program's own commands made (their record in the runtime, with each path's fingerprint).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

inline constexpr std::size_t kManagedSyncBatchSize = 256;

// ManagedRootRequired without a managed root; the walk's errors (ManagedRootMismatch also when the root
// is no longer the folder resolved at start-up); Database. A failed call keeps the stored undoable action.
Result<records::ManagedSyncResultDto> scan_managed_root(const storage::LocalState& state, bool force_rescan);

Result<records::ManagedSyncResultDto> apply_managed_path_changes(const storage::LocalState& state,
                                                                 std::vector<std::filesystem::path> changed_paths);

}  // namespace vantarel::use_cases
