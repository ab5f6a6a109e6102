// Unpacking a folder box: one new box for every folder and regular file directly inside it, set down
// on free floor cells around the folder box's cell, in one labelled undoable change. For a managed
// folder below the workspace root the entries also move up next to the folder on disk and the emptied
// folder goes; those moves are put back whenever the database change does not commit.

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/boxes/placement/box_commands.hpp"
#include "commands/boxes/placement/box_unpack_disk.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "json/describe.hpp"
#include "managed_fs/managed_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/registration/source_registration.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

using placement::DirectEntry;
using placement::UnpackDiskPlan;
using records::BoxDto;
using records::UnpackResultDto;
using storage::Connection;

void add_saturating(std::uint64_t& count, std::uint64_t more) {
    count = more > std::numeric_limits<std::uint64_t>::max() - count ? std::numeric_limits<std::uint64_t>::max()
                                                                     : count + more;
}

// The folder box, where its direct layer goes and whether the folder is managed.
struct LayerPlan {
    storage::StoredBox folder_box;
    bool managed = false;
    std::vector<rules::BoxPlacement> positions;  // one per entry, in entry order
};

Result<LayerPlan> plan_layer(Connection& c, std::string_view box_id, std::int64_t revision, std::size_t entries) {
    LayerPlan plan;
    plan.folder_box = VANTAREL_TRY(storage::read_stored_box(c, box_id));
    if (plan.folder_box.box.revision != revision) return fail(ErrorKind::RevisionConflict);
    plan.managed = plan.folder_box.box.managed;
    const BoxDto& box = plan.folder_box.box;
    storage::FloorQuery query;
    query.except_box_id = box.id;
    const auto floor = VANTAREL_TRY(storage::load_world_floor(c, box.room_id, query));
    if (rules::has_boxes_on_top(storage::placement_of(box), floor.boxes, floor.containers))
        return fail(ErrorKind::BoxSupportsOthers);
    auto positions = rules::find_free_grid_positions(entries, floor.size, floor.boxes, floor.segments, floor.containers,
                                                     records::BoxSize::Normal, rules::Cell{box.grid_x, box.grid_z});
    if (!positions) return fail(ErrorKind::UnpackSpaceUnavailable);
    plan.positions = std::move(*positions);
    return plan;
}

// Steps 12 to 16 of the change: the rows that replace the folder box.
Result<std::vector<BoxDto>> write_layer(Connection& c, const LayerPlan& layer, const std::vector<DirectEntry>& entries,
                                        const std::optional<UnpackDiskPlan>& disk, std::int64_t revision) {
    const std::int64_t now = storage::now_unix_millis();
    if (disk)
        for (const placement::UnpackMove& move : disk->moves)
            VANTAREL_TRY(storage::rebase_managed_source_locators(c, move.from, move.to));

    const BoxDto& folder_box = layer.folder_box.box;
    VANTAREL_TRY(storage::remove_box_at_revision(c, folder_box.id, revision));

    std::vector<BoxDto> boxes;
    boxes.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const storage::EntrySource source = VANTAREL_TRY(
            storage::source_for_unpacked_entry(c, entries[i].locator, entries[i].is_file, layer.managed, now));
        const bool managed = source.managed;
        BoxDto box;
        box.id = util::Uuid::new_v7().to_string();
        box.room_id = folder_box.room_id;
        box.name = entries[i].locator.display_name;
        box.color = std::string(managed ? storage::kManagedBoxColor : storage::kReferencedBoxColor);
        box.size = records::BoxSize::Normal;
        box.grid_x = layer.positions[i].grid_x;
        box.grid_y = 0;
        box.grid_z = layer.positions[i].grid_z;
        box.revision = 1;
        box.status = records::SourceStatus::Available;
        box.source_kind = entries[i].is_file ? records::SourceKind::File : records::SourceKind::Directory;
        box.managed = managed;
        storage::NewBoxRow row;
        row.id = box.id;
        row.room_id = box.room_id;
        row.folder_source_id = source.id;
        row.color = box.color;
        row.grid_x = box.grid_x;
        row.grid_z = box.grid_z;
        row.created_at = row.updated_at = now;
        if (auto done = storage::insert_box_row(c, row); !done) {
            if (storage::is_key_clash(done.error())) return fail(ErrorKind::PositionOccupied);
            return Unexpected(CoreError::database(std::move(done).error()));
        }
        boxes.push_back(std::move(box));
    }

    VANTAREL_TRY(storage::mark_unpacked_folder_source(c, layer.folder_box.source_id, disk.has_value(), now));
    return boxes;
}

