/*
 * Reads, inserts, changes, copies and erases rows of the `plan_segments` table, the pieces of
 * wall, window and door of a world's floor plan. Two columns carry distinctions the rest relies
 * on: a NULL `boundary_side` marks a drawn piece as opposed to a boundary wall, and a window is a
 * row of kind 'wall' with `is_window` set, so testing the kind alone does not separate the two.
 * Each UPDATE raises the row's revision by one, and all but the painting of faces match on the
 * revision the caller last saw. No function here opens a transaction, so a caller that needs
 * several steps to stand or fall together must bring its own.
 */
#include "storage/floor_plan/floor_plan.hpp"

#include <utility>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/element_erase.hpp"

namespace vantarel::storage {
namespace {

using records::PlanSegmentDto;
using records::PlanSegmentOrientation;

// Shared head of the reads that return whole segments; callers append their own WHERE. It must
// keep supplying the columns decode_plan_segment_row looks for.
const std::string kSegmentRowSelect = std::string(kSegmentColumns) + " FROM plan_segments";

// Parameters must be bound before the call, since decoding steps through the statement at once.
Result<std::vector<PlanSegmentDto>> read_segments(Statement& statement) {
    return decode_all_rows(statement, decode_plan_segment_row);
}

// Reads placements only, for geometry checks that need neither colours nor labels. Columns are
// fetched by name, so the callers' SELECT lists may differ in order, but each must offer
// orientation, grid_x, grid_z and span.
Result<std::vector<rules::PlanSegmentPlacement>> read_placements(Statement& statement) {
    std::vector<rules::PlanSegmentPlacement> held;
    const ColumnNameTable names(statement);
    while (VANTAREL_TRY(step(statement))) {
        const RowColumns columns(statement);
        const rules::SegmentRowColumns row{VANTAREL_TRY(columns.text("orientation")),
                                           VANTAREL_TRY(columns.int64("grid_x")), VANTAREL_TRY(columns.int64("grid_z")),
                                           VANTAREL_TRY(columns.int64("span"))};
        // A row the rules refuse ends the whole read with that error, so a caller never gets a
        // list with a piece silently left out.
        held.push_back(VANTAREL_TRY(rules::segment_placement_from_row(row)));
    }
    return held;
}

}  // namespace

// The one INSERT for new segments, used for drawn pieces here. It hands back the engine's own
// error instead of a CoreError, which lets insert_drawn_walls recognise a key clash before
// translating it. The revision is the literal 1, and ?14 appears twice so that created_at and
// updated_at start out equal.
SqlResult<void> insert_segment_row(Connection& c, const NewSegmentRow& row, TakenSegmentId taken) {
    std::string text =
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
        "positive_color, label, is_window, boundary_side, revision, created_at, updated_at, portal_target_room_id, "
        "internet_target_url) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 1, ?14, ?14, ?15, ?16)";
    // Only a clash on the id is passed over; a clash on another unique key still fails. With Keep,
    // success therefore does not prove that this row was written, as an older one with the same id
    // may stand there with other values.
    if (taken == TakenSegmentId::Keep) text += " ON CONFLICT(id) DO NOTHING";
    auto insert = c.prepare(text);
    if (!insert) return Unexpected(std::move(insert).error());
    // The numbers follow the column list up to 13. After that the literal revision takes no number
    // and the time takes one for two columns, so the portal target is 15 and the address 16. A new
    // column means renumbering both the text and these binds.
    insert->bind(1, row.id).bind(2, row.room_id).bind(3, row.grid_x).bind(4, row.grid_z);
    insert->bind(5, json::wire_name(row.orientation)).bind(6, row.kind).bind(7, row.span);
    insert->bind(8, row.color).bind(9, row.negative_color).bind(10, row.positive_color);
    bind_optional(*insert, 11, row.label);
    insert->bind(12, row.is_window ? 1 : 0);
    bind_optional(*insert, 13, row.boundary_side);
    insert->bind(14, row.now);
    bind_optional(*insert, 15, row.portal_target_room_id);
    bind_optional(*insert, 16, row.internet_target_url);
    return insert->run();
}

// clang-format off
Result<void> copy_world_segments(Connection& c, const WorldRowsCopy& copy) {
    // A restore also clears a portal into a world the main schema no longer has.
    const std::string portal =
        copy.clear_unknown_portals
            ? "(CASE WHEN s.portal_target_room_id = ?2 THEN ?1 WHEN s.portal_target_room_id IN (SELECT id FROM "
              "{T}.rooms) THEN s.portal_target_room_id ELSE NULL END)"
            : "(CASE WHEN s.portal_target_room_id = ?2 THEN ?1 ELSE s.portal_target_room_id END)";
    // ?1 is the new world, ?2 the copied one and ?3 the time of the copy. A portal that led back
    // into the copied world is turned to the new one: copying A to B makes a door from A to A lead
    // from B to B, while a door from A to C still leads to C if the portal expression keeps it.
    // Revisions restart at 1 whatever the original had reached.
    return run_world_rows_copy(
        c,
        "INSERT INTO {T}.plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
        "positive_color, label, is_window, portal_target_room_id, internet_target_url, boundary_side, revision, "
        "created_at, updated_at) SELECT " VANTAREL_COPIED_SEGMENT_ID("s") ", ?1, s.grid_x, s.grid_z, s.orientation, "
        "s.kind, s.span, s.color, s.negative_color, s.positive_color, s.label, s.is_window, " + portal +
        ", s.internet_target_url, s.boundary_side, 1, ?3, ?3 FROM {S}.plan_segments s WHERE s.room_id = ?2",
        copy);
}
// clang-format on

Result<std::vector<rules::PlanSegmentPlacement>> read_world_placements(Connection& c, std::string_view room_id,
                                                                       std::span<const rules::FloorRect> near) {
    // The same test as rules::segment_crosses, so that the rest of the world is never read.
    std::string text = "SELECT orientation, grid_x, grid_z, span FROM plan_segments WHERE room_id = ?";
    // Each rectangle adds one horizontal and one vertical test, all joined by OR inside a single
    // bracket so that the room condition still applies to every one. The comparisons are strict,
    // so touching an edge is not crossing. For x 2, z 3, width 4, depth 2, a horizontal piece at x
    // 0, z 4 with span 3 matches (3 < 4 < 5, 0 < 6, 3 > 2), but the same piece at z 3 does not.
    // With no rectangles there is no filter and the whole world is read.
    for (std::size_t i = 0; i < near.size(); ++i)
        text += std::string(i == 0 ? " AND (" : " OR ") +
                "(orientation = 'horizontal' AND grid_z > ? AND grid_z < ? AND grid_x < ? AND grid_x + span > ?)"
                " OR (orientation = 'vertical' AND grid_x > ? AND grid_x < ? AND grid_z < ? AND grid_z + span > ?)";
    if (!near.empty()) text += ")";
    auto read = VANTAREL_TRY(prepare(c, text));
    int next = 1;
    read.bind(next++, room_id);
    // Eight values per rectangle, in the order of the question marks above: four for the
    // horizontal test, then four for the vertical one with the axes exchanged. Reordering a
    // comparison in the text means reordering this list.
    for (const rules::FloorRect& r : near)
        for (const std::int64_t value :
             {r.z, r.z + r.depth, r.x + r.width, r.x, r.x, r.x + r.width, r.z + r.depth, r.z})
            read.bind(next++, value);
    return read_placements(read);
}

// Boundary walls stay, because their `boundary_side` is not NULL.
Result<std::int64_t> delete_drawn_segments(Connection& c, std::string_view room_id) {
    auto erase = VANTAREL_TRY(prepare(c, "DELETE FROM plan_segments WHERE room_id = ? AND boundary_side IS NULL"));
    erase.bind(1, room_id);
    VANTAREL_TRY(run(erase));
    // The count belongs to the latest statement on the connection, so nothing else may run between
    // the delete and this read.
    return c.changes();
}

// An unknown id gives an empty optional, not an error; a stored value that does not read as its
// type is an error.
Result<std::optional<SegmentAnchorRow>> read_segment_anchor(Connection& c, std::string_view id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT id, room_id, grid_x, grid_z, orientation, kind, span, is_window, "
                                    "boundary_side FROM plan_segments WHERE id = ?"));
    row.bind(1, id);
    if (!VANTAREL_TRY(step(row))) return std::optional<SegmentAnchorRow>();
    const RowColumns cols(row);
    SegmentAnchorRow a;
    a.id = VANTAREL_TRY(cols.text("id"));
    a.room_id = VANTAREL_TRY(cols.text("room_id"));
    a.grid_x = VANTAREL_TRY(cols.int32("grid_x"));
    a.grid_z = VANTAREL_TRY(cols.int32("grid_z"));
    a.orientation = VANTAREL_TRY(cols.enumerated<PlanSegmentOrientation>("orientation"));
    // Left unset for a drawn piece. A stored text that names no side fails the read instead of
    // passing for a drawn piece.
    if (auto side = VANTAREL_TRY(cols.optional_text("boundary_side")))
        a.boundary_side = VANTAREL_TRY(RowColumns::enum_from_text<records::BoundaryWallSide>(*side));
    const std::string kind = VANTAREL_TRY(cols.text("kind"));
    const std::int64_t span = VANTAREL_TRY(cols.int64("span"));
    const std::int64_t window = VANTAREL_TRY(cols.int64("is_window"));
    // All three tests are needed: a window also has kind 'wall', and a longer wall differs from a
    // single cell only by its span.
    a.plain_wall_cell = kind == "wall" && span == 1 && window == 0;
    return std::optional<SegmentAnchorRow>(std::move(a));
}

