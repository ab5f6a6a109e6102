#pragma once
// How a folder's entries are split into the pages of a folder view, and which files carry a thumbnail.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantarel::records {

inline constexpr std::uint64_t kFolderViewPageSize = 24;
inline constexpr std::uint64_t kMaxThumbnailBytes = 196'608;

// The order a folder view lists entries in: folders first, then files; within each group names compared
// lower-cased byte by byte, names equal in lower case by their unchanged bytes. Answers the items'
// indices in that order; each name is lower-cased once.
struct FolderEntryOrderItem {
    bool is_file = false;
    std::string_view name;
};
std::vector<std::size_t> folder_entry_order(std::span<const FolderEntryOrderItem> items);

// Entries [first, last) of the ordered list make up the page shown.
struct FolderPageWindow {
    std::uint32_t page = 0;        // the page shown: a page beyond the last becomes the last
    std::uint32_t page_count = 1;  // at least 1
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    friend bool operator==(const FolderPageWindow&, const FolderPageWindow&) = default;
};
FolderPageWindow folder_page_window(std::uint64_t total_entries, std::uint32_t requested_page);

}  // namespace vantarel::records
