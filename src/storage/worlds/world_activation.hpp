#pragma once
// Making a world the active one: its storage is brought into a consistent state (its device-local
// content folder, the managed root's boxes, boxes that no longer fit where they stand, the managed
// root's own source), its views are loaded, and only then is it recorded as active. Each step commits
// on its own; a failing step ends the activation and leaves the previous world active.
//
// No step takes the write gate or captures an undo image: a caller that creates a world wraps the
// creation in its own undoable change, and a caller that opens a protected world checks its password first.

#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"
#include "storage/startup/local_state.hpp"

namespace vantarel::storage {

// The views the interface is handed for the world it switches to (`bootstrap`, `workspaceSession`).
using ActivatedWorld = records::WorldSwitchDto;

// WorldLoadTooLarge, NotFound, the local content steps' failures, CorruptData or RoomFull from the
// placement repair, InvalidFolder or PermissionDenied for an unusable managed root folder, Database.
Result<ActivatedWorld> activate_world(const LocalState& state, std::string_view world_id);

// The same activation answered as the compact JSON of its record, byte for byte, with the drawn segments
// written straight from their rows (write_with_drawn_segments), so a large world is not held twice.
Result<std::string> activate_world_as_json(const LocalState& state, std::string_view world_id);

// Re-checks every box of the world, lowest stack level first, against the boxes accepted before it, the
// walls and the storage containers; one that fails moves to the nearest free floor cell around the
// centre. One deferred transaction: RoomFull (or any failure) moves no box.
Result<void> repair_box_placements(DatabasePool& pool, std::string_view world_id);

// Makes the managed root folder's source the managed one named "Vantarel", registering it with a box in
// the world when there is none. Does nothing without a managed root.
Result<void> ensure_managed_root_source(const LocalState& state, std::string_view world_id);

}  // namespace vantarel::storage
