#include "storage/managed/managed_boxes.hpp"

#include <optional>
#include <string>

#include "storage/boxes/box_sources.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed_paths.hpp"

namespace vantarel::storage {
namespace {

struct ManagedColumns {
    bool managed = false;
    std::string source_kind;
};

}  // namespace

Result<ManagedBoxTarget> load_managed_box_target(const LocalState& state, std::string_view box_id) {
    if (!state.managed_root) return fail(ErrorKind::ReadOnlySource);
    ManagedBoxTarget target;
    target.managed_root = *state.managed_root;

    auto row = state.database
                   ->run([id = std::string(box_id)](Connection& c) -> SqlResult<std::optional<ManagedColumns>> {
                       auto statement = c.prepare(
                           "SELECT f.managed, f.source_kind FROM boxes b "
                           "JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.id = ?");
                       if (!statement) return Unexpected(std::move(statement).error());
                       statement->bind(1, id);
                       auto found = statement->step();
                       if (!found) return Unexpected(std::move(found).error());
                       if (!*found) return std::optional<ManagedColumns>();
                       return std::optional<ManagedColumns>(
                           ManagedColumns{statement->column_int64(0) != 0, statement->column_text(1)});
                   });
    if (!row) return Unexpected(CoreError::database(std::move(row).error()));
    if (!*row) return fail(ErrorKind::NotFound);
    if (!(*row)->managed || (*row)->source_kind != "directory") return fail(ErrorKind::ReadOnlySource);

    CheckedSource folder = VANTAREL_TRY(resolve_box_folder_source(state, box_id));
    VANTAREL_TRY(resolve_managed_path(target.managed_root, folder.path, true));
    target.folder = std::move(folder.path);
    return target;
}

}  // namespace vantarel::storage
