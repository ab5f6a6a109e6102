#pragma once
// The one check and resolution of a selection of entries in a managed folder box's view, shared by the
// commands that act on selected entries. It only reads the folder-entry registry: no disk, no database.

#include <filesystem>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/selection_inputs.hpp"
#include "records/enums.hpp"
#include "storage/startup/local_state.hpp"

namespace vantarel::commands {

inline constexpr std::size_t kMostSelectedEntries = 24;

struct ResolvedEntry {
    std::filesystem::path path;  // as the registry recorded it
    records::ManagedEntryKind kind = records::ManagedEntryKind::File;
};

// The entries in selection order. InvalidManagedSelection for no entry, more than 24, an id named twice,
// or one entry at or below another (component-wise, so "a" and "ab" may go together); an id the registry
// does not hold is EntryMissing, one of another box or kind InvalidEntry. The first failing entry ends it.
Result<std::vector<ResolvedEntry>> resolve_managed_selection(const storage::LocalState& state,
                                                             std::string_view box_id,
                                                             const std::vector<records::ManagedEntrySelectionDto>& selections);

}  // namespace vantarel::commands
