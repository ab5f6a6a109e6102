// Renaming an entry shown in a managed folder box's view, or moving it into another folder of the same
// box. The managed sources at or below the entry follow it, and the identifiers the folder views handed
// out keep naming it at its new place.

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "commands/managed/managed_selection.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "managed_fs/managed_moves.hpp"
#include "managed_fs/managed_paths.hpp"
#include "storage/managed/managed.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/managed_box_target.hpp"
#include "util/path_components.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRenameLabel = "Rename managed item";
constexpr std::string_view kMoveLabel = "Move managed item";

// What the caller named, still as ids. The kind is part of the lookup, so an id has to match the
// kind the caller believes it has.
struct EntryArguments {
    std::string box_id;
    std::string entry_id;
    records::ManagedEntryKind kind = records::ManagedEntryKind::File;
};

// The paths as they were before the change. The old entry path is needed after the disk step too:
// to see whether anything moved, to put the entry back, and to rebase sources and registry.
struct OpenEntry {
    fs::path managed_root;
    fs::path folder;  // the box's
    fs::path path;
};

// The box's folder and the entry chosen in its view, both checked before the disk changes.
Result<OpenEntry> open_entry(const storage::LocalState& s, managed_fs::FolderEntryRegistry& folder_entries,
                             const EntryArguments& arguments) {
    // The box is loaded first because its target supplies the root that later disk calls work
    // under.
    const auto target = VANTAREL_TRY(use_cases::load_managed_box_target(s, arguments.box_id));
    auto entry = VANTAREL_TRY(managed_fs::resolve_folder_entry(folder_entries, arguments.box_id, arguments.entry_id,
                                                               folder_entry_kind(arguments.kind)));
    return OpenEntry{target.managed_root, target.folder, std::move(entry.path)};
}

// After the entry reached `new_path`: its sources follow it, or it goes back where it was.
Result<ManagedOutcome<std::monostate>> follow_entry(const storage::LocalState& s,
                                                    managed_fs::FolderEntryRegistry& folder_entries,
                                                    const OpenEntry& entry, const fs::path& new_path) {
    // Renaming an entry to the name it has, or moving it into the folder it is in, ends here: no
    // source is touched and no change is recorded.
    if (util::same_path(new_path, entry.path)) return unchanged(std::monostate{});
    // The disk has already changed at this point, so a failure cannot simply be returned; the
    // entry first has to go back.
    if (auto relocated = storage::relocate_managed_sources(s, entry.path, new_path); !relocated) {
        // The same rename with its paths swapped, from new to old. If that fails too,
        // UndoRestoreFailed replaces the first error, since disk and sources then no longer agree.
        if (!managed_fs::apply_managed_rename(entry.managed_root, new_path, entry.path))
            return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(relocated).error());
    }
    // Done only after the sources have followed, so a failed change leaves the registry naming the
    // old path, where the entry is again. Ids are rebased here rather than cleared, which lets an
    // open view go on using them.
    managed_fs::rebase_folder_entries(folder_entries, entry.path, new_path);
    // The path the entry has now comes first and the one it had before second.
    return committed(std::monostate{}, {storage::RenameChange{new_path, entry.path}});
}

}  // namespace

// Both arms share open_entry before the disk step and follow_entry after it; only the way the new
// path comes about differs.
Outcome rename_managed_entry_arm(CommandCall& call, std::string box_id, std::string entry_id,
                                 records::ManagedEntryKind kind, const std::string& new_name) {
    const EntryArguments arguments{std::move(box_id), std::move(entry_id), kind};
    return dispatch::answer_without_value(run_managed_change(
        *call.local_access->state, kRenameLabel,
        [&](const storage::LocalState& s) -> Result<ManagedOutcome<std::monostate>> {
            managed_fs::FolderEntryRegistry& folder_entries = *call.local_access->folder_views->entries;
            const OpenEntry entry = VANTAREL_TRY(open_entry(s, folder_entries, arguments));
            // The box's folder is checked against the root before the rename; the resolved path is
            // not used, only whether the call succeeds.
            VANTAREL_TRY(managed_fs::resolve_managed_path(entry.managed_root, entry.folder, true));
            // A failure here returns at once, as the entry has not moved and there is nothing to
            // put back.
            const fs::path renamed =
                VANTAREL_TRY(managed_fs::rename_managed_entry_on_disk(entry.managed_root, entry.path, new_name));
            return follow_entry(s, folder_entries, entry, renamed);
        }));
}

// Takes the destination as an id from the view, not as a path, and turns it into a path before
// anything moves.
Outcome move_managed_entry_arm(CommandCall& call, std::string box_id, std::string entry_id,
                               records::ManagedEntryKind kind, const std::string& destination_id) {
    const EntryArguments arguments{std::move(box_id), std::move(entry_id), kind};
    return dispatch::answer_without_value(run_managed_change(
        *call.local_access->state, kMoveLabel,
        [&](const storage::LocalState& s) -> Result<ManagedOutcome<std::monostate>> {
            managed_fs::FolderEntryRegistry& folder_entries = *call.local_access->folder_views->entries;
            const OpenEntry entry = VANTAREL_TRY(open_entry(s, folder_entries, arguments));
            // Looked up under the same box id as the entry, which keeps the move within one box,
            // and asked for as a directory, so a file cannot be the destination.
            const fs::path destination =
                VANTAREL_TRY(managed_fs::resolve_folder_entry(folder_entries, arguments.box_id, destination_id,
                                                              managed_fs::FolderEntryKind::Directory))
                    .path;
            VANTAREL_TRY(managed_fs::check_managed_path(entry.managed_root, entry.folder));
            const fs::path moved =
                VANTAREL_TRY(managed_fs::move_managed_entry_on_disk(entry.managed_root, entry.path, destination));
            // The returned path is passed on rather than one joined from destination and name,
            // because follow_entry must compare and record where the entry really ended up.
            return follow_entry(s, folder_entries, entry, moved);
        }));
}

}  // namespace vantarel::commands
