#include "storage/floor_plan/plan_segments.hpp"

#include <utility>

#include "json/describe.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/floor_plan/element_erase.hpp"

namespace vantarel::storage {
namespace {

using records::PlanSegmentDto;
using records::PlanSegmentOrientation;

// Every segment read decodes these columns; the world address stays out of the record.
constexpr std::string_view kSegmentRowSelect =
    "SELECT id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, positive_color, label, "
    "revision, is_window, portal_target_room_id, internet_target_url, boundary_side FROM plan_segments";

Result<std::vector<PlanSegmentDto>> read_segments(Statement& statement) {
    return decode_all_rows(statement, decode_plan_segment_row);
}

Result<std::vector<rules::PlanSegmentPlacement>> read_placements(Statement& statement) {
    std::vector<rules::PlanSegmentPlacement> held;
    while (VANTAREL_TRY(step(statement))) {
        const RowColumns columns(statement);
        const rules::SegmentRowColumns row{VANTAREL_TRY(columns.text("orientation")), VANTAREL_TRY(columns.int64("grid_x")),
                                           VANTAREL_TRY(columns.int64("grid_z")), VANTAREL_TRY(columns.int64("span"))};
        held.push_back(VANTAREL_TRY(rules::segment_placement_from_row(row)));
    }
    return held;
}

}  // namespace

Result<std::optional<PlanSegmentDto>> find_plan_segment(Connection& c, std::string_view id) {
    auto read = VANTAREL_TRY(prepare(c, std::string(kSegmentRowSelect) + " WHERE id = ?"));
    read.bind(1, id);
    if (!VANTAREL_TRY(step(read))) return std::optional<PlanSegmentDto>();
    return std::optional<PlanSegmentDto>(VANTAREL_TRY(decode_plan_segment_row(read)));
}

Result<PlanSegmentDto> read_changed_segment(Connection& c, std::string_view id) {
    auto found = VANTAREL_TRY(find_plan_segment(c, id));
    if (!found) return Unexpected(CoreError::database(SqlFailure::layer("the changed segment was not found")));
    return std::move(*found);
}

Result<std::vector<PlanSegmentDto>> read_drawn_line(Connection& c, std::string_view room_id,
                                                    PlanSegmentOrientation orientation, std::int32_t line) {
    const bool horizontal = orientation == PlanSegmentOrientation::Horizontal;
    auto read = VANTAREL_TRY(prepare(c, std::string(kSegmentRowSelect) + " WHERE room_id = ? AND boundary_side IS NULL" +
                                            (horizontal ? " AND orientation = 'horizontal' AND grid_z = ?"
                                                        : " AND orientation = 'vertical' AND grid_x = ?")));
    read.bind(1, room_id).bind(2, line);
    return read_segments(read);
}

Result<std::vector<PlanSegmentDto>> read_world_segments(Connection& c, std::string_view room_id) {
    auto read = VANTAREL_TRY(prepare(c, std::string(kSegmentRowSelect) + " WHERE room_id = ?"));
    read.bind(1, room_id);
    return read_segments(read);
}

Result<std::vector<rules::PlanSegmentPlacement>> read_drawn_placements(Connection& c, std::string_view room_id) {
    auto read = VANTAREL_TRY(prepare(
        c, "SELECT grid_x, grid_z, orientation, span FROM plan_segments WHERE room_id = ? AND boundary_side IS NULL"));
    read.bind(1, room_id);
    return read_placements(read);
}

Result<std::vector<rules::PlanSegmentPlacement>> read_other_placements(Connection& c, std::string_view room_id,
                                                                       std::string_view except_id) {
    auto read =
        VANTAREL_TRY(prepare(c, "SELECT grid_x, grid_z, orientation, span FROM plan_segments WHERE room_id = ? AND id <> ?"));
    read.bind(1, room_id).bind(2, except_id);
    return read_placements(read);
}

Result<void> insert_drawn_walls(Connection& c, std::span<const PlanSegmentDto> walls) {
    const std::int64_t now = now_unix_millis();
    auto insert = VANTAREL_TRY(prepare(
        c, "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
           "positive_color, label, revision, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'wall', 1, ?, ?, ?, NULL, 1, "
           "?, ?)"));
    for (const PlanSegmentDto& wall : walls) {
        insert.bind(1, std::string_view(wall.id))
            .bind(2, std::string_view(wall.room_id))
            .bind(3, wall.grid_x)
            .bind(4, wall.grid_z)
            .bind(5, json::wire_name(wall.orientation))
            .bind(6, std::string_view(wall.color))
            .bind(7, std::string_view(wall.color))
            .bind(8, std::string_view(wall.color))
            .bind(9, now)
            .bind(10, now);
        if (auto ran = insert.run(); !ran) {
            if (is_key_clash(ran.error())) return fail(ErrorKind::PlanElementOccupied);
            return Unexpected(CoreError::database(std::move(ran).error()));
        }
        VANTAREL_TRY(sql(insert.reset()));
    }
    return {};
}

Result<void> insert_plan_segment(Connection& c, const PlanSegmentDto& segment, std::int64_t now) {
    auto insert = VANTAREL_TRY(prepare(
        c, "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
           "positive_color, label, revision, created_at, updated_at, is_window) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
           "?9, ?10, ?11, 1, ?12, ?12, ?13)"));
    const std::string_view kind = segment.kind == records::PlanSegmentKind::Door ? "door" : "wall";
    insert.bind(1, std::string_view(segment.id)).bind(2, std::string_view(segment.room_id));
    insert.bind(3, segment.grid_x).bind(4, segment.grid_z);
    insert.bind(5, json::wire_name(segment.orientation)).bind(6, kind).bind(7, segment.span);
    insert.bind(8, std::string_view(segment.color)).bind(9, std::string_view(segment.negative_color));
    insert.bind(10, std::string_view(segment.positive_color));
    bind_optional(insert, 11, segment.label);
    insert.bind(12, now).bind(13, segment.kind == records::PlanSegmentKind::Window ? 1 : 0);
    return run(insert);
}

Result<void> move_plan_segment_to(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                  std::int64_t revision) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_segments SET grid_x = ?, grid_z = ?, revision = revision + 1, "
                                       "updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, grid_x).bind(2, grid_z).bind(3, now_unix_millis()).bind(4, id).bind(5, revision);
    return run_at_revision(c, update);
}

