#pragma once
// What the box commands read inside their transaction: the box as the interface shows it, with the size
// of its room, and everything else standing in that room as the placement rules read it.

#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "rules/footprint.hpp"
#include "storage/boxes/source_registration.hpp"
#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::commands::placement {

struct StoredBox {
    records::BoxDto box;
    std::string source_id;
    rules::RoomSize room;
};

inline rules::BoxPlacement placement_of(const records::BoxDto& box) {
    return {box.grid_x, box.grid_y, box.grid_z, box.rotation_quarter_turns, box.size};
}

// The box joined with its source and room. NotFound when there is no such box; CorruptData for a
// stored value the core never writes.
Result<StoredBox> load_stored_box(storage::Connection& c, std::string_view box_id);

// The room's boxes other than `excluded_box_id`, its plan segments and its containers.
Result<storage::WorldFloor> load_room_floor_except(storage::Connection& c, std::string_view room_id,
                                                   rules::RoomSize size, std::string_view excluded_box_id);

}  // namespace vantarel::commands::placement
