#pragma once
// What the storage-container commands read and write inside their one transaction: a container, the
// size and contents of its world, and the boxes a container carries or takes in.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/floor_plan.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::commands::containers {

using storage::Connection;
using storage::sql;

// The container with that id; PlanElementNotFound when there is none.
Result<records::StorageContainerDto> load_container(Connection& c, std::string_view id);

// The grid size of a world that a stored row refers to. Its foreign key keeps that world, so a missing
// row is a database failure, not something the user could have named wrongly.
Result<rules::RoomSize> load_referenced_room_size(Connection& c, std::string_view room_id);

struct RoomBoxPlacement {
    std::string id;
    rules::BoxPlacement placement;
};

// Every box of the world as the placement rules read it, in stored order.
Result<std::vector<RoomBoxPlacement>> load_room_box_placements(Connection& c, std::string_view room_id);
// Every box of the world with its source, as the interface shows it.
Result<std::vector<records::BoxDto>> load_room_boxes(Connection& c, std::string_view room_id);
Result<std::vector<rules::PlanSegmentPlacement>> load_room_segments(Connection& c, std::string_view room_id);
// The world's containers, leaving out the one with `except_id` when given.
Result<std::vector<records::StorageContainerDto>> load_room_containers(
    Connection& c, std::string_view room_id, std::optional<std::string_view> except_id = std::nullopt);

// A new row at revision 1, created and updated at `now`.
Result<void> insert_container(Connection& c, const records::StorageContainerDto& container, std::int64_t now);

struct BoxMove {
    std::string id;
    std::int64_t stored_revision = 0;
    rules::BoxPlacement to;
};

// Moves the boxes to their new cells, level and rotation, each revision raised by one. Every box first
// leaves its cell for a place off the grid, so that boxes trading cells never meet the one-box-per-cell
// rule halfway. RevisionConflict when a box is no longer at its stored revision.
Result<void> move_boxes(Connection& c, std::span<const BoxMove> moves, std::int64_t now);

}  // namespace vantarel::commands::containers
