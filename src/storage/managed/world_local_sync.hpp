#pragma once
// The rows of a world's device-local content folder (its scan and the synchronisation that records it:
// use_cases/world_local_content.hpp): every item directly in the folder stands in the world as a source
// of scope "local_world" and a box, deeper items are only recorded, and rows for items that are gone
// are removed once a scan has read everything.

#include <cstdint>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "managed_fs/world_local_scan_records.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_recording.hpp"

namespace vantarel::storage {

// Labels of the derived ids: a source and a box made for an item of a world's folder are named by
// these, then the item's 32-byte key, in the world's namespace. Each carries its terminating zero byte.
inline constexpr std::string_view kLocalSourceIdLabel{"vantarel.local-world.source.v1\0", 31};
inline constexpr std::string_view kLocalPlacementIdLabel{"vantarel.local-world.placement.v1\0", 34};

// The world's name, which names its local content folder when the folder is made. NotFound for a world
// that does not exist; Database.
Result<std::string> read_local_world_folder_name(DatabasePool& pool, std::string_view world_id);

// The entry keys earlier scans of the world's folder recorded, by locator hash. Database.
Result<managed_fs::KnownEntryKeys> read_local_world_entry_keys(DatabasePool& pool, std::string_view world_id);

// Brings the database in line with a scan of the world's folder in one "BEGIN IMMEDIATE" transaction:
// rows of items that are gone are removed only when the scan read everything. CorruptData, CorruptPath,
// RoomFull, Database; a failure changes no row. `changes` learns of the committed changes only.
Result<void> record_world_local_scan(DatabasePool& pool, std::string_view world_id,
                                     const managed_fs::LocalWorldScan& scan, LocalContentChanges& changes);

// Marks the world's entries of the source as not to be shown again (the user removed its box).
Result<void> suppress_local_world_entries(Connection& c, std::string_view source_id, std::string_view world_id,
                                          std::int64_t now);

// Hands the entries of source `from_id` to source `to_id`.
Result<void> move_local_world_entries_to_source(Connection& c, std::string_view from_id, std::string_view to_id);

}  // namespace vantarel::storage
