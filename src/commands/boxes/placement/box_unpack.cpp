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
#include "commands/boxes/placement/box_placement_storage.hpp"
#include "commands/boxes/placement/box_unpack_disk.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "json/describe.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/transaction.hpp"
#include "storage/database/validation.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

using placement::DirectEntry;
using placement::UnpackDiskPlan;
using records::BoxDto;
using records::UnpackResultDto;
using storage::Connection;
using storage::sql;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void add_saturating(std::uint64_t& count, std::uint64_t more) {
    count = more > std::numeric_limits<std::uint64_t>::max() - count ? std::numeric_limits<std::uint64_t>::max()
                                                                      : count + more;
}

// The folder box, where its direct layer goes and whether the folder is managed.
struct LayerPlan {
    placement::StoredBox folder_box;
    bool managed = false;
    std::vector<rules::BoxPlacement> positions;  // one per entry, in entry order
};

Result<LayerPlan> plan_layer(Connection& c, std::string_view box_id, std::int64_t revision, std::size_t entries) {
    LayerPlan plan;
    plan.folder_box = VANTAREL_TRY(placement::load_stored_box(c, box_id));
    if (plan.folder_box.box.revision != revision) return fail(ErrorKind::RevisionConflict);
    plan.managed = plan.folder_box.box.managed;
    const BoxDto& box = plan.folder_box.box;
    const auto floor = VANTAREL_TRY(placement::load_room_floor_except(c, box.room_id, plan.folder_box.room, box.id));
    if (rules::has_boxes_on_top(placement::placement_of(box), floor.boxes, floor.containers))
        return fail(ErrorKind::BoxSupportsOthers);
    auto positions = rules::find_free_grid_positions(entries, floor.size, floor.boxes, floor.segments, floor.containers,
                                                     records::BoxSize::Normal, rules::Cell{box.grid_x, box.grid_z});
    if (!positions) return fail(ErrorKind::UnpackSpaceUnavailable);
    plan.positions = std::move(*positions);
    return plan;
}

// Managed sources at or below `from` take the matching place below `to`.
Result<void> rebase_managed_source_locators(Connection& c, const fs::path& from, const fs::path& to,
                                            std::int64_t now) {
    struct Rebased {
        std::string id;
        storage::SourceLocator locator;
    };
    std::vector<Rebased> rebased;
    auto managed = VANTAREL_TRY(
        sql(c.prepare("SELECT id, platform, locator_native, source_kind FROM folder_sources WHERE managed = 1")));
    while (VANTAREL_TRY(sql(managed.step()))) {
        const auto locator = managed.column_blob(2);
        const fs::path path = VANTAREL_TRY(storage::decode_native_locator(
            managed.column_text(1), std::string_view(reinterpret_cast<const char*>(locator.data()), locator.size())));
        const fs::path relative = path.lexically_relative(from);
        if (relative.empty() || *relative.begin() == "..") continue;
        const fs::path moved = relative == "." ? to : to / relative;
        const bool is_file = managed.column_text(3) == "file";
        rebased.push_back(Rebased{managed.column_text(0), VANTAREL_TRY(storage::resolve_source_locator(moved, is_file))});
    }
    auto update = VANTAREL_TRY(sql(c.prepare(
        "UPDATE folder_sources SET platform = ?1, locator_native = ?2, locator_hash = ?3, display_name = ?4, "
        "identity_kind = ?5, identity_value = ?6, status = 'available', last_seen_at = ?7, revision = revision + 1, "
        "updated_at = ?7 WHERE id = ?8 AND managed = 1")));
    for (const Rebased& source : rebased) {
        const storage::SourceLocator& l = source.locator;
        update.bind(1, l.platform).bind_blob(2, bytes_of(l.native_locator)).bind_blob(3, l.locator_hash);
        update.bind(4, l.display_name).bind(5, l.identity_kind).bind_blob(6, bytes_of(l.identity_value));
        update.bind(7, now).bind(8, source.id);
        VANTAREL_TRY(sql(update.run()));
        VANTAREL_TRY(sql(update.reset()));
    }
    return {};
}

// The entry's source: the stored one when it has no box yet, else a new one. Answers its id and
// managed flag.
Result<std::pair<std::string, bool>> source_for_entry(Connection& c, const DirectEntry& entry, bool folder_managed,
                                                      std::int64_t now) {
    const std::string_view kind = entry.is_file ? "file" : "directory";
    auto found = VANTAREL_TRY(sql(c.prepare(
        "SELECT f.id, f.source_kind, f.managed, EXISTS (SELECT 1 FROM boxes b WHERE b.folder_source_id = f.id) "
        "FROM folder_sources f WHERE f.locator_hash = ?")));
    found.bind_blob(1, entry.locator.locator_hash);
    if (VANTAREL_TRY(sql(found.step()))) {
        if (found.column_text(1) != kind) return fail(ErrorKind::CorruptData);
        if (found.column_int64(3) != 0) return fail(entry.is_file ? ErrorKind::DuplicateFile : ErrorKind::DuplicateFolder);
        const std::string id = found.column_text(0);
        const bool managed = folder_managed || found.column_int64(2) != 0;
        auto reuse = VANTAREL_TRY(sql(c.prepare(
            "UPDATE folder_sources SET display_name = ?1, status = 'available', managed = ?2, last_seen_at = ?3, "
            "updated_at = ?3, revision = revision + 1 WHERE id = ?4")));
        reuse.bind(1, entry.locator.display_name).bind(2, managed ? 1 : 0).bind(3, now).bind(4, id);
        VANTAREL_TRY(sql(reuse.run()));
        return std::pair{id, managed};
    }
    const std::string id = util::Uuid::new_v7().to_string();
    const storage::SourceLocator& l = entry.locator;
    auto insert = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind, "
        "identity_value, status, source_kind, managed, last_seen_at, revision, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'available', ?8, ?9, ?10, 1, ?10, ?10)")));
    insert.bind(1, id).bind(2, l.platform).bind_blob(3, bytes_of(l.native_locator)).bind_blob(4, l.locator_hash);
    insert.bind(5, l.display_name).bind(6, l.identity_kind).bind_blob(7, bytes_of(l.identity_value));
    insert.bind(8, kind).bind(9, folder_managed ? 1 : 0).bind(10, now);
    VANTAREL_TRY(sql(insert.run()));
    return std::pair{id, folder_managed};
}

