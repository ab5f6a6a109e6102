#pragma once
// Everything already standing in a world, as the placement rules read it: the world's size, its boxes,
// its plan segments and its storage containers. Every placement check loads it here, inside the
// transaction of the change it guards.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct WorldFloor {
    rules::RoomSize size;
    std::vector<rules::BoxPlacement> boxes;
    std::vector<std::string> box_ids;  // the id of each of `boxes`, in the same order
    std::vector<rules::PlanSegmentPlacement> segments;
    std::vector<records::StorageContainerDto> containers;
};

// What a caller leaves out of the floor: the box or container being changed, every box or every segment.
struct FloorQuery {
    std::optional<std::string_view> except_box_id;
    std::optional<std::string_view> except_container_id;
    bool with_boxes = true;
    // A check that reads the walls it needs itself (drawing walls reads only the drawn ones).
    bool with_segments = true;
    // A check about a few footprints (a box where it stands and where it goes) reads only the boxes and
    // segments that can touch one of them; the containers are read whole.
    std::vector<rules::FloorRect> near;
    // A world named by a stored row is kept by its foreign key, so its absence is a database failure;
    // a world the user named is simply not found.
    bool world_referenced_by_row = false;
};

// Read on the caller's connection. NotFound when the world does not exist (a database failure when
// `world_referenced_by_row`); CorruptData for a row the placement rules cannot read.
Result<WorldFloor> load_world_floor(Connection& c, std::string_view world_id, const FloorQuery& query = {});

}  // namespace vantarel::storage
