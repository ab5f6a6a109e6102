#include "storage/posters/poster_removal.hpp"

#include "storage/database/pool_work.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<void> remove_wall_poster(DatabasePool& pool, std::string_view poster_id, std::int64_t revision) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM wall_posters WHERE id = ? AND revision = ?"));
        remove.bind(1, poster_id).bind(2, revision);
        VANTAREL_TRY(run_at_revision(c, remove));
        return {};
    });
}

}  // namespace vantarel::storage
