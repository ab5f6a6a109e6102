#pragma once
// Opening a world: its storage is reconciled with the disk, its views are read in one snapshot of the
// database through the world view and the world's workspace session, and only then is it recorded as
// active. Each step commits on its own; a failing step ends the opening and leaves the previous world
// active.
//
// No step takes the write gate or captures an undo image: a caller that creates a world wraps the
// creation in its own undoable change, and a caller that opens a protected world checks its password first.

#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// The views the interface is handed for the world it switches to (`bootstrap`, `workspaceSession`).
using ActivatedWorld = records::WorldSwitchDto;

// Where the opening leaves the player: at the world's stored poses, or, for a world made just now, in
// open floor once the opening has placed everything it places (storage::settle_new_world_arrival).
enum class Arrival { Stored, NewWorld };

// WorldLoadTooLarge, NotFound, the local content steps' failures, CorruptData or RoomFull from the
// placement repair, InvalidFolder or PermissionDenied for an unusable managed root folder, Database.
// On a full data disk the world is read all the same, without the steps that only record (the
// reconciliation with the disk, the active world), both written again at the next opening or change;
// storage/database/database.hpp notes it.
Result<ActivatedWorld> activate_world(const storage::LocalState& state, std::string_view world_id,
                                      Arrival arrival = Arrival::Stored);

// The same opening answered as the compact JSON of its record, byte for byte, with the drawn segments
// written straight from their rows, so a large world is not held as records and as text at once.
Result<std::string> activate_world_as_json(const storage::LocalState& state, std::string_view world_id);

}  // namespace vantarel::use_cases
