#pragma once
// The managed root's synchronisation rows: its configuration and scan state, the mirror of the entries
// below the root and their recording, the boxes of its top-level items, the references of managed sources
// and worlds, and the user's settings. Other modules include this header of the folder only; the landing
// cells are its own.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_walk_records.hpp"
#include "managed_fs/own_disk_changes.hpp"
#include "records/commands/box_records.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/database/rows_aside.hpp"
#include "storage/state/local_state.hpp"
#include "util/owned_mutex.hpp"

namespace vantarel::storage {

// The `managed_global_references` rows: for every managed source and world, whether the source stands in
// that world or is deliberately not shown there.

// Records that the managed source stands (or, `suppressed`, is deliberately not shown) in the world.
Result<void> record_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                      bool suppressed, std::int64_t now);

// Adds the reference unless the source already has one in the world; answers whether the stored one is
// suppressed.
Result<bool> ensure_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                      bool suppressed, std::int64_t now);

// The source is deliberately not shown in the world from now on.
Result<void> suppress_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                        std::int64_t now);

// The references of source `from` become those of `to`; one `to` already has in a world stays as it is.
Result<void> move_managed_references(Connection& c, std::string_view from, std::string_view to);

// A replacement of the synchronised projection deletes the sources and worlds the references name. Every
// reference is kept aside first and put back afterwards where both its source and its world came back.
Result<void> keep_managed_references_aside(Connection& c, RowsAside where);
Result<void> put_managed_references_back(Connection& c, RowsAside where);

// True while references a joining reset kept in the database wait to go back.
Result<bool> managed_references_wait_in_database(Connection& c);

// Writing walked entries into the mirror: each entry's row, the folder source of every top-level entry
// (found again by its row, its file identity or its locator, or created) with its boxes, the sources of
// nested entries that boxes show, and the new-item count of the nearest folder box above an entry that
// appeared after the first complete scan.

// What one run of a world's local-content synchronisation changed (storage/managed/managed.hpp),
// collected across the steps that share it.
struct LocalContentChanges {
    std::set<std::string> created_box_ids;
    std::set<std::string> removed_box_ids;
    std::set<std::string> removed_poster_ids;  // source wall posters
    std::uint64_t created_box_count = 0;       // saturates instead of wrapping

    void record_created_box(std::string id);
};

// What one synchronisation call changed. Counters saturate.
struct ManagedSyncChanges {
    std::set<std::string> box_ids;  // boxes whose current view the answer carries
    std::set<std::string> removed_box_ids;
    std::set<std::string> removed_wall_poster_ids;
    std::uint64_t created_objects = 0;
    std::uint64_t preserved_objects = 0;
    std::uint64_t new_nested_items = 0;
    // The paths of the entries behind the changes above, so that a change the program made itself
    // (recorded by its commands, managed_fs/own_disk_changes.hpp) can be told from one made outside it.
    std::vector<std::filesystem::path> changed_paths;
    // Changes whose entries' paths are not known (stale rows of a generation, a world's own folder):
    // they can never be told apart from changes made outside the program.
    bool unattributed_changes = false;

    bool any() const;
    void add(ManagedSyncChanges other);
    void add(LocalContentChanges content);
};

// One batch in one "BEGIN IMMEDIATE" transaction; any failure rolls the whole batch back. Generation 0
// is refused by the table (no row is ever stamped with it).
Result<ManagedSyncChanges> record_scanned_entries(const LocalState& state,
                                                  std::span<const managed_fs::ScannedEntry> batch,
                                                  std::int64_t generation, bool baseline_complete);

// The batch as above; when it fails, each entry alone, and an entry that still fails is set aside:
// logged and counted in `set_aside`, so that it holds up neither the queue nor (counted as skipped,
// which keeps the generation from deleting) anything it stands for.
ManagedSyncChanges record_scanned_entries_setting_aside(const LocalState& state,
                                                        std::span<const managed_fs::ScannedEntry> batch,
                                                        std::int64_t generation, bool baseline_complete,
                                                        std::uint64_t& set_aside);

// The boxes of the managed root's top-level items: in every world where the item's source is neither
// shown already nor suppressed, one box beside the world's landing cell (the configured one in the home
// world), and the box views the synchronisation answers with.

struct SourceBoxes {
    std::vector<std::string> box_ids;  // the boxes that stood before, then the ones made now
    bool created = false;
};

// For one managed top-level source, in the caller's transaction: visits every world (or only
// `only_world`), records the (source, world) reference, remembers a placement another device deleted as
// suppressed, and places a box where the source is not shown and not suppressed. A world without a free
// cell is passed over, so that it does not hold back the other worlds (the next pass tries it again).
// `workspace_id`: the active portable workspace's id, when one is active.
Result<SourceBoxes> ensure_managed_source_boxes(Connection& c, const records::ManagedSyncConfigDto& config,
                                                std::string_view source_id, bool suppressed,
                                                const std::optional<std::string>& only_world,
                                                const std::optional<std::string>& workspace_id);

