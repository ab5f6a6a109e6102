#pragma once
// A stored world's device-local content folder, found or made under the name the world has in the
// database (the folder rules are managed_fs/world_local_scan.hpp).

#include <filesystem>
#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The world's folder below `managed_root`/local-worlds, made when missing, for a world whose name is read
// from the database. ManagedRootRequired without a managed root; NotFound for a world that does not
// exist; otherwise as managed_fs::ensure_local_worlds_directory.
Result<std::filesystem::path> ensure_world_local_folder(const std::optional<std::filesystem::path>& managed_root,
                                                        DatabasePool& pool, std::string_view world_id);

}  // namespace vantarel::storage
