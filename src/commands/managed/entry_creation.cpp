// Creating one folder or file inside a directory of an open managed folder box. The disk step is the
// only change: no row is written, the synchronisation learns of the new item from the disk.

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_paths.hpp"
#include "native/folder_entries.hpp"
#include "records/commands/box_records.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/managed_box_target.hpp"
#include "util/sha.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCreateFolderLabel = "Create managed folder";
constexpr std::string_view kCreateFileLabel = "Create managed file";
constexpr std::string_view kCreateNumberedLabel = "Create numbered managed item";
constexpr std::string_view kNumberedFolderBase = "NewFolder";
constexpr std::string_view kNumberedFileBase = "NewFile";
constexpr std::string_view kNumberedFileExtension = "md";

// Where a new item goes: the workspace folder, the box's folder and the directory chosen in its view,
// each checked before anything on disk changes.
struct ManagedDirectory {
    // Supplies both the workspace root, which the disk calls take, and the box's folder, which the
    // page lookup needs.
    use_cases::ManagedBoxTarget target;
    // Either the box's folder itself or a directory below it; page_of_new_item tells the two
    // apart.
    fs::path directory;
};

// Turns the ids sent by the caller into paths. All three arms call it first inside their change,
// so a bad box or directory id ends the command before anything is created.
Result<ManagedDirectory> open_box_directory(const storage::LocalState& state,
                                            managed_fs::FolderEntryRegistry& folder_entries, const std::string& box_id,
                                            const std::string& directory_id) {
    ManagedDirectory chosen;
    chosen.target = VANTAREL_TRY(use_cases::load_managed_box_target(state, box_id));
    // The directory id is looked up together with the box id and must stand for a directory, so
    // the id of a file is not accepted as a place to create something.
    chosen.directory = VANTAREL_TRY(managed_fs::resolve_folder_entry(folder_entries, box_id, directory_id,
                                                                     managed_fs::FolderEntryKind::Directory))
                           .path;
    VANTAREL_TRY(managed_fs::check_managed_path(chosen.target.managed_root, chosen.target.folder));
    return chosen;
}

// Owns the two ids for the length of the command; the lambdas below capture it by reference.
struct EntryArguments {
    std::string box_id;
    std::string directory_id;
};

// The page the folder view lists `item` on, with the reserved names hidden where the view hides them:
// in the box of the workspace folder itself, at its top.
Result<std::uint32_t> page_of_new_item(const ManagedDirectory& chosen, const fs::path& item) {
    // Hiding depends on two facts, this one about the box and the next about the directory. Both
    // must hold.
    const bool box_is_root =
        VANTAREL_TRY(managed_fs::managed_path_is_root(chosen.target.managed_root, chosen.target.folder));
    // Empty when the directory is the box's folder itself: for folder w/a, the directory w/a gives
    // an empty path and w/a/b gives b. The result is tested before it is read, because there may
    // be no relative path at all.
    const auto relative = managed_fs::path_relative_below(chosen.directory, chosen.target.folder);
    const bool hide_reserved = box_is_root && relative && relative->empty();
    // The flag has to match what the view itself hides. If reserved names were counted here but
    // hidden there, the page could come out too high.
    return native::resolve_managed_directory_entry(chosen.target.folder, chosen.directory, item, hide_reserved);
}

}  // namespace

// Checks the directory, then the name, and creates last, so a failure in either check leaves the
// disk as it was.
Outcome create_managed_folder_arm(CommandCall& call, std::string box_id, std::string directory_id,
                                  const std::string& name) {
    const EntryArguments arguments{std::move(box_id), std::move(directory_id)};
    return dispatch::answer_without_value(run_managed_change(
        *call.local_access->state, kCreateFolderLabel,
        [&](const storage::LocalState& s) -> Result<ManagedOutcome<std::monostate>> {
            const ManagedDirectory chosen = VANTAREL_TRY(open_box_directory(
                s, *call.local_access->folder_views->entries, arguments.box_id, arguments.directory_id));
            // A name typed by the user is validated before it reaches the disk call. The numbered
            // variant has no such step because its names are built from the constants above.
            VANTAREL_TRY(managed_fs::validate_new_managed_name(name));
            fs::path made = VANTAREL_TRY(
                managed_fs::create_managed_folder_on_disk(chosen.target.managed_root, chosen.directory, name));
            // The recorded path is the one the disk step returned, not one put together again from
            // the directory and the name.
            return committed(std::monostate{}, {storage::CreatedFolderChange{std::move(made)}});
        }));
}