// Reads a boundary wall back after its insert and compares it with what was meant to be stored,
// which matters where the insert may have kept an older row with the same id. A missing row is a
// database error, while a differing one is CorruptData. Colours, label and revision are not
// compared, so a repainted boundary wall still passes.
Result<void> check_boundary_segment_row(Connection& c, std::string_view id, std::string_view world_id,
                                        std::int32_t grid_x, std::int32_t grid_z, records::BoundaryWallSide side) {
    auto row = VANTAREL_TRY(
        prepare(c,
                "SELECT room_id, grid_x, grid_z, orientation, kind, span, is_window, boundary_side FROM plan_segments "
                "WHERE id = ?"));
    row.bind(1, id);
    if (!VANTAREL_TRY(step(row)))
        return Unexpected(
            CoreError::database(SqlFailure::layer("the boundary segment row is missing after its insert")));
    const RowColumns columns(row);
    const auto corrupt = [] { return Unexpected(CoreError(ErrorKind::CorruptData)); };
    if (VANTAREL_TRY(columns.text("room_id")) != world_id) return corrupt();
    if (VANTAREL_TRY(columns.int32("grid_x")) != grid_x) return corrupt();
    if (VANTAREL_TRY(columns.int32("grid_z")) != grid_z) return corrupt();
    // North and south walls run along x and are stored as horizontal; the other sides are
    // vertical. A north wall stored as 'vertical' is thus refused even when its cell is right.
    const bool along_x = side == records::BoundaryWallSide::North || side == records::BoundaryWallSide::South;
    const auto orientation = along_x ? PlanSegmentOrientation::Horizontal : PlanSegmentOrientation::Vertical;
    if (VANTAREL_TRY(columns.text("orientation")) != json::wire_name(orientation)) return corrupt();
    if (VANTAREL_TRY(columns.text("kind")) != "wall") return corrupt();
    if (VANTAREL_TRY(columns.int32("span")) != 1) return corrupt();
    if (VANTAREL_TRY(columns.boolean("is_window"))) return corrupt();
    const auto stored_side = VANTAREL_TRY(columns.optional_text("boundary_side"));
    // A NULL side fails too: a drawn wall on the same cell does not count as the boundary wall.
    if (!stored_side || *stored_side != json::wire_name(side)) return corrupt();
    return {};
}

