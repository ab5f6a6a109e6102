#pragma once
// The cells of a world's outer wall as plan segments. The outer wall has no rows of its own; a cell
// gets its `plan_segments` row the first time something hangs on it (a poster, a mounted box, an
// imported package's poster). Its id is "<world>:boundary:<side>:<index>", and it is stored one step
// outside the grid so that it never takes the place of a wall the user draws on the edge line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Which cell of which world's outer wall a boundary segment id names.
struct BoundaryFace {
    std::string world_id;
    records::BoundaryWallSide side = records::BoundaryWallSide::North;
    std::int32_t index = 0;
    friend bool operator==(const BoundaryFace&, const BoundaryFace&) = default;
};

// Makes sure the boundary row of `segment_id` exists on the caller's connection (normally inside its
// transaction) and is the row it must be. No face when the id is no boundary id, names no world or
// names a cell beyond the world's sides; nothing is written then. CorruptData when a row with that id
// exists but is not that boundary cell; Database when a statement fails or another row already takes
// the cell's place. Idempotent: an existing row is never changed (its colours stay those of the side
// when it was made).
Result<std::optional<BoundaryFace>> ensure_boundary_wall_segment(Connection& connection, std::string_view segment_id);

// Where a boundary cell's row is stored: x and z one step outside the grid on its side.
struct BoundaryCellPlace {
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    friend bool operator==(const BoundaryCellPlace&, const BoundaryCellPlace&) = default;
};
BoundaryCellPlace boundary_cell_place(records::BoundaryWallSide side, std::int32_t index, std::int32_t grid_width,
                                      std::int32_t grid_depth);

}  // namespace vantarel::storage
