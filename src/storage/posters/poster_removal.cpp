/*
 * Deletes an ordinary poster in one pool call, leaving the id and revision check to the row
 * function.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<void> remove_wall_poster(DatabasePool& pool, std::string_view poster_id, std::int64_t revision) {
    return run_on_pool(pool, [&](Connection& c) { return remove_wall_poster_at_revision(c, poster_id, revision); });
}

}  // namespace vantarel::storage