// Finds the id of a plain drawn wall of one cell exactly at the place. Doors, windows, longer
// walls and boundary walls there are passed over, so an empty answer does not mean that the place
// is free.
Result<std::optional<std::string>> find_drawn_wall_cell(Connection& c, std::string_view room_id,
                                                        PlanSegmentOrientation orientation, std::int32_t grid_x,
                                                        std::int32_t grid_z) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT id FROM plan_segments WHERE room_id = ? AND orientation = ? AND grid_x = ? "
                                    "AND grid_z = ? AND kind = 'wall' AND span = 1 AND is_window = 0 AND "
                                    "boundary_side IS NULL"));
    row.bind(1, room_id).bind(2, json::wire_name(orientation)).bind(3, grid_x).bind(4, grid_z);
    if (!VANTAREL_TRY(step(row))) return std::optional<std::string>();
    return std::optional<std::string>(row.column_text(0));
}

// `line` is the coordinate that stays fixed along the wall, grid_z for a horizontal one and grid_x
// for a vertical one; `from` and `to` run along the other axis. Both ends are included, so 2 to 5
// can return positions 2, 3, 4 and 5, and a `from` above `to` returns none. The rows come in no
// promised order, so a caller that walks along the wall must sort by position.
Result<std::vector<WallCellAlong>> list_drawn_wall_cells_along(Connection& c, std::string_view room_id,
                                                               PlanSegmentOrientation orientation, std::int64_t line,
                                                               std::int64_t from, std::int64_t to) {
    const bool horizontal = orientation == PlanSegmentOrientation::Horizontal;
    auto rows = VANTAREL_TRY(prepare(
        c, horizontal ? "SELECT id, grid_x, grid_z FROM plan_segments WHERE room_id = ? AND orientation = "
                        "'horizontal' AND kind = 'wall' AND span = 1 AND is_window = 0 AND boundary_side IS NULL "
                        "AND grid_x BETWEEN ? AND ? AND grid_z = ?"
                      : "SELECT id, grid_x, grid_z FROM plan_segments WHERE room_id = ? AND orientation = "
                        "'vertical' AND kind = 'wall' AND span = 1 AND is_window = 0 AND boundary_side IS NULL "
                        "AND grid_z BETWEEN ? AND ? AND grid_x = ?"));
    // One set of binds serves both texts because each asks for the range first and the fixed line
    // last.
    rows.bind(1, room_id).bind(2, from).bind(3, to).bind(4, line);
    std::vector<WallCellAlong> cells;
    while (VANTAREL_TRY(step(rows))) {
        const RowColumns cols(rows);
        // The position is the coordinate that varies along the line, so the caller need not look
        // at the orientation again.
        const std::int64_t position =
            horizontal ? VANTAREL_TRY(cols.int64("grid_x")) : VANTAREL_TRY(cols.int64("grid_z"));
        cells.push_back({VANTAREL_TRY(cols.text("id")), position});
    }
    return cells;
}

