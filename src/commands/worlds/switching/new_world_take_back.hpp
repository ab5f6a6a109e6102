#pragma once
// What a command that stores a new world notes before it writes, so that the world can be taken back
// whole when it cannot be shown: the active world, and the folder sources that already exist (any
// source found afterwards was registered for the new world, by the command or by its activation).
// Taking back writes too: the room it needs on the database's disk is held from before the first write.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "commands/worlds/switching/world_switch.hpp"
#include "error/result.hpp"
#include "platform/space_reserve.hpp"
#include "storage/database/database.hpp"
#include "use_cases/new_world_room.hpp"

namespace vantarel::commands::worlds {

struct NewWorldBaseline {
    std::string active_world_id;
    std::set<std::string> source_ids;
};

// The room held for a take-back (use_cases/new_world_room.hpp).
using use_cases::hold_take_back_room;
using use_cases::kTakeBackRoomBytes;
using use_cases::kTakeBackRoomBytesPerElement;

// Read under the command's write gate, before its first write.
Result<NewWorldBaseline> note_new_world_baseline(storage::DatabasePool& pool);

// Removes `world_id` and the sources added since the baseline (those no other world shows) in one
// transaction, and makes the baseline's world active again.
Result<void> take_back_new_world(storage::DatabasePool& pool, std::string_view world_id,
                                 const NewWorldBaseline& baseline);

}  // namespace vantarel::commands::worlds
