#pragma once
// What a command that stores a new world notes before it writes, so that the world can be taken back
// whole when it cannot be shown: the active world, and the folder sources that already exist (any
// source found afterwards was registered for the new world, by the command or by its activation).

#include <set>
#include <string>
#include <string_view>

#include "commands/worlds/switching/world_switch.hpp"
#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands::worlds {

struct NewWorldBaseline {
    std::string active_world_id;
    std::set<std::string> source_ids;
};

// Read under the command's write gate, before its first write.
Result<NewWorldBaseline> note_new_world_baseline(storage::DatabasePool& pool);

// Removes `world_id` and the sources added since the baseline (those no other world shows) in one
// transaction, and makes the baseline's world active again.
Result<void> take_back_new_world(storage::DatabasePool& pool, std::string_view world_id,
                                 const NewWorldBaseline& baseline);

}  // namespace vantarel::commands::worlds
