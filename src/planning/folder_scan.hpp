#pragma once
// Reads a chosen folder tree once into the flat table the folder-world planner works from: one node per
// box-to-be (the folder's own entries, and the direct entries of each top-level folder that becomes a
// room), with everything deeper summarised into counters. Symbolic links are never followed; links,
// FIFOs, sockets and devices are left out and counted as skipped. Nothing is written.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "platform/source_locators.hpp"
#include "records/enums.hpp"
#include "util/sha.hpp"

namespace vantarel::planning {

using records::BoxSize;

inline constexpr std::uint64_t kMaxScannedEntries = 100'000;

enum class FileCategory : std::uint8_t {
    Document,
    Spreadsheet,
    Presentation,
    Pdf,
    Image,
    Video,
    Audio,
    Code,
    Engineering,
    Archive,
    Program,
    Other,
    Empty
};

// Where a scanned entry lives and which file it is (platform "linux": the raw path bytes, st_dev/st_ino).
struct SourceLocation {
    std::string display_name;
    std::string platform;
    std::string native_locator;
    util::Sha256Digest locator_hash{};
    std::string file_identity_kind;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const SourceLocation&, const SourceLocation&) = default;
};

struct ScannedNode {
    std::optional<std::int64_t> modified_at;
    std::string canonical_path;
    SourceLocation source;
    std::optional<std::string> label;
    bool is_file = false;
    bool managed_reference = false;
    BoxSize size = BoxSize::Normal;
    FileCategory category = FileCategory::Other;
};

struct ScannedRoom {
    std::string name;
    std::vector<std::size_t> child_nodes;
    std::size_t folder_node = 0;
    FileCategory dominant_category = FileCategory::Empty;
};

struct ScannedFolderTree {
    std::string world_name;
    std::vector<ScannedNode> nodes;
    std::vector<std::size_t> top_level_files;
    std::vector<std::size_t> collapsed_folders;
    std::vector<std::size_t> extra_nodes;
    std::vector<ScannedRoom> rooms;
    std::uint64_t skipped_entries = 0;
};

struct FolderStats {
    std::optional<std::int64_t> latest_modified_at;
    std::map<FileCategory, std::uint64_t> category_counts;
    std::uint64_t item_count = 0;
    std::uint64_t total_bytes = 0;
};

// Scans the folder. `skip_reserved_names` leaves out the managed root's own metadata entries.
Result<ScannedFolderTree> scan_folder_tree(const std::string& folder, bool skip_reserved_names);

struct ListedItem {
    std::string label;
    std::string path;
    std::uint64_t value = 0;
};

struct ListedItemNode {
    ListedItem item;
    std::optional<ScannedNode> node;  // none when the item lies inside the folder
};

// Nodes for managed references outside `folder`; FolderWorldChanged when an item can no longer be read
// or has become a link.
Result<std::vector<ListedItemNode>> scan_listed_entries(std::vector<ListedItem> items, const std::string& folder);

// The location of a file (or folder) as a source: canonical path, its type as required, its identity.
Result<SourceLocation> resolve_source_locator(const std::string& path, bool is_file);

FileCategory file_category_of(std::string_view file_name);
bool is_ignored_file_name(std::string_view file_name);
using platform::is_transient_editor_file_name;
BoxSize file_box_size(std::uint64_t bytes);
BoxSize folder_box_size(const FolderStats& stats);

void add_file_to_folder_stats(FolderStats& stats, FileCategory category, std::uint64_t bytes,
                              std::optional<std::int64_t> modified_at);
void merge_folder_stats(FolderStats& parent, const FolderStats& child);
std::uint64_t sum_category_counts(const FolderStats& stats);
FileCategory dominant_category(const FolderStats& stats);

// Whether the entry still is what the scan saw: readable, not a link, the same source location.
Result<void> verify_scanned_entry_unchanged(const ScannedNode& node);

}  // namespace vantarel::planning
