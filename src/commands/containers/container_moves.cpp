// Moving or turning a storage container together with every box it holds: one labelled undoable change
// around one plain "BEGIN" transaction, guarded by the container's revision and each carried box's.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/containers/container_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/footprint.hpp"
#include "rules/storage_containers.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands {
namespace {

using records::BoxDto;
using records::ContainerBoxesDto;
using records::StorageContainerDto;
using storage::Connection;

// Where the container should stand afterwards, with the rotation counted in quarter turns.
// move_cabinet lets only 0 to 3 through to the transaction.
struct ContainerTarget {
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation = 0;
};

// Works out the final places of the container and its boxes in memory, checks them all, and only
// then writes. The answer is built from the same computed values and not read back from the
// database.
Result<ContainerBoxesDto> carry_container(Connection& c, const std::string& id, ContainerTarget to,
                                          std::int64_t revision) {
    const StorageContainerDto stored = VANTAREL_TRY(storage::read_container(c, id));
    if (stored.revision != revision) return fail(ErrorKind::RevisionConflict);
    storage::FloorQuery query;
    // The container's old place must not count as an obstacle. Without this, a shift by one cell
    // could collide with the spot it is just leaving.
    query.except_container_id = stored.id;
    query.with_boxes = false;  // read below with their sources, for the answer
    query.world_referenced_by_row = true;
    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, stored.room_id, query));
    const std::vector<BoxDto> boxes = VANTAREL_TRY(storage::list_world_boxes(c, stored.room_id));
    const rules::RoomSize room = floor.size;
    const auto& segments = floor.segments;
    const auto& others = floor.containers;

    // stored stays unchanged beside this copy because carrying a box needs both ends of the move:
    // where the container was and where it will be.
    StorageContainerDto moved = stored;
    moved.grid_x = to.grid_x;
    moved.grid_z = to.grid_z;
    moved.rotation_quarter_turns = to.rotation;
    moved.revision = stored.revision + 1;

    // Held boxes are judged where the container stands now; every other box stays put.
    std::vector<BoxDto> carried;
    // Entry i here and entry i in carried describe the same box. The checks and the list of moves
    // below depend on that pairing.
    std::vector<rules::BoxPlacement> carried_to;
    std::vector<rules::BoxPlacement> remaining;
    for (const BoxDto& box : boxes) {
        const rules::BoxPlacement at = storage::placement_of(box);
        if (!rules::container_holds_box(stored, at)) {
            remaining.push_back(at);
            continue;
        }
        // A box's new cell and rotation follow from the change between the two container states,
        // so a turned container turns its contents with it.
        const rules::BoxPlacement to_place = rules::carry_held_box(stored, moved, at);
        BoxDto next = box;
        next.grid_x = to_place.grid_x;
        next.grid_z = to_place.grid_z;
        next.rotation_quarter_turns = to_place.rotation_quarter_turns;
        next.revision = box.revision + 1;
        carried.push_back(std::move(next));
        carried_to.push_back(to_place);
    }

    // Only boxes that stay behind can block the container. The carried ones still have their old
    // cells in the database, and counting those would make the container collide with its own
    // load.
    VANTAREL_TRY(rules::validate_container_placement(moved, room, remaining, segments, others));
    // The carried boxes are checked against the container at its new place, so it has to join the
    // others before the loop.
    std::vector<StorageContainerDto> all_containers = others;
    all_containers.push_back(moved);
    for (std::size_t i = 0; i < carried_to.size(); ++i) {
        // Each carried box is checked against the finished arrangement without itself. With 3
        // carried and 10 remaining boxes, each one sees 12 neighbours, the carried ones already at
        // their new cells.
        std::vector<rules::BoxPlacement> around = remaining;
        for (std::size_t j = 0; j < carried_to.size(); ++j)
            if (j != i) around.push_back(carried_to[j]);
        VANTAREL_TRY(rules::validate_box_placement(carried_to[i], room, around, segments, all_containers));
    }

    const std::int64_t now = storage::now_unix_millis();
    // The container row and the boxes share one timestamp, and the revision guards the write as
    // well as the earlier read.
    VANTAREL_TRY(storage::move_container_at_revision(c, id, revision, to.grid_x, to.grid_z, to.rotation, now));

    std::vector<storage::BoxMove> moves;
    moves.reserve(carried.size());
    for (std::size_t i = 0; i < carried.size(); ++i)
        moves.push_back({carried[i].id, carried[i].revision - 1, carried_to[i]});
    VANTAREL_TRY(storage::move_boxes_together(c, moves, now));
    return ContainerBoxesDto{std::move(carried), std::move(moved)};
}

}  // namespace

Outcome move_cabinet(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_z, std::int32_t rotation,
                     std::int64_t revision) {
    ContainerTarget to;
    to.grid_x = grid_x;
    to.grid_z = grid_z;
    to.rotation = rotation;
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Move storage container",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<ContainerBoxesDto>> {
            // Rotations outside 0 to 3 are refused, not wrapped: 4 is an error and does not mean
            // 0. The check comes first, so no transaction is opened for it.
            if (to.rotation < 0 || to.rotation > 3) return fail(ErrorKind::InvalidCabinetPlacement);
            auto moved = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return carry_container(c, id, to, revision); }));
            // A move onto its own place still raises the revisions, so it is a change too.
            return dispatch::changed(std::move(moved));
        }));
}

}  // namespace vantarel::commands
