/*
 * Turns the entries picked in a folder view into paths through the registry, keeping their order.
 * The first bad entry ends the call with its error, and overlap is tested last, once every path is
 * known.
 */
#include "commands/managed/managed_selection.hpp"

#include <set>
#include <string>

#include "managed_fs/folder_entry_registry.hpp"
#include "util/path_components.hpp"

namespace vantarel::commands {

managed_fs::FolderEntryKind folder_entry_kind(records::ManagedEntryKind kind) {
    return kind == records::ManagedEntryKind::Directory ? managed_fs::FolderEntryKind::Directory
                                                        : managed_fs::FolderEntryKind::File;
}

bool paths_overlap(const std::vector<std::filesystem::path>& paths) {
    // Each pair is tested both ways because lying under is one-directional: with `a` first and
    // `a/b` second, only i = 1, j = 0 matches. A full selection of 24 costs at most 24 * 23 = 552
    // tests.
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = 0; j < paths.size(); ++j)
            if (i != j && util::path_lies_under(paths[i], paths[j])) return true;
    return false;
}

Result<std::vector<ResolvedEntry>> resolve_managed_selection(
    managed_fs::FolderEntryRegistry& folder_entries, std::string_view box_id,
    const std::vector<records::ManagedEntrySelectionDto>& selections) {
    if (selections.empty() || selections.size() > kMaxManagedSelection) return fail(ErrorKind::InvalidManagedSelection);
    std::set<std::string> seen;
    std::vector<ResolvedEntry> resolved;
    std::vector<std::filesystem::path> paths;
    for (const auto& selection : selections) {
        // `second` is false for an id already in the set, so a repeat fails before its lookup.
        if (!seen.insert(selection.id).second) return fail(ErrorKind::InvalidManagedSelection);
        auto entry = VANTAREL_TRY(
            managed_fs::resolve_folder_entry(folder_entries, box_id, selection.id, folder_entry_kind(selection.kind)));
        // Must stay ahead of the next line, which moves `entry.path` away.
        paths.push_back(entry.path);
        resolved.push_back(ResolvedEntry{std::move(entry.path), selection.kind});
    }
    if (paths_overlap(paths)) return fail(ErrorKind::InvalidManagedSelection);
    return resolved;
}

}  // namespace vantarel::commands