// The folder's entries that become boxes, and how many were left out.
Result<placement::ListedEntries> entries_to_unpack(const storage::LocalState& state, const fs::path& folder) {
    auto listed = VANTAREL_TRY(placement::list_direct_entries(folder));
    if (state.managed_root && VANTAREL_TRY(managed_fs::managed_path_is_root(*state.managed_root, folder)))
        add_saturating(listed.skipped, placement::drop_reserved_root_entries(listed.entries));
    if (listed.entries.empty()) return fail(ErrorKind::NothingToUnpack);
    return listed;
}

void roll_back(storage::StorageTransaction& transaction) { storage::roll_back_deferred_transaction(transaction); }

Result<UnpackResultDto> unpack_folder_box(const storage::LocalState& state, const std::string& box_id,
                                          std::int64_t revision) {
    const storage::CheckedSource source = VANTAREL_TRY(storage::resolve_box_source(state, box_id));
    if (source.is_file) return fail(ErrorKind::InvalidFolder);
    placement::ListedEntries listed = VANTAREL_TRY(entries_to_unpack(state, source.path));

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(*state.database));
    auto layer = storage::run_in(transaction,
                                 [&](Connection& c) { return plan_layer(c, box_id, revision, listed.entries.size()); });
    if (!layer) {
        roll_back(transaction);
        return Unexpected(std::move(layer).error());
    }

    // The disk step runs while the transaction stays open; nothing is written to the database yet.
    std::optional<UnpackDiskPlan> disk;
    if (layer->managed) {
        if (!state.managed_root) {
            roll_back(transaction);
            return fail(ErrorKind::ManagedRootRequired);
        }
        auto moved = placement::unpack_folder_on_disk(*state.managed_root, source.path, listed.entries);
        if (!moved) {
            roll_back(transaction);
            return Unexpected(std::move(moved).error());
        }
        disk = std::move(*moved);
    }

    // From here on a failure rolls the database back first and then puts the disk back; a failing
    // restore is the error reported.
    const auto undo_and_fail = [&](CoreError error) -> Result<UnpackResultDto> {
        roll_back(transaction);
        if (disk)
            if (auto restored = placement::restore_unpacked_folder(*disk); !restored)
                return Unexpected(std::move(restored).error());
        return Unexpected(std::move(error));
    };
    auto boxes = storage::run_in(transaction,
                                 [&](Connection& c) { return write_layer(c, *layer, listed.entries, disk, revision); });
    if (!boxes) return undo_and_fail(std::move(boxes).error());
    if (auto go_on = placement::unpack_checkpoint("before_commit"); !go_on)
        return undo_and_fail(std::move(go_on).error());
    if (auto committed = storage::commit_deferred_transaction(transaction); !committed)
        return undo_and_fail(std::move(committed).error());
    // Committed: the moves on disk are final.
    return UnpackResultDto{std::move(*boxes), listed.skipped};
}

}  // namespace

Outcome unpack_box_permanently(CommandCall& call, std::string id, std::int64_t revision) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Unpack source",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<UnpackResultDto>> {
            return dispatch::changed(VANTAREL_TRY(unpack_folder_box(state, id, revision)));
        }));
}

}  // namespace vantarel::commands
