// Placing a new, empty storage container and taking an empty one away: each one labelled undoable
// change around one plain "BEGIN" transaction under the write gate.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "commands/containers/container_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/footprint.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using records::StorageContainerDto;
using storage::Connection;

// Checks the container against everything already on the floor and inserts it only if it fits. It
// has no row yet, so unlike a move there is no old place to leave out. The value returned is the
// one passed in, with the id and revision its caller gave it.
Result<StorageContainerDto> place_container(Connection& c, StorageContainerDto container) {
    // The interface names a world it was given, so an unknown one no longer exists.
    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, container.room_id));
    VANTAREL_TRY(
        rules::validate_container_placement(container, floor.size, floor.boxes, floor.segments, floor.containers));
    VANTAREL_TRY(storage::insert_container_row(c, container, storage::now_unix_millis()));
    return container;
}

// The revision is compared before the boxes are read, so a container changed in the meantime is
// reported as a conflict even if it is also occupied.
Result<void> take_away_container(Connection& c, const std::string& id, std::int64_t revision) {
    const StorageContainerDto container = VANTAREL_TRY(storage::read_container(c, id));
    if (container.revision != revision) return fail(ErrorKind::RevisionConflict);
    const auto boxes = VANTAREL_TRY(storage::list_box_placements(c, container.room_id));
    // Whether a box is held is worked out from its placement, so every box of the world is looked
    // at, and the first one found inside is enough to refuse.
    for (const storage::PlacedBox& box : boxes)
        if (rules::container_holds_box(container, box.placement)) return fail(ErrorKind::CabinetOccupied);
    // The revision goes along with the delete too, tying it to the state that was checked above.
    return storage::remove_container_at_revision(c, id, revision);
}

}  // namespace

Outcome add_storage_container(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_z,
                              records::StorageContainerKind kind) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Add storage container",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<StorageContainerDto>> {
            // The id is made here and not by the caller. The last two values are the rotation and
            // the revision: unturned, and 1 as for any new row.
            StorageContainerDto container{util::Uuid::new_v7().to_string(), room_id, kind, grid_x, grid_z, 0, 1};
            auto placed = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return place_container(c, container); }));
            return dispatch::changed(std::move(placed));
        }));
}

Outcome remove_cabinet(CommandCall& call, std::string id, std::int64_t revision) {
    return dispatch::answer_without_value(dispatch::run_undoable_change(
        *call.local_access->state, "Remove storage container",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<std::monostate>> {
            // There is nothing to hand back after a removal, so only success or failure is taken
            // from the transaction. The monostate fills the value a change outcome has to carry,
            // and answer_without_value turns it into the reply.
            VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return take_away_container(c, id, revision); }));
            return dispatch::changed(std::monostate{});
        }));
}

}  // namespace vantarel::commands
