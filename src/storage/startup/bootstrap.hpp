#pragma once
// The database half of the storage start-up: the database opened, checked and migrated, the first world's
// rows seeded and the backup database prepared. The program's start-up (use_cases/storage_startup.hpp) runs
// it between the disk steps around it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "templates/default_template.hpp"

namespace vantarel::storage {

struct OpenedStorage {
    LocalState state;
    // Read and checked at every start.
    templates::DefaultWorldTemplate world_template;
    // The world this start-up seeded, when there was none.
    std::optional<std::string> new_world;
};

// The state over the canonical `managed_root`, with a fresh run id and the write gate; the first fatal
// error ends it.
Result<OpenedStorage> open_local_storage(const WorkspaceLayout& layout, const std::filesystem::path& managed_root);

struct WorldName {
    std::string id;
    std::string name;
};

// Every world's id and name, in the worlds' order; CorruptData when a row does not hold two texts.
Result<std::vector<WorldName>> read_world_names(DatabasePool& pool);

}  // namespace vantarel::storage
