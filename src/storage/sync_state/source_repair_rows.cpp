#include "storage/sync_state/source_repair_rows.hpp"

#include <initializer_list>

#include "storage/boxes/source_rows.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/posters/source_wall_poster_rows.hpp"

namespace vantarel::storage {
namespace {

Result<void> run_bound(Connection& c, std::string_view text, std::initializer_list<std::string_view> values) {
    Statement statement = VANTAREL_TRY(prepare(c, text));
    int index = 0;
    for (std::string_view value : values) statement.bind(++index, value);
    return run(statement);
}

Result<bool> exists(Connection& c, std::string_view text, std::string_view value) {
    Statement statement = VANTAREL_TRY(prepare(c, text));
    statement.bind(1, value);
    VANTAREL_TRY(step(statement));
    return statement.column_int64(0) != 0;
}

Result<std::optional<std::string>> first_text(Connection& c, std::string_view text, std::string_view value) {
    Statement statement = VANTAREL_TRY(prepare(c, text));
    statement.bind(1, value);
    if (!VANTAREL_TRY(step(statement)) || statement.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

}  // namespace

Result<bool> move_rows_to_canonical_source(Connection& c, std::string_view old_id, std::string_view canonical) {
    const bool canonical_existed =
        VANTAREL_TRY(exists(c, "SELECT EXISTS (SELECT 1 FROM folder_sources WHERE id = ?)", canonical));
    if (!canonical_existed) {
        VANTAREL_TRY(sql(c.execute(
            "CREATE TEMP TABLE IF NOT EXISTS portable_source_repair_stage AS SELECT * FROM folder_sources WHERE 0")));
        VANTAREL_TRY(sql(c.execute("DELETE FROM temp.portable_source_repair_stage")));
        VANTAREL_TRY(run_bound(
            c, "INSERT INTO temp.portable_source_repair_stage SELECT * FROM folder_sources WHERE id = ?", {old_id}));
    }
    VANTAREL_TRY(move_source_references(c, old_id, canonical));
    // The deletion of the old row would drop these references by cascade or clear them; they move along
    // instead.
    VANTAREL_TRY(
        run_bound(c, "UPDATE OR IGNORE managed_global_references SET folder_source_id = ? WHERE folder_source_id = ?",
                  {canonical, old_id}));
    VANTAREL_TRY(run_bound(c, "UPDATE local_world_sync_entries SET folder_source_id = ? WHERE folder_source_id = ?",
                           {canonical, old_id}));
    return canonical_existed;
}

Result<void> replace_rekeyed_source_row(Connection& c, std::string_view old_id, std::string_view canonical,
                                        bool canonical_existed) {
    VANTAREL_TRY(
        run_bound(c,
                  "INSERT INTO portable_source_bindings (portable_source_id, platform, locator_native, locator_hash, "
                  "identity_kind, identity_value, available, updated_at) SELECT ?, platform, locator_native, "
                  "locator_hash, identity_kind, identity_value, available, updated_at FROM portable_source_bindings "
                  "WHERE portable_source_id = ? ON CONFLICT(portable_source_id) DO NOTHING",
                  {canonical, old_id}));
    VANTAREL_TRY(run_bound(c, "DELETE FROM portable_source_bindings WHERE portable_source_id = ?", {old_id}));
    // The old row goes before its copy comes: the locator hash is unique.
    VANTAREL_TRY(delete_source_row(c, old_id));
    if (canonical_existed) return {};
    return run_bound(c,
                     "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                     "identity_kind, identity_value, status, last_seen_at, revision, created_at, updated_at, managed, "
                     "source_kind, sync_owned, sync_new_count) SELECT ?, platform, locator_native, locator_hash, "
                     "display_name, identity_kind, identity_value, status, last_seen_at, revision, created_at, "
                     "updated_at, managed, source_kind, sync_owned, sync_new_count FROM "
                     "temp.portable_source_repair_stage",
                     {canonical});
}

Result<std::optional<std::string>> carry_source_version(Connection& c, std::string_view old_id,
                                                        std::string_view canonical) {
    VANTAREL_TRY(
        run_bound(c,
                  "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, "
                  "operation_id, payload_hash, vector_clock_json, tombstone, payload_json, updated_at) SELECT "
                  "'source', ?, lamport_clock, device_id, operation_id, payload_hash, vector_clock_json, tombstone, "
                  "payload_json, updated_at FROM portable_entity_versions WHERE entity_kind = 'source' AND "
                  "entity_id = ? ON CONFLICT(entity_kind, entity_id) DO NOTHING",
                  {canonical, old_id}));
    return first_text(
        c,
        "SELECT payload_json FROM portable_entity_versions WHERE entity_kind = 'source' AND entity_id = ? "
        "AND tombstone = 0 AND payload_json IS NOT NULL",
        canonical);
}

Result<std::vector<SourcePlacement>> source_placements(Connection& c, PlacementRows rows, std::string_view source) {
    std::vector<SourcePlacement> out;
    if (rows == PlacementRows::Posters) {
        for (auto& poster : VANTAREL_TRY(list_source_poster_placements(c, source)))
            out.push_back({std::move(poster.poster_id), std::move(poster.box_id)});
        return out;
    }
    Statement select =
        VANTAREL_TRY(prepare(c, "SELECT id, id FROM boxes WHERE folder_source_id = ? ORDER BY created_at, id"));
    select.bind(1, source);
    while (VANTAREL_TRY(step(select))) out.push_back({select.column_text(0), select.column_text(1)});
    return out;
}

Result<std::optional<std::string>> smallest_source_placement(Connection& c, std::string_view source,
                                                             bool automatic_only) {
    return first_text(c,
                      automatic_only
                          ? "SELECT min(id) FROM (SELECT id FROM boxes WHERE folder_source_id = ?1 AND "
                            "portable_placement_kind = 'automatic' UNION ALL SELECT box_id FROM source_wall_posters "
                            "WHERE folder_source_id = ?1 AND portable_placement_kind = 'automatic')"
                          : "SELECT min(id) FROM (SELECT id FROM boxes WHERE folder_source_id = ?1 UNION ALL SELECT "
                            "box_id FROM source_wall_posters WHERE folder_source_id = ?1)",
                      source);
}

Result<bool> source_has_shown_top_entry(Connection& c, std::string_view source) {
    return exists(c,
                  "SELECT EXISTS (SELECT 1 FROM managed_sync_entries WHERE folder_source_id = ? AND relative_depth = 1 "
                  "AND representation_suppressed = 0)",
                  source);
}

Result<void> rekey_box_to_automatic_placement(Connection& c, std::string_view box_id, std::string_view automatic_id) {
    VANTAREL_TRY(rekey_source_wall_poster_box(c, box_id, automatic_id));
    VANTAREL_TRY(run_bound(c, "UPDATE boxes SET id = ?, portable_placement_kind = 'automatic' WHERE id = ?",
                           {automatic_id, box_id}));
    // This device's references into the box follow its new id; left behind they would refuse the commit,
    // and the repair would fail at every start.
    return run_bound(c, "UPDATE workspace_source_refs SET box_id = ? WHERE box_id = ?", {automatic_id, box_id});
}

Result<void> move_poster_to_automatic_placement(Connection& c, std::string_view poster_id,
                                                std::string_view automatic_id) {
    return move_source_wall_poster_to_automatic_box(c, poster_id, automatic_id);
}

Result<void> set_placement_kind(Connection& c, PlacementRows rows, std::string_view row_id, std::string_view kind) {
    if (rows == PlacementRows::Posters) return set_source_wall_poster_placement_kind(c, row_id, kind);
    return run_bound(c, "UPDATE boxes SET portable_placement_kind = ? WHERE id = ?", {kind, row_id});
}

}  // namespace vantarel::storage
