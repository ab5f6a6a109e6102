// Taking entries out of a managed folder box into the world: each moves to the top of the workspace
// folder under its own name and gets a box of its own on the free floor cells nearest the folder box.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "commands/managed/managed_move_journal.hpp"
#include "commands/managed/managed_selection.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "records/commands/box_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/registration/source_registration.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/managed_box_target.hpp"
#include "util/path_components.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using storage::Connection;

constexpr std::string_view kExtractLabel = "Take real managed items out into the world";
// Given to every extracted box, also when its source was already known.
constexpr std::string_view kExtractedBoxColor = "#2F7664";

// Where the new boxes will stand. The cell at index i belongs to the entry at index i.
struct Landing {
    std::string world_id;
    std::vector<rules::BoxPlacement> cells;  // one per entry, nearest the folder box first
};

// Looks for all the cells at once, before any entry moves. If three entries are taken out and
// there is room for two, the command fails and none is moved.
Result<Landing> find_landing(Connection& c, std::string_view box_id, std::size_t count) {
    const records::BoxDto box = VANTAREL_TRY(storage::read_box(c, box_id));
    // No box is excepted, so the folder box itself blocks its own cell and the new boxes land
    // beside it.
    storage::FloorQuery query;
    query.world_referenced_by_row = true;
    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, box.room_id, query));
    // The search assumes boxes of normal size. show_entry sets no size, rotation or height on its
    // row, so the defaults there have to agree with what is searched for here.
    auto cells = rules::find_free_grid_positions(count, floor.size, floor.boxes, floor.segments, floor.containers,
                                                 records::BoxSize::Normal, rules::Cell{box.grid_x, box.grid_z});
    if (!cells) return fail(ErrorKind::UnpackSpaceUnavailable);
    return Landing{box.room_id, std::move(*cells)};
}

// The entry's source at its new place (found again or new) and its new box.
Result<records::BoxDto> show_entry(Connection& c, const fs::path& path, records::ManagedEntryKind kind,
                                   const std::string& world_id, const rules::BoxPlacement& cell, std::int64_t now) {
    const bool is_file = kind == records::ManagedEntryKind::File;
    // The locator is built from the path after the move, so the entry must already be at its new
    // place when this runs.
    const auto locator = VANTAREL_TRY(storage::resolve_source_locator(path, is_file));
    const auto known = VANTAREL_TRY(storage::find_source_in_world(c, locator.locator_hash, world_id));
    // A source that already has a box in this world is refused. The error ends the whole
    // extraction, and extract_entries moves all entries back.
    if (known && known->shown_in_world) return fail(ErrorKind::InvalidManagedSelection);
    std::string source_id;
    if (known) {
        // The existing row is reused and pointed at the item, so the world does not get a second
        // source for the same path.
        source_id = known->id;
        VANTAREL_TRY(storage::point_source_at_managed_item(c, source_id, locator, now));
    } else {
        source_id = util::Uuid::new_v7().to_string();
        // Stays empty when the locator carries no identity kind. The value is passed as pointer
        // and length, so a zero byte inside it does not cut it short.
        std::optional<storage::SourceIdentity> identity;
        if (!locator.identity_kind.empty())
            identity = storage::SourceIdentity{
                locator.identity_kind,
                {reinterpret_cast<const std::uint8_t*>(locator.identity_value.data()), locator.identity_value.size()}};
        const storage::NewSourceRow source{source_id,
                                           locator.platform,
                                           locator.native_locator,
                                           locator.locator_hash,
                                           locator.display_name,
                                           identity,
                                           is_file ? records::SourceKind::File : records::SourceKind::Directory,
                                           true,
                                           std::nullopt,
                                           now};
        VANTAREL_TRY(storage::sql(storage::insert_source_row(c, source)));
    }
    // The box refers to source_id, so the source row has to be known or inserted before this
    // point.
    storage::NewBoxRow row;
    row.id = util::Uuid::new_v7().to_string();
    row.room_id = world_id;
    row.folder_source_id = source_id;
    row.color = std::string(kExtractedBoxColor);
    row.grid_x = cell.grid_x;
    row.grid_z = cell.grid_z;
    row.created_at = now;
    row.updated_at = now;
    VANTAREL_TRY(storage::sql(storage::insert_box_row(c, row)));

    // Built from the values just written instead of being read back. A field added to the row
    // above that the caller should see must be set here too.
    records::BoxDto box;
    box.id = row.id;
    box.room_id = world_id;
    // The row gets no label of its own, so the box goes by the source's display name.
    box.name = locator.display_name;
    box.color = row.color;
    box.grid_x = cell.grid_x;
    box.grid_z = cell.grid_z;
    box.revision = 1;
    box.status = records::SourceStatus::Available;
    box.source_kind = is_file ? records::SourceKind::File : records::SourceKind::Directory;
    box.managed = true;
    return box;
}