// Steps 12 to 16 of the change: the rows that replace the folder box.
Result<std::vector<BoxDto>> write_layer(Connection& c, const LayerPlan& layer, const std::vector<DirectEntry>& entries,
                                        const std::optional<UnpackDiskPlan>& disk, std::int64_t revision) {
    const std::int64_t now = storage::now_unix_millis();
    if (disk)
        for (const placement::UnpackMove& move : disk->moves)
            VANTAREL_TRY(rebase_managed_source_locators(c, move.from, move.to, now));

    const BoxDto& folder_box = layer.folder_box.box;
    auto removal = VANTAREL_TRY(sql(c.prepare("DELETE FROM boxes WHERE id = ? AND revision = ?")));
    removal.bind(1, folder_box.id).bind(2, revision);
    VANTAREL_TRY(sql(removal.run()));
    if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);

    std::vector<BoxDto> boxes;
    boxes.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto [source_id, managed] = VANTAREL_TRY(source_for_entry(c, entries[i], layer.managed, now));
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
        box.new_item_count = records::new_item_count(0);
        auto insert = VANTAREL_TRY(sql(c.prepare(
            "INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
            "grid_z, revision, created_at, updated_at) VALUES (?1, ?2, ?3, NULL, ?4, 'normal', ?5, 0, ?6, 1, ?7, ?7)")));
        insert.bind(1, box.id).bind(2, box.room_id).bind(3, source_id).bind(4, box.color);
        insert.bind(5, box.grid_x).bind(6, box.grid_z).bind(7, now);
        if (auto done = insert.run(); !done) {
            if (storage::is_key_clash(done.error())) return fail(ErrorKind::PositionOccupied);
            return Unexpected(CoreError::database(std::move(done).error()));
        }
        boxes.push_back(std::move(box));
    }

    auto folder_status = VANTAREL_TRY(sql(c.prepare(
        "UPDATE folder_sources SET status = ?1, last_seen_at = ?2, updated_at = ?2, revision = revision + 1 "
        "WHERE id = ?3")));
    folder_status.bind(1, disk ? "missing" : "available").bind(2, now).bind(3, layer.folder_box.source_id);
    VANTAREL_TRY(sql(folder_status.run()));
    return boxes;
}

// The folder's entries that become boxes, and how many were left out.
Result<placement::ListedEntries> entries_to_unpack(const storage::LocalState& state, const fs::path& folder) {
    auto listed = VANTAREL_TRY(placement::list_direct_entries(folder));
    if (state.managed_root && VANTAREL_TRY(placement::managed_path_is_root(*state.managed_root, folder)))
        add_saturating(listed.skipped, placement::drop_reserved_root_entries(listed.entries));
    if (listed.entries.empty()) return fail(ErrorKind::NothingToUnpack);
    return listed;
}

void roll_back(storage::StorageTransaction& transaction) {
    (void)transaction.run([](Connection& c) -> storage::SqlResult<void> {
        if (c.in_transaction()) return c.execute("ROLLBACK");
        return {};
    });
}

Result<UnpackResultDto> unpack_folder_box(const storage::LocalState& state, const std::string& box_id,
                                          std::int64_t revision) {
    const storage::CheckedSource source = VANTAREL_TRY(storage::resolve_box_source(state, box_id));
    if (source.is_file) return fail(ErrorKind::InvalidFolder);
    placement::ListedEntries listed = VANTAREL_TRY(entries_to_unpack(state, source.path));

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(*state.database));
    auto layer = storage::run_in(transaction, [&](Connection& c) {
        return plan_layer(c, box_id, revision, listed.entries.size());
    });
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
    auto boxes = storage::run_in(transaction, [&](Connection& c) {
        return write_layer(c, *layer, listed.entries, disk, revision);
    });
    if (!boxes) return undo_and_fail(std::move(boxes).error());
    if (auto go_on = placement::unpack_checkpoint("before_commit"); !go_on) return undo_and_fail(std::move(go_on).error());
    if (auto committed = storage::commit_deferred_transaction(transaction); !committed)
        return undo_and_fail(std::move(committed).error());
    // Committed: the moves on disk are final.
    return UnpackResultDto{std::move(*boxes), listed.skipped};
}

}  // namespace

Outcome unpack_box_permanently(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Unpack source",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<UnpackResultDto>> {
            return dispatch::changed(VANTAREL_TRY(unpack_folder_box(state, id, revision)));
        }));
}

}  // namespace vantarel::commands