// Follows the same order as the folder variant, with the content written in the same disk call
// that creates the file.
Outcome create_managed_file_arm(CommandCall& call, std::string box_id, std::string directory_id,
                                const std::string& name, const std::string& content) {
    const EntryArguments arguments{std::move(box_id), std::move(directory_id)};
    return dispatch::answer_without_value(run_managed_change(
        *call.local_access->state, kCreateFileLabel,
        [&](const storage::LocalState& s) -> Result<ManagedOutcome<std::monostate>> {
            const ManagedDirectory chosen = VANTAREL_TRY(open_box_directory(
                s, *call.local_access->folder_views->entries, arguments.box_id, arguments.directory_id));
            VANTAREL_TRY(managed_fs::validate_new_managed_name(name));
            fs::path made = VANTAREL_TRY(
                managed_fs::create_managed_file_on_disk(chosen.target.managed_root, chosen.directory, name, content));
            // The digest is taken from the content just written, so the record says not only where
            // the file is but also which bytes it held when it was made.
            return committed(std::monostate{}, {storage::CreatedFileChange{std::move(made), util::sha256(content)}});
        }));
}

// Creates an item under a name chosen by the disk step and answers with that name and the page it
// appears on. Unlike the two arms above, it still has a step that can fail after the item exists,
// so it has to clean up after itself.
Outcome create_numbered_managed_entry_arm(CommandCall& call, std::string box_id, std::string directory_id,
                                          records::ManagedEntryKind kind) {
    const EntryArguments arguments{std::move(box_id), std::move(directory_id)};
    const bool is_file = kind == records::ManagedEntryKind::File;
    return dispatch::answer(run_managed_change(
        *call.local_access->state, kCreateNumberedLabel,
        [&](const storage::LocalState& s) -> Result<ManagedOutcome<records::CreatedEntryDto>> {
            const ManagedDirectory chosen = VANTAREL_TRY(open_box_directory(
                s, *call.local_access->folder_views->entries, arguments.box_id, arguments.directory_id));
            // A reference into chosen, which stays valid because chosen lives until the end of the
            // lambda.
            const fs::path& root = chosen.target.managed_root;
            auto created_path =
                is_file ? managed_fs::create_numbered_managed_file(root, chosen.directory, kNumberedFileBase,
                                                                   kNumberedFileExtension)
                        : managed_fs::create_numbered_managed_folder(root, chosen.directory, kNumberedFolderBase);
            if (!created_path) return Unexpected(std::move(created_path).error());
            const fs::path made = std::move(*created_path);
            // The page can only be asked for now, since the item has to exist before it has a
            // place in the listing.
            auto page = page_of_new_item(chosen, made);
            if (!page) {
                // Without a page the command fails, so the new item is removed again; otherwise
                // the caller would get an error and still find a new item on disk.
                auto removed = is_file ? managed_fs::rollback_created_managed_file(root, made)
                                       : managed_fs::rollback_created_managed_folder(root, made);
                // If the removal fails as well, its error is returned in place of the page error,
                // because the item may then still be on disk.
                if (!removed) return Unexpected(std::move(removed).error());
                return Unexpected(std::move(page).error());
            }
            // The name is read from the path that was made, as the number in it is not known
            // beforehand.
            records::CreatedEntryDto created{kind, made.filename().string(), *page};
            // No content is passed when a numbered file is created, so the digest is that of zero
            // bytes. Both branches name ManagedDiskChange because the two records are different
            // types and the conditional needs a common one.
            storage::ManagedDiskChange record =
                is_file ? storage::ManagedDiskChange{storage::CreatedFileChange{made, util::sha256(std::string_view())}}
                        : storage::ManagedDiskChange{storage::CreatedFolderChange{made}};
            return committed(std::move(created), std::move(record));
        }));
}

}  // namespace vantarel::commands
