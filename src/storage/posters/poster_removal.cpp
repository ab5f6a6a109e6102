#include "storage/posters/poster_removal.hpp"

#include "storage/database/database.hpp"
#include "storage/posters/wall_poster_rows.hpp"

namespace vantarel::storage {

Result<void> remove_wall_poster(DatabasePool& pool, std::string_view poster_id, std::int64_t revision) {
    return run_on_pool(pool, [&](Connection& c) { return remove_wall_poster_at_revision(c, poster_id, revision); });
}

}  // namespace vantarel::storage
