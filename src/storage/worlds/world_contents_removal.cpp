#include "storage/worlds/world_contents_removal.hpp"

#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
namespace {

Result<void> for_world(Connection& c, std::string_view text, std::string_view world_id) {
    auto statement = VANTAREL_TRY(prepare(c, text));
    statement.bind(1, world_id);
    return run(statement);
}

Result<void> forget_unshown_sources(Connection& c, const WorldContentsRemoval& r) {
    auto forget = VANTAREL_TRY(prepare(
        c, "DELETE FROM folder_sources WHERE id = ? AND NOT EXISTS ( SELECT 1 FROM boxes WHERE folder_source_id = ? ) "
           "AND NOT EXISTS ( SELECT 1 FROM source_wall_posters WHERE folder_source_id = ? )"));
    auto aliases = VANTAREL_TRY(
        prepare(c, "DELETE FROM portable_source_aliases WHERE alias_source_id = ? OR canonical_source_id = ?"));
    for (const std::string& id : r.source_ids) {
        VANTAREL_TRY(sql(forget.reset()));
        forget.bind(1, id).bind(2, id).bind(3, id);
        VANTAREL_TRY(run(forget));
        // A source that stays keeps its aliases, or a change naming it would make a second source.
        if (c.changes() == 0 || r.aliases == IdentityAliases::Keep) continue;
        VANTAREL_TRY(sql(aliases.reset()));
        aliases.bind(1, id).bind(2, id);
        VANTAREL_TRY(run(aliases));
    }
    return {};
}

}  // namespace

Result<void> remove_world_contents(Connection& c, const WorldContentsRemoval& r) {
    // Wall-mounted sources and posters hold their segments, boxes and containers hold the world.
    VANTAREL_TRY(for_world(
        c, "DELETE FROM source_wall_posters WHERE segment_id IN ( SELECT id FROM plan_segments WHERE room_id = ? )",
        r.world_id));
    VANTAREL_TRY(for_world(
        c, "DELETE FROM wall_posters WHERE segment_id IN ( SELECT id FROM plan_segments WHERE room_id = ? )",
        r.world_id));
    if (r.aliases == IdentityAliases::Remove)
        VANTAREL_TRY(for_world(c,
                               "DELETE FROM portable_placement_aliases WHERE canonical_placement_id IN ( SELECT id "
                               "FROM boxes WHERE room_id = ? )",
                               r.world_id));
    VANTAREL_TRY(for_world(c, "DELETE FROM boxes WHERE room_id = ?", r.world_id));
    VANTAREL_TRY(for_world(c, "DELETE FROM cabinets WHERE room_id = ?", r.world_id));

    if (r.revision) {
        auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM rooms WHERE id = ? AND revision = ?"));
        remove.bind(1, r.world_id).bind(2, *r.revision);
        VANTAREL_TRY(run_at_revision(c, remove));
    } else {
        VANTAREL_TRY(for_world(c, "DELETE FROM rooms WHERE id = ?", r.world_id));
    }
    return forget_unshown_sources(c, r);
}

Result<std::vector<std::string>> sources_of_world(Connection& c, std::string_view world_id) {
    auto shown = VANTAREL_TRY(prepare(
        c, "SELECT folder_source_id FROM boxes WHERE room_id = ?1 UNION SELECT posters.folder_source_id FROM "
           "source_wall_posters posters JOIN plan_segments segments ON segments.id = posters.segment_id WHERE "
           "segments.room_id = ?1 UNION SELECT id AS folder_source_id FROM folder_sources WHERE storage_scope = "
           "'local_world' AND local_world_id = ?1"));
    shown.bind(1, world_id);
    std::vector<std::string> ids;
    while (VANTAREL_TRY(step(shown))) ids.push_back(VANTAREL_TRY(RowColumns(shown).text("folder_source_id")));
    return ids;
}

}  // namespace vantarel::storage
