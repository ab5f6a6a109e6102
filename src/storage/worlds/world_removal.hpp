#pragma once
// Deleting a world: its walls, posters, wall-mounted boxes, boxes and storage containers go with it, the
// folder sources no other world shows (its own device-local ones among them) are forgotten, the
// identity aliases stay for synchronisation, the managed root stays visible in another world
// when this one was the only world showing it, and another world becomes active when it was the
// active one. One transaction: either all of that happens or nothing changes. The world's device-local
// content folder on disk is left alone.
//
// Runs inside the caller's undoable change ("Delete world"), which holds the write gate.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// Deletes the world `world_id` at `revision`, after its password check. NotFound, RevisionConflict (also when the row
// changed before the delete), WorldPasswordRequired, InvalidWorldPassword, LastWorldCannotBeDeleted; with a managed
// root also InvalidFolder or PermissionDenied for an unusable managed root folder and RoomFull when no other world has
// a free floor cell for the managed root's box; CorruptData, Crypto, Database.
Result<void> remove_world(const LocalState& state, std::string_view world_id,
                          const std::optional<std::string>& password, std::int64_t revision);

}  // namespace vantarel::storage
