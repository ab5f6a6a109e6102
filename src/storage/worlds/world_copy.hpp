#pragma once
// Copying a stored world into a new world: its shell, floor plan, storage containers, the boxes of its
// workspace-wide sources, its wall posters with their artwork and the sources mounted on its walls,
// each table by one set-based statement inside one "BEGIN IMMEDIATE" transaction.
//
// Every copied row's id is the new world id, ":" and the old id, and references between copied rows
// follow the same rule; outer-wall faces take the new world's own face ids instead. Left out: the world
// password, door locks, the world's device-local content and every device-local session row, and the
// imported package identities and metadata. The internet-world addresses that the world's doors and
// posters keep as links are copied with them, since a poster without its address cannot be stored.
//
// Runs inside the caller's undoable change ("Copy world"), which holds the write gate.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Copies `source_world_id` (after its password check) under `name`, which the caller has validated, last
// in the world order. Gives the new world's id. NotFound, CorruptData, WorldPasswordRequired, Crypto,
// InvalidWorldPassword, Database; nothing is stored on failure.
Result<std::string> copy_stored_world(DatabasePool& pool, std::string_view source_world_id, std::string_view name,
                                      const std::optional<std::string>& password);

}  // namespace vantarel::storage
