// Openings cut into drawn walls: a door joins two wall sections on one line, a window is one section
// with its window flag set. Outer walls never open. Ordinary posters on a section that opens are taken
// down whole; a folder or file shortcut mounted there keeps the wall closed until it is taken back.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "commands/floor_plan/elements/element_commands.hpp"
#include "commands/floor_plan/elements/element_storage.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "json/describe.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::commands {
namespace {

using elements::Connection;
using elements::sql;
using records::PlanSegmentDto;
using records::PlanSegmentKind;
using records::PlanSegmentOrientation;

struct Neighbour {
    std::string id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
};

// The plain inner wall section right beside `piece` on its line, the one on the positive side first.
Result<std::optional<Neighbour>> find_wall_neighbour(Connection& c, const PlanSegmentDto& piece) {
    const bool horizontal = piece.orientation == PlanSegmentOrientation::Horizontal;
    // Computed wide, so that a section at the edge of the 32-bit range finds nothing past it.
    const std::int64_t x = piece.grid_x;
    const std::int64_t z = piece.grid_z;
    const std::int64_t positive_x = horizontal ? x + 1 : x;
    const std::int64_t positive_z = horizontal ? z : z + 1;
    const std::int64_t negative_x = horizontal ? x - 1 : x;
    const std::int64_t negative_z = horizontal ? z : z - 1;
    auto statement = VANTAREL_TRY(sql(c.prepare(
        "SELECT id, grid_x, grid_z FROM plan_segments WHERE room_id = ? AND orientation = ? AND kind = 'wall' AND "
        "is_window = 0 AND boundary_side IS NULL AND span = 1 AND ((grid_x = ? AND grid_z = ?) OR "
        "(grid_x = ? AND grid_z = ?)) ORDER BY (grid_x = ? AND grid_z = ?) DESC LIMIT 1")));
    statement.bind(1, std::string_view(piece.room_id))
        .bind(2, json::wire_name(piece.orientation))
        .bind(3, positive_x)
        .bind(4, positive_z)
        .bind(5, negative_x)
        .bind(6, negative_z)
        .bind(7, positive_x)
        .bind(8, positive_z);
    if (!VANTAREL_TRY(sql(statement.step()))) return std::optional<Neighbour>();
    const storage::RowColumns columns(statement);
    return std::optional<Neighbour>(Neighbour{VANTAREL_TRY(columns.text("id")), VANTAREL_TRY(columns.int32("grid_x")),
                                              VANTAREL_TRY(columns.int32("grid_z"))});
}

Result<records::SegmentConversionDto> join_into_door(Connection& c, const std::string& id, std::int64_t revision) {
    PlanSegmentDto door = VANTAREL_TRY(elements::read_plan_piece(c, id));
    // An outer wall is refused whatever revision the interface saw.
    if (door.boundary_side) return fail(ErrorKind::DoorNeedsAdjacentWall);
    if (door.revision != revision) return fail(ErrorKind::RevisionConflict);
    if (door.kind != PlanSegmentKind::Wall || door.span != 1) return fail(ErrorKind::DoorNeedsAdjacentWall);

    const auto neighbour = VANTAREL_TRY(find_wall_neighbour(c, door));
    if (!neighbour) return fail(ErrorKind::DoorNeedsAdjacentWall);
    const std::array<std::string, 2> joined{id, neighbour->id};
    if (VANTAREL_TRY(elements::has_mounted_shortcut(c, joined))) return fail(ErrorKind::WallHasSourcePoster);

    // The door starts at the lower of the two sections.
    door.grid_x = std::min(door.grid_x, neighbour->grid_x);
    door.grid_z = std::min(door.grid_z, neighbour->grid_z);
    // Posters first: a face holds its section with a restricting key.
    VANTAREL_TRY(elements::remove_posters_on(c, joined));

    auto erase = VANTAREL_TRY(sql(c.prepare("DELETE FROM plan_segments WHERE id = ?")));
    erase.bind(1, std::string_view(neighbour->id));
    VANTAREL_TRY(sql(erase.run()));
    if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);

    auto update = VANTAREL_TRY(sql(c.prepare(
        "UPDATE plan_segments SET grid_x = ?, grid_z = ?, kind = 'door', span = 2, label = NULL, "
        "revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?")));
    update.bind(1, door.grid_x)
        .bind(2, door.grid_z)
        .bind(3, storage::now_unix_millis())
        .bind(4, std::string_view(id))
        .bind(5, revision);
    VANTAREL_TRY(sql(update.run()));
    if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);

    door.kind = PlanSegmentKind::Door;
    door.span = 2;
    door.label.reset();
    door.revision = revision + 1;
    records::SegmentConversionDto conversion;
    conversion.segments_upsert.push_back(std::move(door));
    conversion.removed_segment_ids.push_back(neighbour->id);
    return conversion;
}

// The section as the window check finds it; the flag it gets is the opposite of the one it has.
Result<PlanSegmentDto> checked_window_piece(storage::DatabasePool& pool, const std::string& id,
                                            std::int64_t revision) {
    PlanSegmentDto piece =
        VANTAREL_TRY(elements::on_pool(pool, [&](Connection& c) { return elements::read_plan_piece(c, id); }));
    if (piece.boundary_side) return fail(ErrorKind::InvalidWindow);
    if (piece.revision != revision) return fail(ErrorKind::RevisionConflict);
    if (piece.kind == PlanSegmentKind::Door || piece.span != 1) return fail(ErrorKind::InvalidWindow);
    return piece;
}

Result<void> write_window_flag(Connection& c, const std::string& id, std::int64_t revision, bool window) {
    const std::array<std::string, 1> piece{id};
    if (window && VANTAREL_TRY(elements::has_mounted_shortcut(c, piece))) return fail(ErrorKind::WallHasSourcePoster);
    auto update = VANTAREL_TRY(sql(c.prepare(
        "UPDATE plan_segments SET is_window = ?, revision = revision + 1, updated_at = ? "
        "WHERE id = ? AND kind = 'wall' AND span = 1 AND revision = ?")));
    update.bind(1, window ? 1 : 0).bind(2, storage::now_unix_millis()).bind(3, std::string_view(id)).bind(4, revision);
    VANTAREL_TRY(sql(update.run()));
    if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);
    // A window has no wall to hang a poster on; a wall made again gets none of them back.
    if (window) VANTAREL_TRY(elements::remove_posters_on(c, piece));
    return {};
}

}  // namespace

Outcome convert_wall_to_door(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Convert wall to door",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<records::SegmentConversionDto>> {
            auto conversion = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return join_into_door(c, id, revision); }));
            return dispatch::changed(std::move(conversion));
        }));
}

Outcome toggle_wall_window(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Toggle wall window",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanSegmentDto>> {
            PlanSegmentDto piece = VANTAREL_TRY(checked_window_piece(*state.database, id, revision));
            const bool window = piece.kind == PlanSegmentKind::Wall;
            VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return write_window_flag(c, id, revision, window); }));
            piece.kind = window ? PlanSegmentKind::Window : PlanSegmentKind::Wall;
            piece.revision = revision + 1;
            return dispatch::changed(std::move(piece));
        }));
}

}  // namespace vantarel::commands
