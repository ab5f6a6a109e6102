/*
 * Relinks a source in three steps: the box's stored kind, the new place on disk, then the write.
 */
#include "use_cases/source_relink.hpp"

#include "managed_fs/managed_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::use_cases {

Result<records::BoxDto> relink_box_source(const storage::LocalState& state, std::string_view box_id,
                                          const std::filesystem::path& new_path) {
    storage::DatabasePool& pool = *state.database;
    // The stored kind comes first because it decides whether the new path must be a file or a
    // folder.
    const records::SourceKind kind = VANTAREL_TRY(storage::load_box_source_kind(pool, box_id));
    const storage::SourceLocator locator =
        VANTAREL_TRY(storage::locate_chosen_source(new_path, kind == records::SourceKind::File, /*open_test=*/true));
    // Without a managed root this is false and the path check is not run.
    const bool inside_managed_root =
        state.managed_root && managed_fs::check_managed_path(*state.managed_root, locator.native_locator);
    return storage::record_box_source_relink(pool, box_id, kind, locator, inside_managed_root);
}

}  // namespace vantarel::use_cases
