// The properties dialog of a managed box: its colour and size, and the name of the real item behind it,
// changed together. The managed sources at or below the item follow a new name, and the box shows its
// source's name again.

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "managed_fs/managed_moves.hpp"
#include "managed_fs/managed_paths.hpp"
#include "rules/user_text.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "use_cases/folder_views.hpp"
#include "util/path_components.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using storage::Connection;

constexpr std::string_view kPropertiesLabel = "Change real managed item and appearance";

struct Properties {
    std::string id;
    std::string name;
    std::string color;
    records::BoxSize size = records::BoxSize::Normal;
    std::int64_t revision = 0;
};

// The box must show a managed item at the revision the dialog saw; the workspace folder keeps its name.
// A new size must fit where the box stands and the box must carry nothing.
struct CheckedBox {
    storage::ManagedBoxRow row;
    fs::path entry;  // as its source names it
    bool is_root = false;
};

Result<CheckedBox> check_properties(Connection& c, const fs::path& root, const Properties& wanted) {
    CheckedBox checked;
    checked.row = VANTAREL_TRY(storage::read_managed_box_row(c, wanted.id));
    const storage::ManagedBoxRow& row = checked.row;
    if (!row.box.managed) return fail(ErrorKind::ReadOnlySource);
    if (row.box.revision != wanted.revision) return fail(ErrorKind::RevisionConflict);
    checked.entry = VANTAREL_TRY(storage::decode_native_locator(row.platform, row.locator));
    checked.is_root = VANTAREL_TRY(managed_fs::managed_path_is_root(root, checked.entry));
    if (checked.is_root && wanted.name != row.source_name) return fail(ErrorKind::ManagedRootProtected);
    if (wanted.size != row.box.size) {
        storage::FloorQuery query;
        query.except_box_id = row.box.id;
        const auto floor = VANTAREL_TRY(storage::load_world_floor(c, row.box.room_id, query));
        rules::BoxPlacement resized = storage::placement_of(row.box);
        if (rules::has_boxes_on_top(resized, floor.boxes, floor.containers)) return fail(ErrorKind::BoxSupportsOthers);
        resized.size = wanted.size;
        VANTAREL_TRY(rules::validate_box_placement(resized, floor.size, floor.boxes, floor.segments, floor.containers));
    }
    return checked;
}

Result<ManagedOutcome<records::BoxDto>> change_properties(const storage::LocalState& s,
                                                          managed_fs::FolderEntryRegistry& folder_entries,
                                                          const Properties& wanted) {
    const std::string color = VANTAREL_TRY(rules::validate_hex_color(wanted.color));
    if (!s.managed_root) return fail(ErrorKind::ManagedRootRequired);
    const fs::path root = *s.managed_root;
    CheckedBox checked = VANTAREL_TRY(
        storage::run_on_pool(*s.database, [&](Connection& c) { return check_properties(c, root, wanted); }));
    const fs::path& entry = checked.entry;

    const fs::path renamed =
        checked.is_root ? entry : VANTAREL_TRY(managed_fs::rename_managed_entry_on_disk(root, entry, wanted.name));
    const bool has_new_name = !util::same_path(renamed, entry);

    auto written = storage::run_in_immediate_transaction(*s.database, [&](Connection& c) -> Result<void> {
        if (has_new_name) VANTAREL_TRY(storage::rebase_managed_source_locators(c, entry, renamed));
        // The box drops its own name: it shows its folder's, renamed or not.
        return storage::restyle_box_at_revision(c, wanted.id, wanted.revision, std::nullopt, color, wanted.size,
                                                storage::now_unix_millis());
    });
    if (!written) {
        if (has_new_name && !managed_fs::apply_managed_rename(root, renamed, entry))
            return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(written).error());
    }

    records::BoxDto box = std::move(checked.row.box);
    box.name = wanted.name;
    box.color = color;
    box.size = wanted.size;
    box.revision = wanted.revision + 1;
    if (!has_new_name) return committed(std::move(box));
    managed_fs::rebase_folder_entries(folder_entries, entry, renamed);
    return committed(std::move(box), {storage::RenameChange{renamed, entry}});
}

}  // namespace

Outcome update_managed_box_properties_arm(CommandCall& call, std::string id, std::string name, std::string color,
                                          records::BoxSize size, std::int64_t revision) {
    Properties wanted;
    wanted.id = std::move(id);
    wanted.name = std::move(name);
    wanted.color = std::move(color);
    wanted.size = size;
    wanted.revision = revision;
    return dispatch::answer(
        run_managed_change(*call.local_access->state, kPropertiesLabel, [&](const storage::LocalState& s) {
            return change_properties(s, *call.local_access->folder_views->entries, wanted);
        }));
}

}  // namespace vantarel::commands
