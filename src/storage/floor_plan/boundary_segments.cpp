#include "storage/floor_plan/boundary_segments.hpp"

#include <string>
#include <utility>

#include "json/describe.hpp"
#include "rules/grid_occupancy.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/transaction.hpp"
#include "storage/database/validation.hpp"
#include "storage/worlds/room_row.hpp"

namespace vantarel::storage {
namespace {

using records::BoundaryWallSide;

bool runs_along_x(BoundaryWallSide side) { return side == BoundaryWallSide::North || side == BoundaryWallSide::South; }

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

// The stored row must be exactly the boundary cell: anything else under this id is damaged data.
Result<void> check_boundary_row(const Statement& row, std::string_view world_id, BoundaryCellPlace place,
                                BoundaryWallSide side) {
    const RowColumns columns(row);
    const auto corrupt = [] { return Unexpected(CoreError(ErrorKind::CorruptData)); };
    if (VANTAREL_TRY(columns.text("room_id")) != world_id) return corrupt();
    if (VANTAREL_TRY(read_i32_column(row, "grid_x")) != place.grid_x) return corrupt();
    if (VANTAREL_TRY(read_i32_column(row, "grid_z")) != place.grid_z) return corrupt();
    const auto orientation = runs_along_x(side) ? records::PlanSegmentOrientation::Horizontal
                                                : records::PlanSegmentOrientation::Vertical;
    if (VANTAREL_TRY(columns.text("orientation")) != json::wire_name(orientation)) return corrupt();
    if (VANTAREL_TRY(columns.text("kind")) != "wall") return corrupt();
    if (VANTAREL_TRY(read_i32_column(row, "span")) != 1) return corrupt();
    if (VANTAREL_TRY(columns.boolean("is_window"))) return corrupt();
    const auto stored_side = VANTAREL_TRY(columns.optional_text("boundary_side"));
    if (!stored_side || *stored_side != json::wire_name(side)) return corrupt();
    return {};
}

}  // namespace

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
        if (world.error().kind() == ErrorKind::NotFound) return std::optional<BoundaryFace>();
        return Unexpected(std::move(world).error());
    }
    const std::int32_t length = runs_along_x(parsed->side) ? world->grid_width : world->grid_depth;
    if (parsed->index < 0 || parsed->index >= length) return std::optional<BoundaryFace>();

    const auto place = boundary_cell_place(parsed->side, parsed->index, world->grid_width, world->grid_depth);
    const auto orientation = runs_along_x(parsed->side) ? records::PlanSegmentOrientation::Horizontal
                                                        : records::PlanSegmentOrientation::Vertical;
    const std::string& color = side_color(*world, parsed->side);
    const std::int64_t now = now_unix_millis();

    auto insert = connection.prepare(
        "INSERT INTO plan_segments ( id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
        "positive_color, boundary_side, label, revision, created_at, updated_at, is_window ) "
        "VALUES (?, ?, ?, ?, ?, 'wall', 1, ?, ?, ?, ?, NULL, 1, ?, ?, 0) ON CONFLICT(id) DO NOTHING");
    if (!insert) return Unexpected(database_failure(std::move(insert).error()));
    insert->bind(1, segment_id)
        .bind(2, world->id)
        .bind(3, place.grid_x)
        .bind(4, place.grid_z)
        .bind(5, json::wire_name(orientation))
        .bind(6, color)
        .bind(7, color)
        .bind(8, color)
        .bind(9, json::wire_name(parsed->side))
        .bind(10, now)
        .bind(11, now);
    if (auto ran = insert->run(); !ran) return Unexpected(database_failure(std::move(ran).error()));

    auto read_back = connection.prepare(
        "SELECT room_id, grid_x, grid_z, orientation, kind, span, is_window, boundary_side FROM plan_segments "
        "WHERE id = ?");
    if (!read_back) return Unexpected(database_failure(std::move(read_back).error()));
    read_back->bind(1, segment_id);
    auto stepped = read_back->step();
    if (!stepped) return Unexpected(database_failure(std::move(stepped).error()));
    if (!*stepped) {
        return Unexpected(database_failure(SqlFailure::layer("the boundary segment row is missing after its insert")));
    }
    VANTAREL_TRY(check_boundary_row(*read_back, world->id, place, parsed->side));
    return std::optional<BoundaryFace>(BoundaryFace{world->id, parsed->side, parsed->index});
}

}  // namespace vantarel::storage