Result<std::optional<PlanSegmentDto>> find_plan_segment(Connection& c, std::string_view id) {
    auto read = VANTAREL_TRY(prepare(c, std::string(kSegmentRowSelect) + " WHERE id = ?"));
    read.bind(1, id);
    if (!VANTAREL_TRY(step(read))) return std::optional<PlanSegmentDto>();
    return std::optional<PlanSegmentDto>(VANTAREL_TRY(decode_plan_segment_row(read)));
}

// For reading a segment just after changing it: here absence is an error, whereas
// find_plan_segment treats it as an ordinary answer.
Result<PlanSegmentDto> read_changed_segment(Connection& c, std::string_view id) {
    auto found = VANTAREL_TRY(find_plan_segment(c, id));
    if (!found) return Unexpected(CoreError::database(SqlFailure::layer("the changed segment was not found")));
    return std::move(*found);
}

// Returns drawn pieces of every kind on the line, doors and windows included, unlike
// list_drawn_wall_cells_along. A piece is found by its fixed coordinate alone, wherever it starts
// along the line.
Result<std::vector<PlanSegmentDto>> read_drawn_line(Connection& c, std::string_view room_id,
                                                    PlanSegmentOrientation orientation, std::int32_t line) {
    const bool horizontal = orientation == PlanSegmentOrientation::Horizontal;
    auto read =
        VANTAREL_TRY(prepare(c, std::string(kSegmentRowSelect) + " WHERE room_id = ? AND boundary_side IS NULL" +
                                    (horizontal ? " AND orientation = 'horizontal' AND grid_z = ?"
                                                : " AND orientation = 'vertical' AND grid_x = ?")));
    read.bind(1, room_id).bind(2, line);
    return read_segments(read);
}

