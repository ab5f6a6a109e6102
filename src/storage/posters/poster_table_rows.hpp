#pragma once
// The statements the homes of the two poster tables (`wall_posters`, `source_wall_posters`) have in
// common, written once over the table the calling home names: its own, never a name from input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

// Raises the revision (and `updated_at`) under the expected revision; RevisionConflict.
Result<void> raise_poster_revision_in(Connection& c, std::string_view table, std::string_view poster_id,
                                      std::int64_t expected_revision, std::int64_t now);

// Deletes the poster with that id and revision; RevisionConflict when no row matched.
Result<void> remove_poster_at_revision_in(Connection& c, std::string_view table, std::string_view poster_id,
                                          std::int64_t revision);

// Deletes every poster of the table anchored in world `world_id`.
Result<void> remove_world_posters_in(Connection& c, std::string_view table, std::string_view world_id,
                                     const WorldRowsIn& in);

// The anchor's world and the revision of a poster; none when the table has no poster of that id.
struct StoredPosterPlace {
    std::string room_id;
    std::int64_t revision = 0;
};
Result<std::optional<StoredPosterPlace>> read_poster_place_in(Connection& c, std::string_view table,
                                                              std::string_view poster_id);

// Whether the poster exists with a non-empty alternative text.
Result<bool> poster_has_alt_text_in(Connection& c, std::string_view table, std::string_view poster_id);

}  // namespace vantarel::storage
