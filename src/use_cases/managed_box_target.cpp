/*
 * Resolves a box to its folder under the managed root by checks that run from the state to the
 * box's row, then the folder source and last the path gate, stopping at the first that fails.
 */
#include "use_cases/managed_box_target.hpp"

#include <utility>

#include "managed_fs/managed_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"

namespace vantarel::use_cases {

// The rows these calls read.
using namespace storage;

Result<ManagedBoxTarget> load_managed_box_target(const LocalState& state, std::string_view box_id) {
    if (!state.managed_root) return fail(ErrorKind::ReadOnlySource);
    ManagedBoxTarget target;
    target.managed_root = *state.managed_root;

    const auto row =
        VANTAREL_TRY(run_on_pool(*state.database, [&](Connection& c) { return read_box_source(c, box_id); }));
    if (!row) return fail(ErrorKind::NotFound);
    // A managed source of another kind is refused like an unmanaged one, so the steps below see
    // only directories.
    if (!row->managed || row->source_kind != "directory") return fail(ErrorKind::ReadOnlySource);

    CheckedSource folder = VANTAREL_TRY(resolve_box_folder_source(state, box_id));
    VANTAREL_TRY(managed_fs::resolve_managed_path(target.managed_root, folder.path, true));
    target.folder = std::move(folder.path);
    return target;
}

}  // namespace vantarel::use_cases