// Target, selection and floor cells are settled first, then the entries move, then the rows are
// written. Every failure after the first move goes through after_moving_back, which is given the
// journal and the error to report.
Result<ManagedOutcome<records::BoxChangeDto>> extract_entries(
    const storage::LocalState& s, managed_fs::FolderEntryRegistry& folder_entries, const std::string& box_id,
    const std::vector<records::ManagedEntrySelectionDto>& selections) {
    const auto target = VANTAREL_TRY(use_cases::load_managed_box_target(s, box_id));
    const fs::path& root = target.managed_root;
    const auto entries = VANTAREL_TRY(resolve_managed_selection(folder_entries, box_id, selections));
    const Landing landing = VANTAREL_TRY(
        storage::run_on_pool(*s.database, [&](Connection& c) { return find_landing(c, box_id, entries.size()); }));

    MoveJournal journal;
    std::vector<fs::path> new_paths;
    for (const ResolvedEntry& entry : entries) {
        // The destination is the workspace root itself, however deep the entry lay in the box's
        // folder.
        auto moved = managed_fs::move_managed_entry_on_disk(root, entry.path, root);
        if (!moved) return Unexpected(after_moving_back(root, journal, std::move(moved).error()));
        // The new path is copied into the journal because the next statement moves it into
        // new_paths.
        if (!util::same_path(*moved, entry.path)) journal.push_back(EntryMove{entry.path, *moved});
        // Filled for each entry, moved or not, so its indexes match entries and landing.cells.
        // With three entries of which one already lay at the top, new_paths has three items and
        // the journal two.
        new_paths.push_back(std::move(*moved));
    }

    // Declared outside the transaction because the lambda fills it. If the transaction fails, the
    // boxes gathered so far are dropped with it.
    records::BoxChangeDto change;
    auto written = storage::run_in_immediate_transaction(*s.database, [&](Connection& c) -> Result<void> {
        // Sources are rebased before any box is made: show_entry looks for a source by its new
        // path, and one still recorded at the old path could be missed and registered twice.
        for (const EntryMove& move : journal)
            VANTAREL_TRY(storage::rebase_managed_source_locators(c, move.old_path, move.new_path));
        // Read once, so all rows of one extraction carry the same time.
        const std::int64_t now = storage::now_unix_millis();
        for (std::size_t i = 0; i < entries.size(); ++i)
            change.boxes.push_back(
                VANTAREL_TRY(show_entry(c, new_paths[i], entries[i].kind, landing.world_id, landing.cells[i], now)));
        return {};
    });
    if (!written) return Unexpected(after_moving_back(root, journal, std::move(written).error()));
    // Entry ids given out earlier may point at paths that are now empty, so they are dropped once
    // the rows are in place.
    storage::clear_folder_entry_registry(s);

    change.affected_count = change.boxes.size();
    // When every entry already lay at the top, boxes were added but nothing moved, so no disk
    // change is recorded.
    if (journal.empty()) return committed(std::move(change));
    return committed(std::move(change), journal_change(journal));
}

}  // namespace

Outcome extract_managed_entries_to_world_arm(CommandCall& call, const std::string& box_id,
                                             const std::vector<records::ManagedEntrySelectionDto>& selections) {
    return dispatch::answer(
        run_managed_change(*call.local_access->state, kExtractLabel, [&](const storage::LocalState& s) {
            return extract_entries(s, *call.local_access->folder_views->entries, box_id, selections);
        }));
}

}  // namespace vantarel::commands
