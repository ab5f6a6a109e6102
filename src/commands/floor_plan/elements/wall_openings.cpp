// Openings cut into drawn walls: a door joins two wall sections on one line, a window is one section
// with its window flag set. Outer walls never open. Ordinary posters on a section that opens are taken
// down whole; a folder or file shortcut mounted there keeps the wall closed until it is taken back.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "commands/floor_plan/elements/element_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::commands {
namespace {

using records::PlanSegmentDto;
using records::PlanSegmentKind;
using storage::Connection;

// The piece `id` with its outer-wall side (which the changes here refuse).
Result<PlanSegmentDto> read_plan_piece(Connection& c, const std::string& id) {
    auto found = VANTAREL_TRY(storage::find_plan_segment(c, id));
    if (!found) return fail(ErrorKind::PlanElementNotFound);
    return std::move(*found);
}

Result<records::SegmentConversionDto> join_into_door(Connection& c, const std::string& id, std::int64_t revision) {
    PlanSegmentDto door = VANTAREL_TRY(read_plan_piece(c, id));
    // An outer wall is refused whatever revision the interface saw.
    if (door.boundary_side) return fail(ErrorKind::OuterWallUnchangeable);
    if (door.revision != revision) return fail(ErrorKind::RevisionConflict);
    if (door.kind != PlanSegmentKind::Wall || door.span != 1) return fail(ErrorKind::DoorNeedsAdjacentWall);

    const auto neighbour = VANTAREL_TRY(storage::find_wall_neighbour(c, door));
    if (!neighbour) return fail(ErrorKind::DoorNeedsAdjacentWall);
    const std::array<std::string, 2> joined{id, neighbour->id};
    if (VANTAREL_TRY(storage::has_mounted_shortcut(c, joined))) return fail(ErrorKind::WallHasSourcePoster);

    // The door starts at the lower of the two sections.
    door.grid_x = std::min(door.grid_x, neighbour->grid_x);
    door.grid_z = std::min(door.grid_z, neighbour->grid_z);
    // Posters first: a face holds its section with a restricting key.
    VANTAREL_TRY(storage::remove_posters_on(c, joined));
    VANTAREL_TRY(storage::make_door(c, id, revision, neighbour->id, door.grid_x, door.grid_z));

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
Result<PlanSegmentDto> checked_window_piece(storage::DatabasePool& pool, const std::string& id, std::int64_t revision) {
    PlanSegmentDto piece =
        VANTAREL_TRY(storage::run_on_pool(pool, [&](Connection& c) { return read_plan_piece(c, id); }));
    if (piece.boundary_side) return fail(ErrorKind::OuterWallUnchangeable);
    if (piece.revision != revision) return fail(ErrorKind::RevisionConflict);
    if (piece.kind == PlanSegmentKind::Door || piece.span != 1) return fail(ErrorKind::InvalidWindow);
    return piece;
}

Result<void> write_window_flag(Connection& c, const std::string& id, std::int64_t revision, bool window) {
    const std::array<std::string, 1> piece{id};
    if (window && VANTAREL_TRY(storage::has_mounted_shortcut(c, piece))) return fail(ErrorKind::WallHasSourcePoster);
    VANTAREL_TRY(storage::set_window_flag(c, id, revision, window));
    // A window has no wall to hang a poster on; a wall made again gets none of them back.
    if (window) VANTAREL_TRY(storage::remove_posters_on(c, piece));
    return {};
}

}  // namespace

Outcome convert_wall_to_door(CommandCall& call, std::string id, std::int64_t revision) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Convert wall to door",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<records::SegmentConversionDto>> {
            auto conversion = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return join_into_door(c, id, revision); }));
            return dispatch::changed(std::move(conversion));
        }));
}

Outcome toggle_wall_window(CommandCall& call, std::string id, std::int64_t revision) {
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