// Boundary walls are included, as no side is tested.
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

// Unlike read_drawn_placements this includes boundary walls. Leaving out `except_id` keeps a piece
// that is being moved from being measured against its own old place.
Result<std::vector<rules::PlanSegmentPlacement>> read_other_placements(Connection& c, std::string_view room_id,
                                                                       std::string_view except_id) {
    auto read = VANTAREL_TRY(
        prepare(c, "SELECT grid_x, grid_z, orientation, span FROM plan_segments WHERE room_id = ? AND id <> ?"));
    read.bind(1, room_id).bind(2, except_id);
    return read_placements(read);
}

// Inserts the walls one by one and stops at the first failure, with the earlier ones already
// written; the caller's transaction decides whether they stay. Kind, span and the window flag are
// not taken from the DTOs but keep the initial values of NewSegmentRow.
Result<void> insert_drawn_walls(Connection& c, std::span<const PlanSegmentDto> walls) {
    // Taken once, so that all walls of one call carry the same creation time.
    const std::int64_t now = now_unix_millis();
    for (const PlanSegmentDto& wall : walls) {
        NewSegmentRow row;
        row.id = wall.id;
        row.room_id = wall.room_id;
        row.grid_x = wall.grid_x;
        row.grid_z = wall.grid_z;
        row.orientation = wall.orientation;
        // Both faces start in the wall's own colour; the DTO's separate face colours are not read
        // here.
        row.color = row.negative_color = row.positive_color = wall.color;
        row.now = now;
        if (auto ran = insert_segment_row(c, row); !ran) {
            // The clash has to be tested before the error is moved into the CoreError below.
            if (is_key_clash(ran.error())) return fail(ErrorKind::PlanElementOccupied);
            return Unexpected(CoreError::database(std::move(ran).error()));
        }
    }
    return {};
}

// Stores a segment of any kind under the time given by the caller. Portal and internet
// destinations and the boundary side are not carried over from the DTO.
Result<void> insert_plan_segment(Connection& c, const PlanSegmentDto& segment, std::int64_t now) {
    NewSegmentRow row;
    row.id = segment.id;
    row.room_id = segment.room_id;
    row.grid_x = segment.grid_x;
    row.grid_z = segment.grid_z;
    row.orientation = segment.orientation;
    // Three kinds become two stored ones plus a flag: a door is "door", a wall is "wall", and a
    // window is "wall" with `is_window` set further down. Dropping either half would turn windows
    // into walls.
    row.kind = segment.kind == records::PlanSegmentKind::Door ? "door" : "wall";
    row.span = segment.span;
    row.color = segment.color;
    row.negative_color = segment.negative_color;
    row.positive_color = segment.positive_color;
    if (segment.label) row.label = *segment.label;
    row.is_window = segment.kind == records::PlanSegmentKind::Window;
    row.now = now;
    return sql(insert_segment_row(c, row));
}

