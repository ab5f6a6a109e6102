#pragma once
// Folder sources below the workspace folder that this database still holds under the ids of older
// rules are re-keyed onto the id every device derives for the folder (or folded onto a row that already
// has it), with every row that refers to them. Each old id stays as an alias, so change files that still
// name it are replayed onto the live source; each source's automatic placement gets the derived
// placement id; and the re-keyed entities are queued for the other devices.

#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {

struct PortableSourceRepair {
    std::string old_source_id;
    std::string canonical_source_id;
    std::optional<util::Sha256Digest> relative_path_key;
};

// One apply transaction for the whole list (at most a page of sources): all of it or nothing. Running
// the same list again changes nothing. Database for a failing statement; InvalidWorkspaceMetadata or
// CorruptData for a stored source payload that cannot be rewritten.
Result<void> repair_portable_sources(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                     const std::vector<PortableSourceRepair>& repairs);

}  // namespace vantarel::portable::sync
