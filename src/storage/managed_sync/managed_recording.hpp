#pragma once
// Writing walked entries into the mirror: each entry's row, the folder source of every top-level entry
// (found again by its row, its file identity or its locator, or created) with its boxes, the sources of
// nested entries that boxes show, and the new-item count of the nearest folder box above an entry that
// appeared after the first complete scan.

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_walk_records.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// What one run of a world's local-content synchronisation changed (managed/world_local_sync.hpp),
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

}  // namespace vantarel::storage
