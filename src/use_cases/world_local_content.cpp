/*
 * Turns one scan of a world's folder into database rows: the stored name leads to the folder, the
 * recorded entry keys go into the scan, and the scan's result is written. The first failure
 * returns before anything is recorded.
 */
#include "use_cases/world_local_content.hpp"

#include "managed_fs/world_local_scan.hpp"
#include "storage/managed/managed.hpp"

namespace vantarel::use_cases {

Result<std::filesystem::path> ensure_world_local_folder(const std::optional<std::filesystem::path>& managed_root,
                                                        storage::DatabasePool& pool, std::string_view world_id) {
    if (!managed_root) return fail(ErrorKind::ManagedRootRequired);
    const std::string name = VANTAREL_TRY(storage::read_local_world_folder_name(pool, world_id));
    return managed_fs::ensure_local_worlds_directory(*managed_root, world_id, name);
}

Result<std::uint64_t> sync_world_local_content(const storage::LocalState& state, std::string_view world_id,
                                               storage::LocalContentChanges& changes) {
    storage::DatabasePool& pool = *state.database;
    const std::filesystem::path folder = VANTAREL_TRY(ensure_world_local_folder(state.managed_root, pool, world_id));
    const managed_fs::KnownEntryKeys known = VANTAREL_TRY(storage::read_local_world_entry_keys(pool, world_id));
    const managed_fs::LocalWorldScan scan = VANTAREL_TRY(managed_fs::scan_world_local_folder(folder, known));
    VANTAREL_TRY(storage::record_world_local_scan(pool, world_id, scan, changes));
    // Unreadable items are a count and not an error: a scan that missed 2 items is still recorded
    // and returns 2, so success alone does not mean a complete scan.
    return scan.unreadable_items;
}

}  // namespace vantarel::use_cases
