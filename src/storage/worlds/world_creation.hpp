#pragma once
// Storing a new world made from the default-world template at a chosen size: its rooms row and plan
// elements in one "BEGIN IMMEDIATE" transaction, last in the world order, then the template's entries
// below the managed root with their boxes.
//
// Runs inside the caller's undoable change ("Create world"), which holds the write gate.

#include <cstdint>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"
#include "templates/default_template.hpp"

namespace vantarel::storage {

// InvalidWorldSize unless both sides hold 10 to 200 cells.
Result<void> check_world_size(std::int32_t width, std::int32_t depth);

// Writes the world's rows from a template already carried over to the world's size (template_at_size)
// and gives its new id. The caller has validated the name. InvalidWorldName, InvalidWorldSize,
// InvalidPosition, InvalidColor, InvalidDoorSettings, Database; nothing is stored on failure.
Result<std::string> insert_new_template_world(DatabasePool& pool, const templates::DefaultWorldTemplate& world_template,
                                              std::string_view name);

// Once everything its opening placed stands (the template's boxes, the workspace's own box and items),
// the new world's arrival and player poses move to open floor: at least 1 m from every wall, box and
// storage container, facing the quarter turn that looks furthest over the floor
// (records::open_floor_arrival). Poses that already qualify stay where they are; a world with no such
// point keeps them. The world's revision stays that of its creation. NotFound, Database.
Result<void> settle_new_world_arrival(DatabasePool& pool, std::string_view world_id);

}  // namespace vantarel::storage
