#pragma once
// The managed root's share of world storage: the boxes of its top-level items in the home world, the
// removal of a source with everything standing for it, the root folder's own source (the managed one
// named "Vantarel", shown by a box), and the settings the world view shows. New boxes
// take their cells from the landing search.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/enums.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/world_local_sync.hpp"
#include "storage/managed_sync/landing_cells.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// Removes the source's mounted posters, its boxes and the source itself, in that order, recording the
// ids of the removed boxes and posters in `changes`.
Result<void> delete_managed_source_with_objects(Connection& c, std::string_view source_id,
                                                LocalContentChanges& changes);

// Gives every portable source of an item directly inside the managed root a box in each world (or only
// in `world_id`) where it is neither shown nor suppressed. One "BEGIN IMMEDIATE" transaction; nothing
// without a managed root. True when a box was made.
Result<bool> materialize_managed_sources(const LocalState& state, std::optional<std::string_view> world_id);

// An available portable source of one of the managed root's top-level items, and where it is.
struct ManagedTopLevelSourcePath {
    std::string id;
    std::filesystem::path path;
};
// Read on the pool. CorruptData or CorruptPath for a locator that does not decode; Database.
Result<std::vector<ManagedTopLevelSourcePath>> read_managed_top_level_source_paths(DatabasePool& pool);

// Makes the managed root folder's source the managed one named "Vantarel", registering it with a box in
// the world when there is none. Does nothing without a managed root.
Result<void> ensure_managed_root_source(const LocalState& state, std::string_view world_id);

}  // namespace vantarel::storage
