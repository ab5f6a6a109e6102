// Copying real items: the item behind a managed box beside itself, an outside item into the workspace
// folder (each shown at once as a new box next to the copied one), and entries selected in a folder
// view beside themselves, which the synchronisation shows later. Every copy is fingerprinted, so that
// undo takes away only copies nobody has changed since.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands/managed/box_new_items.hpp"
#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "commands/managed/managed_selection.hpp"
#include "managed_fs/managed_paths.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/managed_box_target.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCopyBoxLabel = "Copy real managed item";
constexpr std::string_view kCopyEntriesLabel = "Copy real managed items";
constexpr std::string_view kCopyExternalLabel = "Copy external item into managed folder";

std::optional<ErrorKind> refuse_unmanaged(const storage::BoxSourceRow& row) {
    if (!row.managed) return ErrorKind::ReadOnlySource;
    if (row.source_kind != "directory" && row.source_kind != "file") return ErrorKind::CorruptData;
    return std::nullopt;
}

// An item of the workspace is copied within it; only outside items come in this way.
std::optional<ErrorKind> refuse_managed(const storage::BoxSourceRow& row) {
    if (row.managed) return ErrorKind::ReadOnlySource;
    return std::nullopt;
}

const NewItemRules kCopyBox{.label = kCopyBoxLabel,
                            .refuse_row = &refuse_unmanaged,
                            .chosen = ChosenItem::StoredLocator,
                            .disk_step = &managed_fs::copy_managed_entry_in_place,
                            .disk_step_abandoned = ErrorKind::SourceUnavailable};

const NewItemRules kCopyExternal{.label = kCopyExternalLabel,
                                 .refuse_row = &refuse_managed,
                                 .chosen = ChosenItem::CheckedOnDisk,
                                 .disk_step = &managed_fs::copy_managed_entry_on_disk,
                                 .disk_step_abandoned = ErrorKind::SourceUnavailable};

Result<ManagedOutcome<std::size_t>> copy_selected_entries(
    const dispatch::StateRegistry& states, const storage::LocalState& s, const std::string& box_id,
    const std::vector<records::ManagedEntrySelectionDto>& selections) {
    const use_cases::ManagedBoxTarget target = VANTAREL_TRY(use_cases::load_managed_box_target(s, box_id));
    VANTAREL_TRY(managed_fs::check_managed_path(target.managed_root, target.folder));
    std::vector<fs::path> paths;
    for (ResolvedEntry& entry :
         VANTAREL_TRY(resolve_managed_selection(*states.folder_views->entries, box_id, selections)))
        paths.push_back(std::move(entry.path));

    const auto copies = VANTAREL_TRY(run_blocking(
        states, [&] { return managed_fs::copy_managed_entries_on_disk(target.managed_root, paths); },
        ErrorKind::SourceUnavailable));
    storage::BatchChange batch;
    for (const managed_fs::CreatedTree& copy : copies)
        batch.changes.push_back({storage::CopiedTreeChange{copy.path, copy.fingerprint}});
    return committed(copies.size(), {std::move(batch)});
}

}  // namespace

Outcome copy_managed_box_arm(CommandCall& call, std::string id, std::int64_t revision) {
    return make_item_from_box(call, kCopyBox, id, revision);
}

Outcome copy_external_box_to_managed_arm(CommandCall& call, std::string id, std::int64_t revision) {
    return make_item_from_box(call, kCopyExternal, id, revision);
}

Outcome copy_managed_entries_arm(CommandCall& call, const std::string& box_id,
                                 const std::vector<records::ManagedEntrySelectionDto>& selections) {
    return dispatch::answer(run_managed_change(
        *call.local_access->state, kCopyEntriesLabel,
        [&](const storage::LocalState& s) { return copy_selected_entries(call.states(), s, box_id, selections); }));
}

}  // namespace vantarel::commands
