#pragma once
// The one check of a selection of entries inside a managed folder box, shared by every command that
// acts on entries the user picked in a folder view.

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "records/commands/selection_inputs.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::commands {

// At most this many boxes or entries per call.
inline constexpr std::size_t kMaxManagedSelection = 24;

struct ResolvedEntry {
    std::filesystem::path path;  // as the folder view registered it
    records::ManagedEntryKind kind = records::ManagedEntryKind::File;
};

// The entries in selection order. None or more than 24, an id twice, or one entry at or below another:
// InvalidManagedSelection; an id the folder views do not hold: EntryMissing; one of another box or kind:
// InvalidEntry. Reads the folder-view registry only.
Result<std::vector<ResolvedEntry>> resolve_managed_selection(
    managed_fs::FolderEntryRegistry& folder_entries, std::string_view box_id,
    const std::vector<records::ManagedEntrySelectionDto>& selections);

// The registry's kind of an entry kind the interface names.
managed_fs::FolderEntryKind folder_entry_kind(records::ManagedEntryKind kind);

// Whether any of `paths` is another's, or lies below another's (components compared exactly).
bool paths_overlap(const std::vector<std::filesystem::path>& paths);

}  // namespace vantarel::commands
