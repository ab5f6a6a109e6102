/*
 * Creates the stored row for one cell of a world's outer wall on demand. The segment id is parsed
 * into world, side and index, the world row supplies the grid size and the side's colour, and the
 * resulting row is inserted and then verified. An id that names no existing cell yields an empty
 * result rather than an error, so callers must tell the two apart.
 */
#include "storage/floor_plan/boundary_segments.hpp"

#include <string>
#include <utility>

#include "json/describe.hpp"
#include "rules/grid_occupancy.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

using records::BoundaryWallSide;

bool runs_along_x(BoundaryWallSide side) { return side == BoundaryWallSide::North || side == BoundaryWallSide::South; }

// Returns a reference into `world`, which must outlive its use.
const std::string& side_color(const records::WorldDto& world, BoundaryWallSide side) {
    switch (side) {
    case BoundaryWallSide::North: return world.boundary_north_color;
    case BoundaryWallSide::South: return world.boundary_south_color;
    case BoundaryWallSide::West: return world.boundary_west_color;
    case BoundaryWallSide::East: break;
    }
    return world.boundary_east_color;
}

CoreError database_failure(SqlFailure failure) { return CoreError::database(std::move(failure)); }

}  // namespace

// On a grid 10 wide and 8 deep, south cell 3 is stored at (3, 9) and east cell 3 at (11, 3). The
// index runs along the wall and the other coordinate is fixed by the side.
BoundaryCellPlace boundary_cell_place(BoundaryWallSide side, std::int32_t index, std::int32_t grid_width,
                                      std::int32_t grid_depth) {
    switch (side) {
    case BoundaryWallSide::North: return {index, -1};
    case BoundaryWallSide::South: return {index, grid_depth + 1};
    case BoundaryWallSide::West: return {-1, index};
    case BoundaryWallSide::East: break;
    }
    return {grid_width + 1, index};
}

Result<std::optional<BoundaryFace>> ensure_boundary_wall_segment(Connection& connection, std::string_view segment_id) {
    const auto parsed = rules::parse_boundary_segment_id(segment_id);
    if (!parsed) return std::optional<BoundaryFace>();

    auto world = read_room_row(connection, parsed->room_id);
    if (!world) {
        // Only a missing world counts as "no face"; any other read failure is passed on, so a
        // database error is not mistaken for an unknown id.
        if (world.error().kind() == ErrorKind::NotFound) return std::optional<BoundaryFace>();
        return Unexpected(std::move(world).error());
    }
    const std::int32_t length = runs_along_x(parsed->side) ? world->grid_width : world->grid_depth;
    // The index counts from 0, so a north wall 10 cells wide accepts 0 to 9. This check comes
    // before the insert, which keeps cells beyond the wall from being written.
    if (parsed->index < 0 || parsed->index >= length) return std::optional<BoundaryFace>();

    const auto place = boundary_cell_place(parsed->side, parsed->index, world->grid_width, world->grid_depth);
    const auto orientation = runs_along_x(parsed->side) ? records::PlanSegmentOrientation::Horizontal
                                                        : records::PlanSegmentOrientation::Vertical;
    const std::string& color = side_color(*world, parsed->side);
    const std::int64_t now = now_unix_millis();

    NewSegmentRow row;
    row.id = segment_id;
    row.room_id = world->id;
    row.grid_x = place.grid_x;
    row.grid_z = place.grid_z;
    row.orientation = orientation;
    // All three colour columns start with the side's present colour.
    row.color = row.negative_color = row.positive_color = color;
    row.boundary_side = json::wire_name(parsed->side);
    row.now = now;
    if (auto ran = insert_segment_row(connection, row, TakenSegmentId::Keep); !ran)
        return Unexpected(database_failure(std::move(ran).error()));
    // With `Keep`, a successful insert does not prove that the stored row is this cell, as a row
    // with the same id may have been there before. The row is therefore compared by world, place
    // and side before the face is returned.
    VANTAREL_TRY(
        check_boundary_segment_row(connection, segment_id, world->id, place.grid_x, place.grid_z, parsed->side));
    return std::optional<BoundaryFace>(BoundaryFace{world->id, parsed->side, parsed->index});
}

}  // namespace vantarel::storage
