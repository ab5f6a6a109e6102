// Putting the real items of managed boxes into the folder shown by another box of the same world: the
// items move on disk, their sources follow them, and their boxes leave the world (the items are now
// found inside the receiving box).

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/managed/managed_box_checks.hpp"
#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "commands/managed/managed_move_journal.hpp"
#include "commands/managed/managed_selection.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "managed_fs/managed_paths.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/selection_inputs.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "util/path_components.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using records::BoxSelectionDto;
using storage::Connection;

constexpr std::string_view kIntoBoxLabel = "Put real managed items in a folder box";

// One item to move, with the revision the caller saw. The revision is kept because the box is
// deleted later, in another transaction than the one that planned the move.
struct PlannedMove {
    std::string box_id;
    std::int64_t revision = 0;
    fs::path path;
};

// The moves stand in the order of the selection, and the disk step follows that order.
struct IntoBoxPlan {
    fs::path destination;
    std::vector<PlannedMove> moves;
};

// Checks the whole selection and only reads, so a refusal for the last box still leaves every item
// where it was. put_into_box touches the disk only once this has returned a plan.
Result<IntoBoxPlan> plan_moves(Connection& c, const fs::path& root, const std::vector<BoxSelectionDto>& selections,
                               const std::string& destination_id) {
    IntoBoxPlan plan;
    const storage::ManagedBoxRow destination = VANTAREL_TRY(storage::read_managed_box_row(c, destination_id));
    // Only a directory can receive items, so a box that shows a file is refused as a destination.
    if (!destination.box.managed || destination.box.source_kind != records::SourceKind::Directory)
        return fail(ErrorKind::ReadOnlySource);
    plan.destination = VANTAREL_TRY(storage::decode_native_locator(destination.platform, destination.locator));
    VANTAREL_TRY(managed_fs::check_managed_path(root, plan.destination));

    std::set<std::string> seen;
    std::vector<fs::path> paths;
    for (const BoxSelectionDto& selection : selections) {
        // insert reports false for an id already present, so a selection of a, b, a fails at the
        // third entry. The receiving box is refused too, since a folder cannot be put into itself.
        if (selection.id == destination_id || !seen.insert(selection.id).second)
            return fail(ErrorKind::InvalidManagedSelection);
        const storage::ManagedBoxRow row = VANTAREL_TRY(storage::read_managed_box_row(c, selection.id));
        if (row.box.revision != selection.revision) return fail(ErrorKind::RevisionConflict);
        // A box from another world is refused even if its item is managed: the receiving box must
        // stand in the same room.
        if (row.box.room_id != destination.box.room_id || !row.box.managed) return fail(ErrorKind::ReadOnlySource);
        fs::path path = VANTAREL_TRY(storage::decode_native_locator(row.platform, row.locator));
        if (VANTAREL_TRY(managed_fs::managed_path_is_root(root, path))) return fail(ErrorKind::ManagedRootProtected);
        // Every other box of the world counts, selected or not.
        VANTAREL_TRY(ensure_nothing_rests_on(c, row.box.room_id, storage::placement_of(row.box), {row.box.id}));
        // The path is copied here and moved away on the next line, so these two lines cannot
        // change places.
        paths.push_back(path);
        plan.moves.push_back(PlannedMove{row.box.id, selection.revision, std::move(path)});
    }
    // Different box ids can still lead to nested items. With boxes for a and a/b both selected,
    // moving a first would leave nothing at the planned path a/b.
    if (paths_overlap(paths)) return fail(ErrorKind::InvalidManagedSelection);
    return plan;
}

// Works in three stages: plan, move on disk, write the rows. A database transaction cannot take
// back a disk move, so the journal holds what is needed to reverse the moves when a later stage
// fails.
Result<ManagedOutcome<records::BoxChangeDto>> put_into_box(const storage::LocalState& s,
                                                           const std::vector<BoxSelectionDto>& selections,
                                                           const std::string& destination_id) {
    if (selections.empty() || selections.size() > kMaxManagedSelection) return fail(ErrorKind::InvalidManagedSelection);
    if (!s.managed_root) return fail(ErrorKind::ManagedRootRequired);
    const fs::path root = *s.managed_root;
    const IntoBoxPlan plan = VANTAREL_TRY(storage::run_on_pool(
        *s.database, [&](Connection& c) { return plan_moves(c, root, selections, destination_id); }));

    // Holds only items that really changed place. It serves three times: to move items back after
    // a failure, to rebase the sources, and to describe the change at the end.
    MoveJournal journal;
    for (const PlannedMove& move : plan.moves) {
        auto moved = managed_fs::move_managed_entry_on_disk(root, move.path, plan.destination);
        if (!moved) return Unexpected(after_moving_back(root, journal, std::move(moved).error()));
        // An item already in the destination comes back with its old path. It is not journalled,
        // so a later failure does not try to move it back.
        if (!util::same_path(*moved, move.path)) journal.push_back(EntryMove{move.path, std::move(*moved)});
    }

    // The new source paths and the removal of the boxes go into one transaction, so the items are
    // not recorded as moved while their boxes stay behind.
    auto written = storage::run_in_immediate_transaction(*s.database, [&](Connection& c) -> Result<void> {
        for (const EntryMove& move : journal)
            VANTAREL_TRY(storage::rebase_managed_source_locators(c, move.old_path, move.new_path));
        // This runs over the plan, not the journal: a box leaves the world even if its item was
        // already in the destination folder.
        for (const PlannedMove& move : plan.moves)
            VANTAREL_TRY(storage::remove_box_at_revision(c, move.box_id, move.revision));
        return {};
    });
    if (!written) return Unexpected(after_moving_back(root, journal, std::move(written).error()));
    // The registry's entries may name paths from before the moves. It is cleared only after the
    // rows are written, since on failure the items go back and the old paths hold again.
    storage::clear_folder_entry_registry(s);

    records::BoxChangeDto change;
    for (const PlannedMove& move : plan.moves) change.removed_box_ids.push_back(move.box_id);
    // Counts boxes, not disk moves: with three selected and one already in the folder, the count
    // is 3 while the journal has two moves.
    change.affected_count = plan.moves.size();
    // With nothing moved there is no disk change to record, though the boxes are gone from the
    // world.
    if (journal.empty()) return committed(std::move(change));
    return committed(std::move(change), journal_change(journal));
}

}  // namespace

Outcome move_managed_boxes_into_box_arm(CommandCall& call, const std::vector<BoxSelectionDto>& selections,
                                        const std::string& destination_id) {
    return dispatch::answer(
        run_managed_change(*call.local_access->state, kIntoBoxLabel,
                           [&](const storage::LocalState& s) { return put_into_box(s, selections, destination_id); }));
}

}  // namespace vantarel::commands