// Matching on id and revision lets only one of two competing moves through: with both holding
// revision 4, the first writes 5 and the second matches no row. The new place is not checked
// against other pieces here.
Result<void> move_plan_segment_to(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                  std::int64_t revision) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_segments SET grid_x = ?, grid_z = ?, revision = revision + 1, "
                                       "updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, grid_x).bind(2, grid_z).bind(3, now_unix_millis()).bind(4, id).bind(5, revision);
    return run_at_revision(c, update);
}

// Looks for a plain drawn wall of one cell directly before or after the piece along its own line,
// the partner that make_door can merge into a door.
Result<std::optional<WallNeighbour>> find_wall_neighbour(Connection& c, const PlanSegmentDto& piece) {
    const bool horizontal = piece.orientation == PlanSegmentOrientation::Horizontal;
    // Computed wide, so that a section at the edge of the 32-bit range finds nothing past it.
    const std::int64_t x = piece.grid_x;
    const std::int64_t z = piece.grid_z;
    // A horizontal piece at (5, 2) has its candidates at (6, 2) and (4, 2), a vertical one at (5,
    // 3) and (5, 1).
    const std::int64_t positive_x = horizontal ? x + 1 : x;
    const std::int64_t positive_z = horizontal ? z : z + 1;
    const std::int64_t negative_x = horizontal ? x - 1 : x;
    const std::int64_t negative_z = horizontal ? z : z - 1;
    auto statement = VANTAREL_TRY(prepare(
        c,
        "SELECT id, grid_x, grid_z FROM plan_segments WHERE room_id = ? AND orientation = ? AND kind = 'wall' AND "
        "is_window = 0 AND boundary_side IS NULL AND span = 1 AND ((grid_x = ? AND grid_z = ?) OR "
        "(grid_x = ? AND grid_z = ?)) ORDER BY (grid_x = ? AND grid_z = ?) DESC LIMIT 1"));
    // The positive place is bound twice, once to find it and once for the ordering. The comparison
    // there yields 1 for the positive neighbour and 0 for the other, so descending order with
    // LIMIT 1 prefers the positive side when both exist.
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

// Turns two wall cells into one door: the neighbour's row goes, and the segment `id` is placed at
// the given start with span 2. For cells 4 and 5 the start is 4, whichever of the two keeps its
// row. Run it inside a transaction, or a stale revision in the second step leaves the neighbour
// erased without a door.
Result<void> make_door(Connection& c, std::string_view id, std::int64_t revision, std::string_view neighbour_id,
                       std::int32_t grid_x, std::int32_t grid_z) {
    // Erased first because the door may start on the neighbour's cell, which must be free before
    // the update takes it.
    auto erase = VANTAREL_TRY(prepare(c, "DELETE FROM plan_segments WHERE id = ?"));
    erase.bind(1, neighbour_id);
    VANTAREL_TRY(run_at_revision(c, erase));

    auto update =
        VANTAREL_TRY(prepare(c,
                             "UPDATE plan_segments SET grid_x = ?, grid_z = ?, kind = 'door', span = 2, "
                             "label = NULL, revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, grid_x).bind(2, grid_z).bind(3, now_unix_millis()).bind(4, id).bind(5, revision);
    return run_at_revision(c, update);
}

// The kind stays 'wall' in both directions; only the flag changes. A door or a longer wall matches
// no row, just as a stale revision does.
Result<void> set_window_flag(Connection& c, std::string_view id, std::int64_t revision, bool window) {
    auto update =
        VANTAREL_TRY(prepare(c,
                             "UPDATE plan_segments SET is_window = ?, revision = revision + 1, updated_at = ? "
                             "WHERE id = ? AND kind = 'wall' AND span = 1 AND revision = ?"));
    update.bind(1, window ? 1 : 0).bind(2, now_unix_millis()).bind(3, id).bind(4, revision);
    return run_at_revision(c, update);
}

// A light read of what a command checks before changing a segment, without decoding the whole row.
Result<std::optional<SegmentState>> find_segment_state(Connection& c, std::string_view id) {
    auto statement =
        VANTAREL_TRY(prepare(c, "SELECT room_id, kind, revision, boundary_side FROM plan_segments WHERE id = ?"));
    statement.bind(1, id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<SegmentState>();
    // Columns are read by index here, so the order of the SELECT list matters. The checks come
    // first so that a NULL or a revision of another type is reported instead of being read as some
    // value.
    if (statement.column_is_null(0) || statement.column_is_null(1) || !statement.column_is_integer(2))
        return Unexpected(CoreError::database(SqlFailure::layer("a segment's world, kind or revision cannot be read")));
    // Only whether a side is stored is kept, not which one.
    return std::optional<SegmentState>(SegmentState{statement.column_text(0), statement.column_text(1),
                                                    statement.column_int64(2), !statement.column_is_null(3)});
}

// An absent label is stored as NULL and so clears the old one. The kind test means that the id of
// a wall changes nothing.
Result<void> update_door_label(Connection& c, std::string_view id, const std::optional<std::string>& label,
                               std::int64_t revision) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_segments SET label = ?, revision = revision + 1, updated_at = ? "
                                       "WHERE id = ? AND kind = 'door' AND revision = ?"));
    bind_optional(update, 1, label);
    update.bind(2, now_unix_millis()).bind(3, id).bind(4, revision);
    return run_at_revision(c, update);
}

// Both columns are written on each call, so an absent argument clears what was stored: passing
// only a target world removes an earlier internet address. The kind is not tested, so the caller
// must already know that the id is a door's.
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

// Paints one or both faces of several segments without comparing revisions, though each revision
// is still raised. An id without a row is passed over, and an id listed twice has its revision
// raised twice.
Result<void> paint_segment_faces(Connection& c, std::span<const std::string> ids,
                                 const std::optional<std::string>& negative_color,
                                 const std::optional<std::string>& positive_color) {
    // With no colour given, no revision or time may change either.
    if (!negative_color && !positive_color) return {};
    std::string text = "UPDATE plan_segments SET ";
    // A face without a colour is left out of the text, which keeps its stored colour; binding NULL
    // would overwrite it.
    if (negative_color) text += "negative_color = ?, ";
    if (positive_color) text += "positive_color = ?, ";
    text += "revision = revision + 1, updated_at = ? WHERE id = ?";
    auto update = VANTAREL_TRY(prepare(c, text));
    const std::int64_t now = now_unix_millis();
    for (const std::string& id : ids) {
        // The numbering depends on which faces are painted: with both, the time is 3 and the id 4;
        // with one, they are 2 and 3.
        int index = 0;
        if (negative_color) update.bind(++index, std::string_view(*negative_color));
        if (positive_color) update.bind(++index, std::string_view(*positive_color));
        update.bind(index + 1, now);
        update.bind(index + 2, std::string_view(id));
        VANTAREL_TRY(run(update));
        // The statement is prepared once for all ids, and a statement that has run must be reset
        // before it takes new values.
        VANTAREL_TRY(sql(update.reset()));
    }
    return {};
}

// The second text asks whether the id still exists, which tells a segment at another revision from
// one that is gone when the delete matches nothing.
Result<void> erase_plan_segment(Connection& c, std::string_view id, std::int64_t revision) {
    return detail::erase_at_revision(
        c, {"DELETE FROM plan_segments WHERE id = ? AND revision = ?", "SELECT 1 FROM plan_segments WHERE id = ?"}, id,
        revision);
}

// False for an unknown id as well as for a wall. A door must also have span 2, the shape that
// make_door writes.
Result<bool> is_door_segment(Connection& c, std::string_view id) {
    auto statement =
        VANTAREL_TRY(prepare(c, "SELECT 1 FROM plan_segments WHERE id = ? AND kind = 'door' AND span = 2"));
    statement.bind(1, id);
    return step(statement);
}

}  // namespace vantarel::storage
