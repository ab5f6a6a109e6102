#pragma once
// The managed root's share of world storage: its top-level items' sources (whose boxes the
// materialisation makes, use_cases/managed_materialisation.hpp) and the removal of a source with
// everything standing for it.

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

// A portable source that stands for an item directly inside the managed root, and whether its box was
// removed by the user.
struct ManagedTopLevelSource {
    std::string id;
    bool suppressed = false;
};
// Every such source, read on the pool. CorruptData for a source kind that does not read; Database.
Result<std::vector<ManagedTopLevelSource>> read_managed_top_level_sources(DatabasePool& pool);

// An available portable source of one of the managed root's top-level items, and where it is.
struct ManagedTopLevelSourcePath {
    std::string id;
    std::filesystem::path path;
};
// Read on the pool. CorruptData or CorruptPath for a locator that does not decode; Database.
Result<std::vector<ManagedTopLevelSourcePath>> read_managed_top_level_source_paths(DatabasePool& pool);

}  // namespace vantarel::storage
