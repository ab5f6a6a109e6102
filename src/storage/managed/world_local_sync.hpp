#pragma once
// Keeping a world's device-local content folder and the database in step: every item directly in the
// folder stands in the world as a source of scope "local_world" and a box, deeper items are only
// recorded, and rows for items that are gone are removed once a scan has read everything.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_recording.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// Labels of the derived ids: a source and a box made for an item of a world's folder are named by
// these, then the item's 32-byte key, in the world's namespace. Each carries its terminating zero byte.
inline constexpr std::string_view kLocalSourceIdLabel{"vantarel.local-world.source.v1\0", 31};
inline constexpr std::string_view kLocalPlacementIdLabel{"vantarel.local-world.placement.v1\0", 34};

// The world's folder below `managed_root`/local-worlds, made when missing, for a world whose name is read
// from the database. ManagedRootRequired without a managed root; NotFound for a world that does not
// exist; otherwise as managed_fs::ensure_local_worlds_directory.
Result<std::filesystem::path> ensure_world_local_folder(const std::optional<std::filesystem::path>& managed_root,
                                                        DatabasePool& pool, std::string_view world_id);

// Brings the database in line with the world's folder (creating the folder when missing) in one
// "BEGIN IMMEDIATE" transaction after the scan. Returns how many items the scan failed to read; stale
// rows are removed only when that is 0. ManagedRootRequired, NotFound, CorruptData, ManagedLinkBlocked,
// Io, ManagedOperationTooLarge, CorruptPath, RoomFull, Database; a failure changes no row.
Result<std::uint64_t> sync_world_local_content(const LocalState& state, std::string_view world_id,
                                               LocalContentChanges& changes);

// Marks the world's entries of the source as not to be shown again (the user removed its box).
Result<void> suppress_local_world_entries(Connection& c, std::string_view source_id, std::string_view world_id,
                                          std::int64_t now);

// Hands the entries of source `from_id` to source `to_id`.
Result<void> move_local_world_entries_to_source(Connection& c, std::string_view from_id, std::string_view to_id);

}  // namespace vantarel::storage