Result<std::optional<WallNeighbour>> find_wall_neighbour(Connection& c, const PlanSegmentDto& piece) {
    const bool horizontal = piece.orientation == PlanSegmentOrientation::Horizontal;
    // Computed wide, so that a section at the edge of the 32-bit range finds nothing past it.
    const std::int64_t x = piece.grid_x;
    const std::int64_t z = piece.grid_z;
    const std::int64_t positive_x = horizontal ? x + 1 : x;
    const std::int64_t positive_z = horizontal ? z : z + 1;
    const std::int64_t negative_x = horizontal ? x - 1 : x;
    const std::int64_t negative_z = horizontal ? z : z - 1;
    auto statement = VANTAREL_TRY(prepare(
        c, "SELECT id, grid_x, grid_z FROM plan_segments WHERE room_id = ? AND orientation = ? AND kind = 'wall' AND "
           "is_window = 0 AND boundary_side IS NULL AND span = 1 AND ((grid_x = ? AND grid_z = ?) OR "
           "(grid_x = ? AND grid_z = ?)) ORDER BY (grid_x = ? AND grid_z = ?) DESC LIMIT 1"));
    statement.bind(1, std::string_view(piece.room_id))
        .bind(2, json::wire_name(piece.orientation))
        .bind(3, positive_x)
        .bind(4, positive_z)
        .bind(5, negative_x)
        .bind(6, negative_z)
        .bind(7, positive_x)
        .bind(8, positive_z);
    if (!VANTAREL_TRY(step(statement))) return std::optional<WallNeighbour>();
    const RowColumns columns(statement);
    return std::optional<WallNeighbour>(WallNeighbour{VANTAREL_TRY(columns.text("id")),
                                                      VANTAREL_TRY(columns.int32("grid_x")),
                                                      VANTAREL_TRY(columns.int32("grid_z"))});
}

