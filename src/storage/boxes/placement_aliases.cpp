/*
 * Writes and deletes rows of portable_placement_aliases, one SQL statement per function, on the
 * connection the caller passes in.
 */
#include "storage/boxes/placement_aliases.hpp"

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

// An upsert: ?1 fills both the alias and the canonical id, so the box points at itself. An
// existing row for that alias is overwritten and its tombstone cleared.
Result<void> record_portable_placement_alias(Connection& c, std::string_view box_id, std::string_view source_id,
                                             std::int64_t now) {
    auto alias = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, tombstone, updated_at) VALUES (?1, ?1, ?2, 'explicit', 0, ?3) "
        "ON CONFLICT(alias_placement_id) DO UPDATE SET canonical_placement_id = excluded.canonical_placement_id, "
        "canonical_source_id = excluded.canonical_source_id, placement_kind = 'explicit', tombstone = 0, "
        "updated_at = excluded.updated_at"));
    alias.bind(1, box_id).bind(2, source_id).bind(3, now);
    return run(alias);
}

// The boxes are found through their room_id, so this must run while the world's rows are still in
// boxes; once they are gone, the subquery matches nothing.
Result<void> remove_world_placement_aliases(Connection& c, std::string_view world_id) {
    auto aliases = VANTAREL_TRY(
        prepare(c,
                "DELETE FROM portable_placement_aliases WHERE canonical_placement_id IN ( SELECT id FROM boxes WHERE "
                "room_id = ? )"));
    aliases.bind(1, world_id);
    return run(aliases);
}

}  // namespace vantarel::storage
