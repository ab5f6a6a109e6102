/*
 * Inserts explicitly placed boxes into boxes and upserts their aliases in
 * portable_placement_aliases. Each function runs one statement on the caller's connection, so
 * writing both for a new box takes two calls.
 */
#include "storage/boxes/portable_box_rows.hpp"

#include "json/describe.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

// The struct holds views, so the caller's strings must outlive this call. ?9 is used twice, giving
// created_at and updated_at the same time; the label is NULL and the revision starts at 1.
Result<void> insert_portable_box(Connection& c, const NewPortableBox& box) {
    auto insert = VANTAREL_TRY(prepare(
        c, "INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
           "grid_z, revision, created_at, updated_at, rotation_quarter_turns, portable_placement_kind, storage_scope) "
           "VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, ?7, ?8, 1, ?9, ?9, ?10, 'explicit', 'portable')"));
    insert.bind(1, box.id).bind(2, box.world_id).bind(3, box.source_id).bind(4, box.color);
    insert.bind(5, json::wire_name(box.size)).bind(6, box.grid_x).bind(7, box.grid_y).bind(8, box.grid_z);
    insert.bind(9, box.now).bind(10, box.rotation_quarter_turns);
    return run(insert);
}

// ?1 is both alias and canonical id. On conflict the existing row takes the new source and time,
// and its tombstone returns to 0.
Result<void> record_portable_placement_alias(Connection& c, std::string_view box_id, std::string_view source_id,
                                             std::int64_t now) {
    auto alias = VANTAREL_TRY(prepare(
        c, "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
           "placement_kind, tombstone, updated_at) VALUES (?1, ?1, ?2, 'explicit', 0, ?3) "
           "ON CONFLICT(alias_placement_id) DO UPDATE SET canonical_placement_id = excluded.canonical_placement_id, "
           "canonical_source_id = excluded.canonical_source_id, placement_kind = 'explicit', tombstone = 0, "
           "updated_at = excluded.updated_at"));
    alias.bind(1, box_id).bind(2, source_id).bind(3, now);
    return run(alias);
}

}  // namespace vantarel::storage