Result<void> make_door(Connection& c, std::string_view id, std::int64_t revision, std::string_view neighbour_id,
                       std::int32_t grid_x, std::int32_t grid_z) {
    auto erase = VANTAREL_TRY(prepare(c, "DELETE FROM plan_segments WHERE id = ?"));
    erase.bind(1, neighbour_id);
    VANTAREL_TRY(run_at_revision(c, erase));

    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_segments SET grid_x = ?, grid_z = ?, kind = 'door', span = 2, "
                                       "label = NULL, revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, grid_x).bind(2, grid_z).bind(3, now_unix_millis()).bind(4, id).bind(5, revision);
    return run_at_revision(c, update);
}

Result<void> set_window_flag(Connection& c, std::string_view id, std::int64_t revision, bool window) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_segments SET is_window = ?, revision = revision + 1, updated_at = ? "
                                       "WHERE id = ? AND kind = 'wall' AND span = 1 AND revision = ?"));
    update.bind(1, window ? 1 : 0).bind(2, now_unix_millis()).bind(3, id).bind(4, revision);
    return run_at_revision(c, update);
}

Result<std::optional<SegmentState>> find_segment_state(Connection& c, std::string_view id) {
    auto statement =
        VANTAREL_TRY(prepare(c, "SELECT room_id, kind, revision, boundary_side FROM plan_segments WHERE id = ?"));
    statement.bind(1, id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<SegmentState>();
    if (statement.column_is_null(0) || statement.column_is_null(1) || !statement.column_is_integer(2))
        return Unexpected(CoreError::database(SqlFailure::layer("a segment's world, kind or revision cannot be read")));
    return std::optional<SegmentState>(SegmentState{statement.column_text(0), statement.column_text(1),
                                                    statement.column_int64(2), !statement.column_is_null(3)});
}

Result<void> update_door_label(Connection& c, std::string_view id, const std::optional<std::string>& label,
                               std::int64_t revision) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_segments SET label = ?, revision = revision + 1, updated_at = ? "
                                       "WHERE id = ? AND kind = 'door' AND revision = ?"));
    bind_optional(update, 1, label);
    update.bind(2, now_unix_millis()).bind(3, id).bind(4, revision);
    return run_at_revision(c, update);
}

Result<void> update_door_destination(Connection& c, std::string_view id,
                                     const std::optional<std::string>& target_room_id,
                                     const std::optional<std::string>& internet_target_url, std::int64_t revision) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_segments SET portal_target_room_id = ?, internet_target_url = ?, "
                                       "revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?"));
    bind_optional(update, 1, target_room_id);
    bind_optional(update, 2, internet_target_url);
    update.bind(3, now_unix_millis()).bind(4, id).bind(5, revision);
    return run_at_revision(c, update);
}

Result<void> paint_segment_faces(Connection& c, std::span<const std::string> ids,
                                 const std::optional<std::string>& negative_color,
                                 const std::optional<std::string>& positive_color) {
    if (!negative_color && !positive_color) return {};
    std::string text = "UPDATE plan_segments SET ";
    if (negative_color) text += "negative_color = ?, ";
    if (positive_color) text += "positive_color = ?, ";
    text += "revision = revision + 1, updated_at = ? WHERE id = ?";
    auto update = VANTAREL_TRY(prepare(c, text));
    const std::int64_t now = now_unix_millis();
    for (const std::string& id : ids) {
        int index = 0;
        if (negative_color) update.bind(++index, std::string_view(*negative_color));
        if (positive_color) update.bind(++index, std::string_view(*positive_color));
        update.bind(index + 1, now);
        update.bind(index + 2, std::string_view(id));
        VANTAREL_TRY(run(update));
        VANTAREL_TRY(sql(update.reset()));
    }
    return {};
}

Result<void> erase_plan_segment(Connection& c, std::string_view id, std::int64_t revision) {
    return detail::erase_at_revision(
        c, {"DELETE FROM plan_segments WHERE id = ? AND revision = ?", "SELECT 1 FROM plan_segments WHERE id = ?"}, id,
        revision);
}

Result<bool> is_door_segment(Connection& c, std::string_view id) {
    auto statement = VANTAREL_TRY(prepare(c, "SELECT 1 FROM plan_segments WHERE id = ? AND kind = 'door' AND span = 2"));
    statement.bind(1, id);
    return step(statement);
}

}  // namespace vantarel::storage
