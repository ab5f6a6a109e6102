/*
 * Deletes a wall_posters row by id, provided it still has the revision the caller expects.
 */
#include "storage/poster_removal.hpp"

#include "storage/pool_work.hpp"
#include "storage/sql_result.hpp"

namespace vantarel::storage {

Result<void> remove_wall_poster(DatabasePool& pool, std::string_view poster_id, std::int64_t revision) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM wall_posters WHERE id = ? AND revision = ?"));
        remove.bind(1, poster_id).bind(2, revision);
        VANTAREL_TRY(run(remove));
        // Zero changed rows means either an unknown id or a stale revision; both answer
        // RevisionConflict.
        if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);
        return {};
    });
}

}  // namespace vantarel::storage
