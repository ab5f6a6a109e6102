#pragma once
// Copying one world and every row that belongs to it between the main schema and the attached backup
// schema, under a new room id from which every copied row's id is derived: each table's store's own copy
// of a world (`WorldRowsCopy`), ten set-based statements inside the caller's transaction; no row passes
// through the core's memory.

#include <cstdint>
#include <string>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct RoomCopyRequest {
    std::string source_room_id;
    std::string target_room_id;  // the prefix of every derived id
    std::string name;
    std::int64_t sort_order = 0;
    std::int64_t now = 0;  // created_at and updated_at of every copied row that has them
    bool source_in_backups = false;
    bool target_in_backups = false;
    bool clear_password = false;  // the copy opens without a password
    bool remap_sources = false;   // boxes and source posters name the sources of kSourceMapTable
};

// The temporary map from a backed-up source id to the source a restore binds it to.
inline constexpr std::string_view kSourceMapTable = "temp.world_backup_source_map";
inline constexpr std::string_view kCreateSourceMap =
    "CREATE TEMP TABLE IF NOT EXISTS world_backup_source_map (source_id TEXT PRIMARY KEY NOT NULL, "
    "target_source_id TEXT NOT NULL)";

// Runs inside a transaction the caller began on `connection` and begins, commits and rolls back nothing.
// NotFound when the source room does not exist (nothing else runs); the first statement's Database
// error otherwise. Door locks, device-local boxes and source posters (with their faces and artwork) and
// the folder sources themselves are never copied; the player stands at the entry pose.
Result<void> copy_room_between_schemas(Connection& connection, const RoomCopyRequest& request);

}  // namespace vantarel::storage
