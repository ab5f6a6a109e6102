// Boxes as references to a source: one more box for the same source beside an existing one, or a box
// taken out of its world while its real item stays where it is.

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/managed/managed_box_checks.hpp"
#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "managed_fs/managed_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using storage::Connection;

constexpr std::string_view kDuplicateLabel = "Place another source reference";
constexpr std::string_view kRemoveLabel = "Remove source reference";

// The box as the caller last saw it. Both arms compare this revision with the stored one inside
// the transaction that writes, so a request made from an outdated view ends in RevisionConflict
// before any row changes.
struct BoxAtRevision {
    std::string id;
    std::int64_t revision = 0;
};

// Adds a second box row that points at the same source row; no disk call is made. The revision
// check, the search for a free cell and the insert belong to one transaction opened by
// duplicate_box_reference_arm, so the cell found is judged against the same state the new row is
// written to.
Result<records::BoxDto> place_duplicate(Connection& c, const storage::LocalState& s, const BoxAtRevision& wanted) {
    storage::ManagedBoxRow row = VANTAREL_TRY(storage::read_managed_box_row(c, wanted.id));
    if (row.box.revision != wanted.revision) return fail(ErrorKind::RevisionConflict);
    // The workspace folder is shown once; any other item may be shown as often as the user likes.
    if (row.box.managed && s.managed_root) {
        const auto path = VANTAREL_TRY(storage::decode_native_locator(row.platform, row.locator));
        // The path is compared rather than a stored flag, and without a managed root there is
        // nothing to compare it with, so the check is skipped.
        if (VANTAREL_TRY(managed_fs::managed_path_is_root(*s.managed_root, path)))
            return fail(ErrorKind::ManagedRootProtected);
    }
    // No box is excepted from this query, so the original counts as an obstacle and the copy
    // cannot be given its cell.
    storage::FloorQuery query;
    query.world_referenced_by_row = true;
    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, row.box.room_id, query));
    // The original's size and rotation go into the search because the copy keeps both; the
    // original's cell is where the search starts from.
    const auto cell = rules::find_free_grid_position(floor.size, floor.boxes, floor.segments, floor.containers,
                                                     row.box.rotation_quarter_turns, row.box.size,
                                                     rules::Cell{row.box.grid_x, row.box.grid_z});
    if (!cell) return fail(ErrorKind::RoomFull);

    const std::int64_t now = storage::now_unix_millis();
    storage::NewBoxRow inserted;
    inserted.id = util::Uuid::new_v7().to_string();
    inserted.room_id = row.box.room_id;
    // Sharing the source id is what makes this a reference: both boxes follow the same source row.
    inserted.folder_source_id = row.source_id;
    inserted.label_override = row.label_override;
    inserted.color = row.box.color;
    inserted.size = row.box.size;
    inserted.grid_x = cell->grid_x;
    // The copy stands on the floor even when the original is stacked higher, since only x and z
    // come from the search.
    inserted.grid_y = 0;
    inserted.grid_z = cell->grid_z;
    inserted.rotation_quarter_turns = row.box.rotation_quarter_turns;
    inserted.created_at = now;
    inserted.updated_at = now;
    inserted.storage_scope = row.storage_scope;
    VANTAREL_TRY(storage::sql(storage::insert_box_row(c, inserted)));

    // The answer starts as the original's record, so name, colour, size and rotation carry over
    // and only what differs is overwritten. row.box is moved from here and must not be read below
    // this line.
    records::BoxDto box = std::move(row.box);
    box.id = inserted.id;
    box.grid_x = inserted.grid_x;
    box.grid_y = 0;
    box.grid_z = inserted.grid_z;
    // The copy counts its own revisions: beside an original at revision 7 it still starts at 1.
    box.revision = 1;
    return box;
}

// Takes away the box and leaves the real item alone. The checks come first because a box that
// carries others must stay where it is.
Result<void> remove_reference(Connection& c, const BoxAtRevision& wanted) {
    const storage::ManagedBoxRow row = VANTAREL_TRY(storage::read_managed_box_row(c, wanted.id));
    if (row.box.revision != wanted.revision) return fail(ErrorKind::RevisionConflict);
    // The box's own id is passed along so that it is not taken for something resting on itself.
    VANTAREL_TRY(ensure_nothing_rests_on(c, row.box.room_id, storage::placement_of(row.box), {row.box.id}));
    return storage::remove_box_and_retire_source(c, row.box.id, wanted.revision, row.source_id, row.box.room_id);
}

}  // namespace

Outcome duplicate_box_reference_arm(CommandCall& call, std::string id, std::int64_t revision) {
    const BoxAtRevision wanted{std::move(id), revision};
    return dispatch::answer(
        run_managed_change(*call.local_access->state, kDuplicateLabel,
                           [&](const storage::LocalState& s) -> Result<ManagedOutcome<records::BoxDto>> {
                               records::BoxDto box = VANTAREL_TRY(storage::run_in_immediate_transaction(
                                   *s.database, [&](Connection& c) { return place_duplicate(c, s, wanted); }));
                               // No disk change is handed to committed, as only rows were written;
                               // the same holds for the removal below.
                               return committed(std::move(box));
                           }));
}

Outcome remove_box_reference_arm(CommandCall& call, std::string id, std::int64_t revision) {
    const BoxAtRevision wanted{std::move(id), revision};
    return dispatch::answer_without_value(
        run_managed_change(*call.local_access->state, kRemoveLabel,
                           [&](const storage::LocalState& s) -> Result<ManagedOutcome<std::monostate>> {
                               VANTAREL_TRY(storage::run_in_deferred_transaction(
                                   *s.database, [&](Connection& c) { return remove_reference(c, wanted); }));
                               return committed(std::monostate{});
                           }));
}

}  // namespace vantarel::commands
