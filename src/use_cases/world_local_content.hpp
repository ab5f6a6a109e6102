#pragma once
// Keeping a world's device-local content folder and the database in step: the folder, made when
// missing, is scanned (managed_fs/world_local_scan.hpp) and storage records what the scan found
// (storage/managed/managed.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// The world's folder below `managed_root`/local-worlds, made when missing, for a world whose name is read
// from the database. ManagedRootRequired without a managed root; NotFound for a world that does not
// exist; otherwise as managed_fs::ensure_local_worlds_directory.
Result<std::filesystem::path> ensure_world_local_folder(const std::optional<std::filesystem::path>& managed_root,
                                                        storage::DatabasePool& pool, std::string_view world_id);

// Brings the database in line with the world's folder (creating the folder when missing) in one
// "BEGIN IMMEDIATE" transaction after the scan. Returns how many items the scan failed to read; stale
// rows are removed only when that is 0. ManagedRootRequired, NotFound, CorruptData, ManagedLinkBlocked,
// Io, ManagedOperationTooLarge, CorruptPath, RoomFull, Database; a failure changes no row.
Result<std::uint64_t> sync_world_local_content(const storage::LocalState& state, std::string_view world_id,
                                               storage::LocalContentChanges& changes);

}  // namespace vantarel::use_cases
