#pragma once
// Folder pages: one page of a directory inside a box, with breadcrumbs and small previews, and the
// checks that turn a folder-view identifier back into a real path inside the box's folder. The
// identifiers themselves are kept by the registry in managed_fs/folder_entry_registry.hpp.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "records/commands/box_records.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::native {

using managed_fs::clear_folder_entry_registry;
using managed_fs::FolderEntry;
using managed_fs::FolderEntryKind;
using managed_fs::FolderEntryRegistry;
using managed_fs::rebase_folder_entries;
using managed_fs::register_folder_entry;
using managed_fs::resolve_folder_entry;
using storage::clear_folder_entry_registry;

inline constexpr std::size_t kFolderEntryNameScalars = 255;
inline constexpr std::string_view kUnnamedFolderEntry = "Naamloos onderdeel";

// A file name as the folder view shows it: lossy text, at most 255 characters, control characters
// replaced by U+FFFD; "Naamloos onderdeel" when that is empty or blank.
std::string folder_entry_display_name(std::string_view raw_name);

// One item of a listed directory.
struct ListedFolderEntry {
    std::optional<std::int64_t> modified_at;  // milliseconds since the Unix epoch
    std::filesystem::path path;
    std::string name;              // display name
    std::uint64_t size_bytes = 0;  // 0 for folders
    bool is_file = false;
    bool is_link = false;
};

// The directory's own metadata, links not followed: it must be a directory (EntryMissing when gone,
// InvalidEntry for anything else or a link); its canonical form must lie inside `root`
// (EntryOutsideSource). Gives the canonical path.
Result<std::filesystem::path> verify_directory_entry(const std::filesystem::path& root,
                                                     const std::filesystem::path& path);

// When a generation is to be checked, the listing gives up with EntryMissing as soon as the counter
// has moved past it (checked at the first entry and every 256 entries).
struct GenerationCheck {
    const std::atomic<std::uint64_t>* counter = nullptr;
    std::uint64_t generation = 0;
};

// The whole directory, folders first, then by lower-cased name. Reserved managed names are left out at
// the top of `root` when `hide_reserved_names`; editors' scratch files are always left out.
Result<std::vector<ListedFolderEntry>> list_folder_entries(const std::filesystem::path& root,
                                                           const std::filesystem::path& directory,
                                                           bool hide_reserved_names,
                                                           std::optional<GenerationCheck> check);

struct FolderViewRequest {
    std::string box_id;
    std::filesystem::path root;  // the box's folder
    std::string box_name;
    std::optional<std::string> directory_id;  // none: the box's folder
    std::uint32_t page = 0;
    bool managed = false;
    bool hide_reserved_names = false;  // the box shows the managed root itself
    std::uint64_t generation = 0;      // this request's folder-view sequence number
};

// One page of 24 entries. Registers the directory, its entries and its breadcrumbs beside what other views
// registered, whose identifiers stay valid; a request overtaken by a newer one fails with EntryMissing and
// leaves the registry alone. Touches the file system: run it on the blocking pool.
Result<records::FolderViewDto> build_folder_view_page(FolderEntryRegistry& registry,
                                                      const std::atomic<std::uint64_t>& generation_counter,
                                                      const FolderViewRequest& request);

// The page (24 entries each) of `directory` on which `item_path` is listed; EntryMissing when it is not.
Result<std::uint32_t> resolve_managed_directory_entry(const std::filesystem::path& root,
                                                      const std::filesystem::path& directory,
                                                      const std::filesystem::path& item_path, bool hide_reserved_names);

// The canonical directory behind a directory identifier of the box, checked as verify_directory_entry.
Result<std::filesystem::path> open_workspace_directory(FolderEntryRegistry& registry, std::string_view box_id,
                                                       std::string_view entry_id, const std::filesystem::path& root);

// The canonical file behind a file identifier of the box: its parent and the file itself (links
// followed) must lie inside the box's folder; a plain folder is InvalidEntry.
Result<std::filesystem::path> locate_file_entry_path(FolderEntryRegistry& registry, std::string_view box_id,
                                                     const std::filesystem::path& box_folder,
                                                     std::string_view entry_id);

// The canonical path of a file entry of a box's folder: the box's folder source checked on disk (its
// failures pass through), then locate_file_entry_path in the folder views' registry.
Result<std::filesystem::path> resolve_box_entry_location(const storage::LocalState& state,
                                                         FolderEntryRegistry& folder_entries, std::string_view box_id,
                                                         std::string_view entry_id);

}  // namespace vantarel::native
