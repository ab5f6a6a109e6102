// Tidying loose boxes: a new storage box or cabinet on the clear floor nearest the selection, with every
// selected box moved into it. One labelled undoable change around one plain "BEGIN" transaction: either
// the container exists holding every selected box, or nothing changed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/containers/container_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/commands/selection_inputs.hpp"
#include "rules/footprint.hpp"
#include "rules/storage_containers.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using records::BoxDto;
using records::BoxSelectionDto;
using records::ContainerBoxesDto;
using records::StorageContainerDto;
using records::StorageContainerKind;
using storage::Connection;

// A selection of 16 boxes is accepted and one of 17 is refused in organize_boxes, before any
// transaction starts.
constexpr std::size_t kMostTidiedBoxes = 16;

// The selected boxes as the interface last saw them, all of one world.
Result<std::vector<BoxDto>> load_selection(Connection& c, const std::vector<BoxSelectionDto>& selections,
                                           StorageContainerKind kind) {
    // Each box is read again and compared with the revision the caller sent, so one stale entry
    // fails the whole selection. A caller holding revision 3 of a box now stored at 4 gets
    // RevisionConflict, and nothing has been written yet.
    std::vector<BoxDto> selected;
    selected.reserve(selections.size());
    for (const BoxSelectionDto& entry : selections) {
        BoxDto box = VANTAREL_TRY(storage::read_box(c, entry.id));
        if (box.revision != entry.revision) return fail(ErrorKind::RevisionConflict);
        selected.push_back(std::move(box));
    }
    // The first box's world is the reference for the rest. An empty selection skips this loop, so
    // front() is not reached here, but tidy_into_container calls front() itself and relies on
    // organize_boxes having refused empty selections.
    for (const BoxDto& box : selected)
        if (box.room_id != selected.front().room_id) return fail(ErrorKind::InvalidCleanupSelection);
    // The size limit applies to cabinets alone. One box of another size refuses the whole
    // selection with the capacity error instead of being left behind.
    if (kind == StorageContainerKind::Cabinet)
        for (const BoxDto& box : selected)
            if (box.size != records::BoxSize::Normal) return fail(ErrorKind::CleanupCapacityExceeded);
    return selected;
}

// Only boxes on the floor, outside every container and carrying nothing can be tidied away.
Result<void> check_loose(const std::vector<BoxDto>& selected, const storage::WorldFloor& room_floor) {
    const std::span<const StorageContainerDto> room_containers = room_floor.containers;
    for (const BoxDto& box : selected) {
        const rules::BoxPlacement at = storage::placement_of(box);
        // Level 0 is the floor, so a box standing on another one is refused even when the box
        // beneath it is selected too.
        if (at.grid_y != 0) return fail(ErrorKind::InvalidCleanupSelection);
        for (const StorageContainerDto& container : room_containers)
            if (rules::container_holds_box(container, at)) return fail(ErrorKind::InvalidCleanupSelection);
        // The box under test is left out, but other selected boxes stay in the list. With a stack
        // of two, the lower box therefore fails here whether or not the upper one is selected.
        // boxes and box_ids run in parallel: index i describes the same box in both.
        std::vector<rules::BoxPlacement> others;
        others.reserve(room_floor.boxes.size());
        for (std::size_t i = 0; i < room_floor.boxes.size(); ++i)
            if (room_floor.box_ids[i] != box.id) others.push_back(room_floor.boxes[i]);
        if (rules::has_boxes_on_top(at, others, room_containers)) return fail(ErrorKind::InvalidCleanupSelection);
    }
    return {};
}

