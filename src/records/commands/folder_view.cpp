/*
 * Sorts folder entries through a list of indices and works out which slice of that order makes up
 * one page.
 */
#include "records/commands/folder_view.hpp"

#include <algorithm>
#include <limits>

#include "util/text_case.hpp"

namespace vantarel::records {

std::vector<std::size_t> folder_entry_order(std::span<const FolderEntryOrderItem> items) {
    std::vector<std::string> lowered;
    lowered.reserve(items.size());
    for (const auto& item : items) lowered.push_back(util::lowercase_full(item.name));
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Entries of the same kind and the same exact name keep their input order, because the sort is
    // stable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (items[a].is_file != items[b].is_file) return !items[a].is_file;
        if (lowered[a] != lowered[b]) return lowered[a] < lowered[b];
        return items[a].name < items[b].name;
    });
    return order;
}

FolderPageWindow folder_page_window(std::uint64_t total, std::uint32_t requested) {
    // Rounds up, and an empty folder still has one page, so page_count - 1 below can't wrap. With
    // 50 entries and page 9 requested: 73 / 24 gives 3 pages, page becomes 2, first 48 and last
    // 50.
    const std::uint64_t pages = std::max<std::uint64_t>(1, (total + kFolderViewPageSize - 1) / kFolderViewPageSize);
    FolderPageWindow w;
    w.page_count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, std::numeric_limits<std::uint32_t>::max()));
    w.page = std::min(requested, w.page_count - 1);
    w.first = std::min(total, std::uint64_t{w.page} * kFolderViewPageSize);
    w.last = std::min(total, w.first + kFolderViewPageSize);
    return w;
}

}  // namespace vantarel::records
