#include "commands/managed/managed_selection.hpp"

#include <set>
#include <string>

#include "storage/boxes/folder_entry_registry.hpp"

namespace vantarel::commands {

Result<std::vector<ResolvedEntry>> resolve_managed_selection(const storage::LocalState& state,
                                                             std::string_view box_id,
                                                             const std::vector<records::ManagedEntrySelectionDto>& selections) {
    if (selections.empty() || selections.size() > kMostSelectedEntries) return fail(ErrorKind::InvalidManagedSelection);
    std::set<std::string_view> seen;
    std::vector<ResolvedEntry> entries;
    entries.reserve(selections.size());
    for (const records::ManagedEntrySelectionDto& selected : selections) {
        // A repeated id is refused rather than merged: the interface never sends one.
        if (!seen.insert(selected.id).second) return fail(ErrorKind::InvalidManagedSelection);
        const auto expected = selected.kind == records::ManagedEntryKind::File ? storage::FolderEntryKind::File
                                                                               : storage::FolderEntryKind::Directory;
        storage::FolderEntry entry =
            VANTAREL_TRY(storage::resolve_folder_entry(*state.folder_entries, box_id, selected.id, expected));
        entries.push_back(ResolvedEntry{std::move(entry.path), selected.kind});
    }
    for (const ResolvedEntry& outer : entries)
        for (const ResolvedEntry& inner : entries)
            if (&outer != &inner && storage::path_relative_below(inner.path, outer.path))
                return fail(ErrorKind::InvalidManagedSelection);
    return entries;
}

}  // namespace vantarel::commands