Result<ContainerBoxesDto> tidy_into_container(Connection& c, const std::vector<BoxSelectionDto>& selections,
                                              StorageContainerKind kind) {
    // Everything up to the layout only reads and computes. The first write is the container row,
    // so a refusal before it leaves the database untouched.
    const std::vector<BoxDto> selected = VANTAREL_TRY(load_selection(c, selections, kind));
    const std::string room_id = selected.front().room_id;
    storage::FloorQuery query;
    query.world_referenced_by_row = true;
    const storage::WorldFloor room_floor = VANTAREL_TRY(storage::load_world_floor(c, room_id, query));
    VANTAREL_TRY(check_loose(selected, room_floor));

    std::unordered_set<std::string> selected_ids;
    std::vector<rules::TidiedBox> tidied;
    for (const BoxDto& box : selected) {
        selected_ids.insert(box.id);
        tidied.push_back({box.id, storage::placement_of(box)});
    }
    // The floor given to the search holds only the boxes that stay. The cells the selected boxes
    // are about to leave count as free, so the new container may stand where they stand now.
    std::vector<rules::BoxPlacement> staying;
    for (std::size_t i = 0; i < room_floor.boxes.size(); ++i)
        if (!selected_ids.contains(room_floor.box_ids[i])) staying.push_back(room_floor.boxes[i]);
    const rules::TidyingFloor floor{room_floor.size, staying, room_floor.segments, room_floor.containers};

    // Cell 0,0 without a turn is only a starting value. The position comes from the search below,
    // and the container it returns is the one stored. Revision 1 matches a freshly inserted row.
    const StorageContainerDto shape{util::Uuid::new_v7().to_string(), room_id, kind, 0, 0, 0, 1};
    const auto found = rules::find_container_position(shape, floor, rules::tidying_target(tidied));
    if (!found) return fail(ErrorKind::CleanupSpaceUnavailable);
    const StorageContainerDto container = *found;

    // laid[i] is the place for ordered[i], and the loop below pairs them by index, so neither list
    // may be reordered or filtered on its own.
    const std::vector<rules::TidiedBox> ordered = rules::tidying_order(tidied);
    const std::vector<rules::BoxPlacement> laid = VANTAREL_TRY(rules::lay_out_in_container(container, ordered, floor));

    const std::int64_t now = storage::now_unix_millis();
    VANTAREL_TRY(storage::insert_container_row(c, container, now));
    // The layout order can differ from the selection order, so boxes are looked up by id. The
    // pointers lead into selected, which is const and outlives the map.
    std::unordered_map<std::string, const BoxDto*> by_id;
    for (const BoxDto& box : selected) by_id.emplace(box.id, &box);
    std::vector<storage::BoxMove> moves;
    ContainerBoxesDto answer{{}, container};
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        BoxDto box = *by_id.at(ordered[i].id);
        // The move must be recorded before the revision is raised below, because it carries the
        // revision the row is expected to have. A box at revision 4 is moved under guard 4 and
        // answered as revision 5.
        moves.push_back({box.id, box.revision, laid[i]});
        box.grid_x = laid[i].grid_x;
        box.grid_y = laid[i].grid_y;
        box.grid_z = laid[i].grid_z;
        box.revision += 1;
        answer.boxes.push_back(std::move(box));
    }
    // A failed move is returned to the surrounding transaction, so the container row inserted
    // above does not remain without its boxes.
    VANTAREL_TRY(storage::move_boxes_together(c, moves, now));
    return answer;
}

}  // namespace

Outcome organize_boxes(CommandCall& call, std::vector<BoxSelectionDto> selections, StorageContainerKind kind) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Organize objects",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<ContainerBoxesDto>> {
            if (selections.empty() || selections.size() > kMostTidiedBoxes)
                return fail(ErrorKind::CleanupCapacityExceeded);
            // A repeated id would need two places in the container for one box. For ids a, b, a
            // the third insert reports no new element and the command is refused before the
            // database is read.
            std::unordered_set<std::string> seen;
            for (const BoxSelectionDto& entry : selections)
                if (!seen.insert(entry.id).second) return fail(ErrorKind::InvalidCleanupSelection);
            auto tidied = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return tidy_into_container(c, selections, kind); }));
            return dispatch::changed(std::move(tidied));
        }));
}

}  // namespace vantarel::commands
