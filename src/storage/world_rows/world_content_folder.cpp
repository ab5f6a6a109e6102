#include "storage/world_rows/world_content_folder.hpp"

#include "managed_fs/world_local_scan.hpp"

namespace vantarel::storage {

namespace fs = std::filesystem;

Result<fs::path> ensure_world_local_folder(const std::optional<fs::path>& managed_root, DatabasePool& pool,
                                           std::string_view world_id) {
    if (!managed_root) return fail(ErrorKind::ManagedRootRequired);
    auto name = pool.run([id = std::string(world_id)](Connection& c) -> SqlResult<std::optional<std::string>> {
        auto statement = c.prepare("SELECT name FROM rooms WHERE id = ?");
        if (!statement) return Unexpected(std::move(statement).error());
        statement->bind(1, id);
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) return std::optional<std::string>();
        return std::optional<std::string>(statement->column_text(0));
    });
    if (!name) return Unexpected(CoreError::database(std::move(name).error()));
    if (!*name) return fail(ErrorKind::NotFound);
    return managed_fs::ensure_local_worlds_directory(*managed_root, world_id, **name);
}

}  // namespace vantarel::storage
