#pragma once
// Taking an ordinary poster off its wall. The schema's clean-up triggers drop its faces, its artwork and
// its world links with the row, and record the removal for synchronisation.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// One DELETE of the `wall_posters` row with that id and revision, outside any explicit transaction.
// RevisionConflict when no row matched: a stale revision, an unknown id or a mounted source's id.
Result<void> remove_wall_poster(DatabasePool& pool, std::string_view poster_id, std::int64_t revision);

}  // namespace vantarel::storage