// The views of the boxes that can still be read, by id bytes; never fails.
std::vector<records::BoxDto> load_managed_box_view(DatabasePool& pool, const std::set<std::string>& box_ids);

// The managed-root synchronisation's own rows: the configuration (which world receives boxes for new
// top-level entries, and where they land) and the scan state.

// Where boxes for new entries land in a world of this size unless the user chose otherwise:
// (min(4, w - 1), min(4, d - 1)), never negative.
rules::Cell default_landing_cell(rules::RoomSize size);

// Makes sure configuration row 1 exists, with the first world (by sort order, then creation) as its home
// and that world's default landing cell, and sends a row whose home world is gone or whose landing cell
// lies outside it back to the first world at its default cell, raising its revision; makes sure scan-state
// row 1 exists (generation 0, no baseline). Runs on the caller's connection or transaction and opens none.
// Database (row not found) when there is no world at all; CorruptData for a size beyond 32 bits.
Result<void> ensure_managed_sync_config_in(Connection& c);

// The same as one "BEGIN IMMEDIATE" transaction on the pool, for the storage start-up.
Result<void> ensure_managed_sync_config(DatabasePool& pool);

// Ensures the rows on the caller's connection, then reads row 1. CorruptData for a landing cell beyond
// 32 bits, or a row that still names no home world.
Result<records::ManagedSyncConfigDto> load_managed_sync_config_in(Connection& c);

// The same as one "BEGIN IMMEDIATE" transaction on the pool (a load may repair the row).
Result<records::ManagedSyncConfigDto> load_managed_sync_config(DatabasePool& pool);

// Points the configuration at a home world and landing cell on the caller's connection,
// raising its revision. Whether row 1 was there to change.
Result<bool> set_managed_home_world(Connection& c, std::string_view home_room_id, std::int64_t landing_grid_x,
                                    std::int64_t landing_grid_z, std::int64_t now);

// The same, only while row 1 is at `revision`: RevisionConflict otherwise.
Result<void> set_managed_home_world_at_revision(Connection& c, std::string_view home_room_id,
                                                std::int64_t landing_grid_x, std::int64_t landing_grid_z,
                                                std::int64_t revision, std::int64_t now);

// The scan state: the generation of the last closed scan and whether a whole baseline was taken. Database
// without row 1 or for a value that is not an integer.
struct ManagedScanState {
    std::int64_t generation = 0;
    bool baseline_complete = false;
};
Result<ManagedScanState> read_managed_scan_state(Connection& c);

// A scan begun at `scan_started_at` closed as `generation`: the baseline is complete from now on.
Result<void> close_managed_scan_generation(Connection& c, std::int64_t generation, std::int64_t scan_started_at);

// The `managed_sync_entries` rows: one for every folder and file below the managed root that the
// synchronisation has seen, keyed by its entry key, with the source that stands for it.

// What the recording compares an entry with; none when there is no row for the key. A value of the
// wrong kind reads as absent (the source, the hash) or false.
struct StoredManagedEntry {
    std::optional<std::string> folder_source_id;
    std::optional<std::vector<std::uint8_t>> locator_hash;
    bool suppressed = false;
};
Result<std::optional<StoredManagedEntry>> read_managed_entry(Connection& c, const managed_fs::ManagedEntryKey& key);

// An entry's source and its parent's key, each read on its own: Database for a value of the wrong kind,
// met only where the caller reads that column.
struct ManagedEntryLink {
    Result<std::optional<std::string>> folder_source_id;
    Result<std::optional<managed_fs::ManagedEntryKey>> parent_entry_key;
};
Result<std::optional<ManagedEntryLink>> read_managed_entry_link(Connection& c, const managed_fs::ManagedEntryKey& key);

// Writes the entry as scanned in `generation`; an existing row keeps its source when none is given. A
// row that holds this locator under another key (a folder moved away while a new one took its place)
// stands for what is now at this path: it goes first.
Result<void> record_managed_entry(Connection& c, const managed_fs::ScannedEntry& entry,
                                  const std::optional<std::string>& folder_source_id, std::int64_t generation,
                                  std::int64_t now);

// Shows or hides the source's entries as objects of the world.
Result<void> set_managed_entries_suppressed(Connection& c, std::string_view folder_source_id, bool suppressed,
                                            std::int64_t now);

// Every entry of source `from` names source `to` instead.
Result<void> change_managed_entries_source(Connection& c, std::string_view from, std::string_view to);

