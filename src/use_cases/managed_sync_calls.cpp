/*
 * Brings the stored mirror of the managed root up to date in batches, by a full walk that opens a
 * new generation or by a walk of reported paths under the stored one. Each call takes the gate,
 * the managed-root lock and the runtime lock, fills the runtime's queues if both are empty, and
 * works off one batch. Queues, counters and flags live in the shared runtime, so leftover work
 * goes on in a later call. Only the full scan closes a generation, which is when unseen rows may
 * be deleted. A shared last step settles the undo slot and builds the answer.
 */
#include "use_cases/managed_sync_calls.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include "diagnostics/service.hpp"
#include "managed_fs/managed_path_rules.hpp"
#include "managed_fs/managed_walk.hpp"
#include "platform/file_identity.hpp"
#include "platform/source_locators.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/state/local_state.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "use_cases/managed_materialisation.hpp"
#include "use_cases/world_local_content.hpp"
#include "util/path_components.hpp"
#include "util/saturating.hpp"

namespace vantarel::use_cases {

// The rows these calls read and record.
using namespace storage;

using managed_fs::collect_local_world_ids;
using managed_fs::collect_vanished_event_paths;
using managed_fs::KnownKeysByHash;
using managed_fs::KnownKeysByPath;
using managed_fs::managed_event_path_under_root;
using managed_fs::ManagedEntryKey;
using managed_fs::ManagedWalkResult;
using managed_fs::read_managed_root_identity;
using managed_fs::ScannedEntry;
using managed_fs::walk_managed_changed_paths;
using managed_fs::walk_managed_root;

namespace {

namespace fs = std::filesystem;

// The context under which a key that could not be deleted even on its own is logged.
constexpr std::string_view kRemovalSetAsideContext = "managed_sync.removal_set_aside";

Result<ManagedScanState> read_stored_state(DatabasePool& pool) {
    return run_in_deferred_transaction(pool, [](Connection& c) { return read_managed_scan_state(c); });
}

Result<KnownKeysByHash> read_known_keys_by_hash(DatabasePool& pool) {
    return run_in_deferred_transaction(pool, [](Connection& c) { return read_managed_entry_keys_by_hash(c); });
}

// Whether everything the call changed is the program's own doing: its commands' changes reaching the
// mirror a moment later must not take the undo away. A change without a path is never known to be.
bool only_own_disk_changes(const LocalState& state, const ManagedSyncChanges& changes) {
    // An empty path list counts as not explained, so a call that changed only boxes, for example,
    // still drops the undoable action.
    return !changes.unattributed_changes && !changes.changed_paths.empty() &&
           state.managed_sync->own_changes.explains(changes.changed_paths);
}

// The locks of one call, in their order; released in reverse.
struct CallLocks {
    // Also gives access to the undo slot, and is let go early by finish while the two locks below
    // stay held until the call returns.
    WriteGateHold gate;
    std::unique_lock<util::OwnedMutex> managed_root;
    // Guards the queues, counters and flags of the runtime; the helpers that touch them assert
    // that this thread holds it.
    std::unique_lock<util::OwnedMutex> runtime;
};

Result<CallLocks> take_locks(const LocalState& state) {
    CallLocks locks;
    // Waits here until the gate is free, before any other lock is taken.
    locks.gate = state.write_gate->acquire().get();
    // The lock order: no call takes the gate or the managed-root lock while it holds the runtime's or the
    // portable synchronisation's.
    assert(!state.managed_sync->mutex.held_by_this_thread() && !state.portable_sync_lock->held_by_this_thread());
    // The root is looked at only once its lock is held. If it is missing, or a later step fails,
    // the locks taken so far are released as the local value goes out of scope.
    locks.managed_root = std::unique_lock(*state.managed_root_lock);
    if (!state.managed_root) return fail(ErrorKind::ManagedRootRequired);
    VANTAREL_TRY(ensure_managed_sync_config(*state.database));
    locks.runtime = std::unique_lock(state.managed_sync->mutex);
    return locks;
}

// Opens a new generation by walking the whole root; nothing changes when the walk fails.
Result<void> start_full_generation(const LocalState& state, ManagedSyncRuntime& runtime) {
    assert(runtime.mutex.held_by_this_thread());
    const ManagedScanState stored = VANTAREL_TRY(read_stored_state(*state.database));
    // A stored generation of 7 makes this walk 8, so rows still stamped 7 or lower when it closes
    // are those it did not see. At the largest value the number stays put, because adding one
    // would overflow.
    runtime.generation =
        stored.generation == std::numeric_limits<std::int64_t>::max() ? stored.generation : stored.generation + 1;
    runtime.baseline_complete = stored.baseline_complete;
    runtime.scan_started_at = now_unix_millis();
    const KnownKeysByHash known = VANTAREL_TRY(read_known_keys_by_hash(*state.database));
    // Read once and kept in the runtime, so that later walks are given the same identity to hold
    // the root against.
    if (!runtime.root_identity) runtime.root_identity = VANTAREL_TRY(read_managed_root_identity(*state.managed_root));
    ManagedWalkResult walk = VANTAREL_TRY(walk_managed_root(*state.managed_root, known, true, runtime.root_identity));
    // The queue, the kept paths and the overflow flag are replaced only after the walk succeeded,
    // so a failed walk leaves an overflow in force and the next refresh tries the whole root
    // again.
    runtime.pending_entries.assign(std::make_move_iterator(walk.entries.begin()),
                                   std::make_move_iterator(walk.entries.end()));
    runtime.skipped_entries = walk.skipped_entries;
    runtime.rescan_requested = false;
    // Tells scan_managed_root that the queued entries stand for the whole root, which is what
    // allows it to close the generation once they are drained.
    runtime.filled_by_full_walk = true;
    // The whole root is covered now, paths kept for later included.
    runtime.kept_paths.clear();
    runtime.kept_paths_overflowed = false;
    return {};
}

// The next batch of walked entries; what cannot be recorded is set aside and counted as skipped.
ManagedSyncChanges record_next_batch(const LocalState& state, ManagedSyncRuntime& runtime, std::uint64_t& processed) {
    assert(runtime.mutex.held_by_this_thread());
    // Takes fewer than a full batch at the end, and none from an empty queue.
    const std::size_t n = std::min(kManagedSyncBatchSize, runtime.pending_entries.size());
    std::vector<ScannedEntry> batch(
        std::make_move_iterator(runtime.pending_entries.begin()),
        std::make_move_iterator(runtime.pending_entries.begin() + static_cast<std::ptrdiff_t>(n)));
    // The batch leaves the queue before it is recorded, so an entry that cannot be recorded does
    // not come up again in the next batch and hold up those behind it.
    runtime.pending_entries.erase(runtime.pending_entries.begin(),
                                  runtime.pending_entries.begin() + static_cast<std::ptrdiff_t>(n));
    std::uint64_t set_aside = 0;
    ManagedSyncChanges changes =
        record_scanned_entries_setting_aside(state, batch, runtime.generation, runtime.baseline_complete, set_aside);
    // Saturates because a wrapped count could read as zero, which scan_managed_root takes as leave
    // to delete unseen rows.
    runtime.skipped_entries = util::saturating_add(runtime.skipped_entries, set_aside);
    processed = n;
    return changes;
}

// Must run in the transaction that deleted the entry rows, and after them, since a row that still
// names the source keeps it. Otherwise the source goes with its objects, and their ids are added
// to the changes.
Result<void> delete_source_if_unnamed(Connection& c, const std::string& source, ManagedSyncChanges& changes) {
    if (VANTAREL_TRY(source_has_managed_entry(c, source))) return {};
    LocalContentChanges removed;
    VANTAREL_TRY(delete_managed_source_with_objects(c, source, removed));
    changes.removed_box_ids.merge(removed.removed_box_ids);
    changes.removed_wall_poster_ids.merge(removed.removed_poster_ids);
    return {};
}

// Deletes what the generation did not see (only after a walk that skipped nothing) and stores it as
// closed, in one transaction.
Result<void> close_generation(const LocalState& state, const ManagedSyncRuntime& runtime, bool delete_stale,
                              ManagedSyncChanges& changes) {
    assert(runtime.mutex.held_by_this_thread());
    // Collected apart and added only after the transaction has succeeded, so a rollback does not
    // report removals that did not happen.
    ManagedSyncChanges removed;
    VANTAREL_TRY(run_in_immediate_transaction(*state.database, [&](Connection& c) -> Result<void> {
        if (delete_stale) {
            const StaleManagedEntries stale = VANTAREL_TRY(delete_managed_entries_before(c, runtime.generation));
            // The stale rows come back without their paths, so the removal cannot be matched to
            // the program's own changes and counts as unattributed.
            if (stale.any_deleted) removed.unattributed_changes = true;
            for (const std::string& source : stale.folder_source_ids)
                VANTAREL_TRY(delete_source_if_unnamed(c, source, removed));
        }
        // Runs with or without the deletion: a generation with skipped entries is closed too, and
        // its stale rows stay for a later one.
        return close_managed_scan_generation(c, runtime.generation, runtime.scan_started_at);
    }));
    changes.add(std::move(removed));
    return {};
}

// The world-local content of one world, its changes and skips added to the call's.
Result<void> reconcile_world(const LocalState& state, std::string_view world_id, ManagedSyncRuntime& runtime,
                             ManagedSyncChanges& changes) {
    assert(runtime.mutex.held_by_this_thread());
    LocalContentChanges content;
    const std::uint64_t skipped = VANTAREL_TRY(sync_world_local_content(state, world_id, content));
    // Added to the call's skips and so part of the answer. In a full scan this comes after the
    // generation is closed, so these skips have no say in whether stale rows were deleted.
    runtime.skipped_entries = util::saturating_add(runtime.skipped_entries, skipped);
    changes.add(std::move(content));
    return {};
}

// The end of every successful call: the undoable action and the folder views learn of the changes, and
// the answer is built.
Result<records::ManagedSyncResultDto> finish(const LocalState& state, CallLocks& locks, ManagedSyncChanges changes,
                                             std::uint64_t processed, std::uint64_t queued, bool has_more) {
    ManagedSyncRuntime& runtime = *state.managed_sync;
    // The slot is reached through the gate's hold, so it has to be cleared before the gate is
    // released.
    if (changes.any() && !only_own_disk_changes(state, changes)) locks.gate.undo_slot().reset();
    locks.gate.release();
    // Views may still refer to entries of objects that were preserved or removed; newly created
    // ones alone do not clear the registry.
    if (changes.preserved_objects > 0 || !changes.removed_box_ids.empty() || !changes.removed_wall_poster_ids.empty())
        clear_folder_entry_registry(state);

    records::ManagedSyncResultDto result;
    result.processed_entries = processed;
    result.queued_entries = queued;
    result.created_objects = changes.created_objects;
    result.preserved_objects = changes.preserved_objects;
    result.new_nested_items = changes.new_nested_items;
    // The runtime lock is still held here, so the count and the start time belong to this call's
    // work even though the gate is free again.
    result.skipped_entries = runtime.skipped_entries;
    result.scanned_at = runtime.scan_started_at;
    result.has_more = has_more;
    result.boxes = load_managed_box_view(*state.database, changes.box_ids);
    result.removed_box_ids.assign(changes.removed_box_ids.begin(), changes.removed_box_ids.end());
    result.removed_wall_poster_ids.assign(changes.removed_wall_poster_ids.begin(),
                                          changes.removed_wall_poster_ids.end());
    result.config = VANTAREL_TRY(load_managed_sync_config(*state.database));
    return result;
}

// ---- the refresh's own steps ---------------------------------------------------------------------

// The stored keys of the changed paths and of their folders inside the root.
Result<KnownKeysByPath> read_known_keys_by_path(DatabasePool& pool, const fs::path& root,
                                                const std::vector<fs::path>& changed) {
    // For a change at root/a/b/c.txt this gathers c.txt, b and a, and stops at the root, which is
    // not added. A path already in the set ends the climb, because its folders were added along
    // with it.
    std::set<fs::path> affected;
    for (const fs::path& path : changed) {
        auto normalised = managed_event_path_under_root(root, path);
        if (!normalised) continue;
        for (fs::path at = *normalised; util::components_below(at, root) && !util::same_path(at, root);
             at = at.parent_path())
            if (!affected.insert(at).second) break;
    }
    return run_in_deferred_transaction(pool, [&](Connection& c) -> Result<KnownKeysByPath> {
        KnownKeysByPath known;
        // A path without a stored row is left out of the map, so the walk sees it as not known.
        for (const fs::path& path : affected)
            if (const auto key = VANTAREL_TRY(find_managed_entry_key_at(c, path))) known.emplace(path, *key);
        return known;
    });
}

struct StoredLocator {
    ManagedEntryKey key{};
    fs::path path;
};

// The keys of every stored entry at or below a vanished path, except those the walk found again.
Result<std::vector<ManagedEntryKey>> vanished_keys(DatabasePool& pool, const std::vector<fs::path>& vanished,
                                                   const std::vector<ScannedEntry>& walked) {
    // Guards against deleting what merely moved: a key whose old path vanished but which the walk
    // met at another place is not returned.
    std::set<ManagedEntryKey> found_again;
    for (const ScannedEntry& entry : walked) found_again.insert(entry.entry_key);
    return run_in_deferred_transaction(pool, [&](Connection& c) -> Result<std::vector<ManagedEntryKey>> {
        // A set, since one key can have several stored places and must be queued for deletion only
        // once.
        std::set<ManagedEntryKey> keys;
        VANTAREL_TRY(visit_managed_entry_places(c, [&](const ManagedEntryPlace& place) -> Result<void> {
            auto path = platform::decode_native_locator(place.platform, place.native_locator);
            if (!path) return {};  // a row that does not decode is passed over
            // One vanished folder is enough to match everything stored below it, so the search
            // stops at the first hit.
            for (const fs::path& gone : vanished)
                if (util::path_lies_under(*path, gone)) {
                    keys.insert(place.key);
                    break;
                }
            return {};
        }));
        std::vector<ManagedEntryKey> out;
        for (const ManagedEntryKey& key : keys)
            if (!found_again.count(key)) out.push_back(key);
        return out;
    });
}

// Deletes the keys' rows, and each source that no row names any more with its boxes and posters, in
// one transaction.
Result<ManagedSyncChanges> delete_removals(const LocalState& state, const std::vector<ManagedEntryKey>& keys) {
    return run_in_immediate_transaction(*state.database, [&](Connection& c) -> Result<ManagedSyncChanges> {
        ManagedSyncChanges changes;
        // The sources are gathered first and tested after the last key. If two of the keys name
        // the same source, a test after the first would find it still named by the second.
        std::set<std::string> sources;
        for (const ManagedEntryKey& key : keys) {
            for (RemovedManagedEntry& removed : VANTAREL_TRY(delete_managed_entry(c, key))) {
                if (removed.folder_source_id) sources.insert(std::move(*removed.folder_source_id));
                // A place that decodes is reported as a changed path, which lets the undo check
                // recognise the program's own deletions. One that does not makes the whole change
                // unattributed.
                auto path = platform::decode_native_locator(removed.platform, removed.native_locator);
                if (path)
                    changes.changed_paths.push_back(std::move(*path));
                else
                    changes.unattributed_changes = true;
            }
        }
        for (const std::string& source : sources) VANTAREL_TRY(delete_source_if_unnamed(c, source, changes));
        return changes;
    });
}

// The next batch of keys; when it fails, each key alone, so that one row that cannot be deleted does
// not keep the others (the next full scan deals with it).
ManagedSyncChanges delete_next_removals(const LocalState& state, ManagedSyncRuntime& runtime,
                                        std::uint64_t& processed) {
    assert(runtime.mutex.held_by_this_thread());
    const std::size_t n = std::min(kManagedSyncBatchSize, runtime.pending_removals.size());
    std::vector<ManagedEntryKey> keys(runtime.pending_removals.begin(),
                                      runtime.pending_removals.begin() + static_cast<std::ptrdiff_t>(n));
    // Taken off before the deletion is tried, so a key that fails is not queued again and the
    // queue shrinks with each call. The processed count includes such keys.
    runtime.pending_removals.erase(runtime.pending_removals.begin(),
                                   runtime.pending_removals.begin() + static_cast<std::ptrdiff_t>(n));
    processed = n;
    // The batch is all or nothing. With three keys of which the second fails, nothing is deleted
    // here; the loop below then deletes the first and third in transactions of their own and logs
    // the second.
    auto whole = delete_removals(state, keys);
    if (whole) return std::move(*whole);
    ManagedSyncChanges changes;
    for (const ManagedEntryKey& key : keys) {
        auto alone = delete_removals(state, std::vector<ManagedEntryKey>{key});
        if (alone)
            changes.add(std::move(*alone));
        else
            diagnostics::record_error_event(kRemovalSetAsideContext, alone.error());
    }
    return changes;
}

// Walks the changed paths under the stored generation and queues what vanished.
Result<void> start_refresh_walk(const LocalState& state, ManagedSyncRuntime& runtime, std::vector<fs::path> changed) {
    // Expects both queues to be empty, because it replaces their contents.
    assert(runtime.mutex.held_by_this_thread());
    const ManagedScanState stored = VANTAREL_TRY(read_stored_state(*state.database));
    runtime.scan_started_at = now_unix_millis();
    runtime.skipped_entries = 0;
    // Before the first closed generation no row may be stamped: the first full scan covers everything.
    if (stored.generation == 0) return {};
    // After an overflow the single paths are gone, so only a walk of the whole root can cover
    // them.
    if (runtime.kept_paths_overflowed) return start_full_generation(state, runtime);
    // The number is reused, not raised: only some paths are walked, and under a new number each
    // row outside them would look unseen.
    runtime.generation = stored.generation;
    runtime.baseline_complete = stored.baseline_complete;
    // Paths put aside while earlier work was queued join this walk.
    changed.insert(changed.end(), runtime.kept_paths.begin(), runtime.kept_paths.end());
    runtime.kept_paths.clear();
    const fs::path& root = *state.managed_root;
    const KnownKeysByPath known = VANTAREL_TRY(read_known_keys_by_path(*state.database, root, changed));
    if (!runtime.root_identity) runtime.root_identity = VANTAREL_TRY(read_managed_root_identity(root));
    ManagedWalkResult walk = VANTAREL_TRY(walk_managed_changed_paths(root, changed, known, runtime.root_identity));
    // Keeps scan_managed_root from closing a generation when it drains these entries, as they
    // cover only part of the root and the rest would be deleted as stale.
    runtime.filled_by_full_walk = false;
    const std::vector<fs::path> vanished = collect_vanished_event_paths(changed, root);
    std::vector<ManagedEntryKey> removals;
    if (!vanished.empty()) removals = VANTAREL_TRY(vanished_keys(*state.database, vanished, walk.entries));
    runtime.pending_entries.assign(std::make_move_iterator(walk.entries.begin()),
                                   std::make_move_iterator(walk.entries.end()));
    runtime.pending_removals.assign(removals.begin(), removals.end());
    runtime.skipped_entries = walk.skipped_entries;
    return {};
}

// Paths that arrive while work is queued wait for the call that empties the queues.
void keep_paths(ManagedSyncRuntime& runtime, const fs::path& root, const std::vector<fs::path>& changed) {
    // Once the list has overflowed nothing more is collected, until a full walk clears the flag.
    assert(runtime.mutex.held_by_this_thread());
    if (runtime.kept_paths_overflowed) return;
    for (const fs::path& path : changed) {
        if (!util::components_below(path, root)) continue;
        // A set, so a path reported again takes no further room.
        runtime.kept_paths.insert(path);
        // The first distinct path beyond the limit empties the list and leaves only the flag,
        // which bounds the memory used at the price of a full walk later.
        if (runtime.kept_paths.size() > kMaxKeptManagedPaths) {
            runtime.kept_paths.clear();
            runtime.kept_paths_overflowed = true;
            return;
        }
    }
}

}  // namespace

Result<records::ManagedSyncResultDto> scan_managed_root(const LocalState& state, bool force_rescan) {
    CallLocks locks = VANTAREL_TRY(take_locks(state));
    ManagedSyncRuntime& runtime = *state.managed_sync;
    // Queued work is not thrown away for a forced rescan; the wish is noted and answered when the
    // generation closes. With empty queues the flag is not needed, as this call starts a full walk
    // anyway.
    if (force_rescan && (!runtime.pending_entries.empty() || !runtime.pending_removals.empty()))
        runtime.rescan_requested = true;

    if (runtime.pending_entries.empty() && runtime.pending_removals.empty())
        VANTAREL_TRY(start_full_generation(state, runtime));
    std::uint64_t processed = 0;
    ManagedSyncChanges changes = record_next_batch(state, runtime, processed);

    bool closed = false;
    // A walk of two and a half batches takes three scan calls: the first two leave entries queued,
    // and the third drains them and closes the generation.
    if (runtime.pending_entries.empty() && runtime.pending_removals.empty() && runtime.filled_by_full_walk) {
        runtime.filled_by_full_walk = false;
        // One skipped entry is enough to forbid the deletion, because its row was not stamped and
        // would pass for stale although the item may still be there.
        VANTAREL_TRY(close_generation(state, runtime, runtime.skipped_entries == 0, changes));
        closed = true;
        const std::string active = VANTAREL_TRY(resolve_active_room_id(*state.database));
        VANTAREL_TRY(reconcile_world(state, active, runtime, changes));
    }

    bool has_more = !runtime.pending_entries.empty();
    // The queue is empty, but has_more makes the caller come again, and that call finds empty
    // queues and starts the rescan that was asked for.
    if (!has_more && closed && runtime.rescan_requested) {
        runtime.rescan_requested = false;
        has_more = true;
    }
    return finish(state, locks, std::move(changes), processed, runtime.pending_entries.size(), has_more);
}

Result<records::ManagedSyncResultDto> apply_managed_path_changes(const LocalState& state,
                                                                 std::vector<fs::path> changed_paths) {
    CallLocks locks = VANTAREL_TRY(take_locks(state));
    ManagedSyncRuntime& runtime = *state.managed_sync;
    const fs::path root = *state.managed_root;
    std::set<std::string> worlds;
    // Has to come before the paths are moved into the refresh walk below.
    collect_local_world_ids(changed_paths, root, worlds);

    // The runtime holds one walk's work at a time, so new paths are put aside while this call goes
    // on with the old queue.
    if (!runtime.pending_entries.empty() || !runtime.pending_removals.empty())
        keep_paths(runtime, root, changed_paths);
    else
        VANTAREL_TRY(start_refresh_walk(state, runtime, std::move(changed_paths)));

    std::uint64_t processed = 0;
    ManagedSyncChanges changes;
    // One call works on one kind only, entries first. If a walk yields 5 entries and 3 removals
    // and the batch size is at least 5, the first call records the 5 and answers 3 queued with
    // has_more, and the second deletes the 3.
    if (!runtime.pending_entries.empty())
        changes = record_next_batch(state, runtime, processed);
    else
        changes = delete_next_removals(state, runtime, processed);

    if (runtime.pending_entries.empty() && runtime.pending_removals.empty()) {
        for (const std::string& world : worlds) {
            // The ids were taken from paths on disk, so one may belong to no stored world; such an
            // id is passed over without failing the call.
            const bool exists = VANTAREL_TRY(
                run_in_deferred_transaction(*state.database, [&](Connection& c) { return room_exists(c, world); }));
            if (exists) VANTAREL_TRY(reconcile_world(state, world, runtime, changes));
        }
    }
    const std::uint64_t queued = util::saturating_add(runtime.pending_entries.size(), runtime.pending_removals.size());
    return finish(state, locks, std::move(changes), processed, queued, queued > 0);
}

}  // namespace vantarel::use_cases
