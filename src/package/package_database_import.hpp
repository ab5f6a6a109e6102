#pragma once
// The database side of a world-package import: the package's presentation extensions checked, its
// included sources located in the imported world folder, and the world written in one transaction.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "package/loaded_package.hpp"
#include "storage/database/database.hpp"

namespace vantarel::package {

// Where each included source's copy lies: its location below "content/" joined onto the imported world
// folder, by source key. Reads nothing from the disk. Empty when no source is included;
// ManagedRootRequired when one is and there is no folder; the path rules' refusal, or
// InvalidWorldPackage for a location outside "content", otherwise.
Result<std::map<std::string, std::filesystem::path>> map_included_source_content(
    const records::world::WorldBlueprint& world, const std::optional<std::filesystem::path>& imported_folder);

struct DatabaseImportPlace {
    std::optional<std::filesystem::path> managed_root;
    std::optional<std::filesystem::path> imported_folder;
    std::optional<std::string> portable_workspace_id;
};

// The new world's id; nothing of it is stored when this fails.
Result<std::string> import_world_package_database(storage::DatabasePool& pool, const LoadedWorldPackage& package,
                                                  const DatabaseImportPlace& place, std::string_view correlation_id);

}  // namespace vantarel::package