// Whether any entry names the source.
Result<bool> source_has_managed_entry(Connection& c, std::string_view folder_source_id);
// Whether a shown entry directly inside the root names the source.
Result<bool> source_has_shown_top_entry(Connection& c, std::string_view folder_source_id);

// Every entry key by its locator hash. Database for a row whose hash or key is not 32 bytes.
Result<managed_fs::KnownKeysByHash> read_managed_entry_keys_by_hash(Connection& c);
// The key of the entry at this path, if any. Database for a key that is not 32 bytes.
Result<std::optional<managed_fs::ManagedEntryKey>> find_managed_entry_key_at(Connection& c,
                                                                             const std::filesystem::path& path);

// Where an entry stands, as stored.
struct ManagedEntryPlace {
    managed_fs::ManagedEntryKey key{};
    std::string platform;
    std::string native_locator;
};
// Calls `visit` with every entry in turn, while the rows are read. Database for a key that is not 32 bytes.
Result<void> visit_managed_entry_places(Connection& c,
                                        const std::function<Result<void>(const ManagedEntryPlace&)>& visit);

// Deletes the entry with this key; `removed` learns the source and place of the row first.
struct RemovedManagedEntry {
    std::optional<std::string> folder_source_id;
    std::string platform;
    std::string native_locator;
};
Result<std::vector<RemovedManagedEntry>> delete_managed_entry(Connection& c, const managed_fs::ManagedEntryKey& key);

// Deletes every entry not seen since `generation`; answers the sources those rows named (each once) and
// whether any row went.
struct StaleManagedEntries {
    std::vector<std::string> folder_source_ids;
    bool any_deleted = false;
};
Result<StaleManagedEntries> delete_managed_entries_before(Connection& c, std::int64_t generation);

// What the full scan and the refresh of changed paths share between their calls: the walked entries
// still to record, the keys still to delete, the generation they belong to, and what the program's own
// commands changed on disk lately. In memory only; lost when the process ends, after which the first
// full scan starts afresh.

// A refresh that finds work queued keeps the paths it was given, up to this many; past it the next
// full scan covers them instead.
inline constexpr std::size_t kMaxKeptManagedPaths = 4096;

struct ManagedSyncRuntime {
    util::OwnedMutex mutex;  // taken after the write gate and the managed-root lock
    std::deque<managed_fs::ScannedEntry> pending_entries;
    std::deque<managed_fs::ManagedEntryKey> pending_removals;
    std::int64_t generation = 0;        // under which the queued entries are recorded
    std::int64_t scan_started_at = 0;   // when the walk that filled the queues began
    std::uint64_t skipped_entries = 0;  // saturating
    bool baseline_complete = false;
    bool rescan_requested = false;
    // Only a full walk's queue may close a generation: a refresh walk covers only its paths.
    bool filled_by_full_walk = false;
    // Paths handed to refreshes while work was queued, walked once the queues are empty.
    std::set<std::filesystem::path> kept_paths;
    bool kept_paths_overflowed = false;  // more than kMaxKeptManagedPaths: a full scan must follow
    // The root folder as it was resolved at start-up (or at the first walk where start-up did not).
    std::optional<managed_fs::ManagedRootIdentity> root_identity;
    // What the program's own commands changed lately, so that their echo keeps the undo. Locked on its
    // own, so that a command may add to it without the locks above.
    managed_fs::OwnDiskChanges own_changes;
};

// The record of the state's managed-root synchronisation: the paths, or those of the disk change.
inline void note_own_disk_changes(const LocalState& state, const std::vector<std::filesystem::path>& paths) {
    if (state.managed_sync) state.managed_sync->own_changes.note(paths);
}
inline void note_own_disk_changes(const LocalState& state, const managed_fs::ManagedDiskChange& change) {
    note_own_disk_changes(state, managed_fs::managed_change_paths(change));
}

// The user's two changes to the synchronisation's state: where new top-level items land, and how many
// new items of a folder box have been looked at. Neither is undoable; each statement runs on its own.

// Points new items at a world and a cell of its grid, if the configuration is still at `revision`.
// NotFound for a world that does not exist, InvalidPosition for a cell outside its grid, RevisionConflict
// for a stale revision; answers the configuration as stored.
Result<records::ManagedSyncConfigDto> update_managed_sync_config(DatabasePool& pool, std::string_view home_room_id,
                                                                 std::int32_t landing_grid_x,
                                                                 std::int32_t landing_grid_z, std::int64_t revision);

// Lowers the new-item count of a managed folder box's source by `count` (never below 0); a file box,
// an unmanaged source or a count of 0 stays as it is. InvalidManagedSelection for a count beyond signed
// 64 bits, NotFound for a box that does not exist; answers the box as read afterwards.
Result<records::BoxDto> acknowledge_managed_new_items(DatabasePool& pool, std::string_view box_id, std::uint64_t count);

}  // namespace vantarel::storage
