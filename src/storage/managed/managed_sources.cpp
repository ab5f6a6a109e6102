#include "storage/managed/managed_sources.hpp"

#include <vector>

#include "json/describe.hpp"
#include "storage/boxes/box_rows.hpp"
#include "storage/boxes/box_source_rows.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/transaction.hpp"
#include "storage/database/validation.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

Result<std::vector<std::string>> column_texts(Connection& c, std::string_view query, std::string_view bound) {
    auto statement = VANTAREL_TRY(sql(c.prepare(query)));
    statement.bind(1, bound);
    std::vector<std::string> out;
    while (VANTAREL_TRY(sql(statement.step()))) out.push_back(statement.column_text(0));
    return out;
}

Result<void> run_for_source(Connection& c, std::string_view text, std::string_view source_id) {
    auto statement = VANTAREL_TRY(sql(c.prepare(text)));
    statement.bind(1, source_id);
    return sql(statement.run());
}

struct ManagedTopLevelSource {
    std::string id;
    records::SourceKind kind = records::SourceKind::Directory;
    bool suppressed = false;
};

Result<bool> materialize_in_transaction(Connection& c, std::string_view fallback_world) {
    if (VANTAREL_TRY(sql(c.query_int64("SELECT COUNT(*) FROM rooms"))).value_or(0) == 0) return false;

    auto config = VANTAREL_TRY(sql(c.prepare(
        "SELECT home_room_id, landing_grid_x, landing_grid_z FROM managed_sync_config WHERE id = 1")));
    LandingSearch search{std::string(fallback_world), rules::Cell{4, 4}, std::nullopt};
    if (VANTAREL_TRY(sql(config.step()))) {
        if (!config.column_is_null(0)) search.world_id = config.column_text(0);
        search.landing = {VANTAREL_TRY(read_i32_column(config, "landing_grid_x")),
                          VANTAREL_TRY(read_i32_column(config, "landing_grid_z"))};
    }

    auto listed = VANTAREL_TRY(sql(c.prepare(
        "SELECT DISTINCT s.id, s.source_kind, COALESCE(g.representation_suppressed, 0) FROM managed_sync_entries e "
        "JOIN folder_sources s ON s.id = e.folder_source_id LEFT JOIN managed_global_references g "
        "ON g.folder_source_id = s.id AND g.world_id = ?1 WHERE e.relative_depth = 1 AND s.storage_scope = 'portable' "
        "ORDER BY s.id")));
    listed.bind(1, search.world_id);
    std::vector<ManagedTopLevelSource> sources;
    while (VANTAREL_TRY(sql(listed.step()))) {
        auto kind = json::from_wire_name<records::SourceKind>(listed.column_text(1));
        if (!kind) return Unexpected(CoreError(ErrorKind::CorruptData));
        sources.push_back({listed.column_text(0), *kind, listed.column_int64(2) != 0});
    }

    bool created = false;
    const std::int64_t now = now_unix_millis();
    for (const ManagedTopLevelSource& source : sources) {
        if (source.suppressed) continue;
        if (!VANTAREL_TRY(source_is_shown(c, source.id))) {
            const rules::Cell cell = VANTAREL_TRY(find_free_landing_cell(c, search, source.kind));
            NewBoxRow row;
            row.id = util::Uuid::new_v7().to_string();
            row.room_id = search.world_id;
            row.folder_source_id = source.id;
            row.color = std::string(kManagedBoxColor);
            row.grid_x = cell.x;
            row.grid_z = cell.z;
            row.created_at = row.updated_at = now;
            row.portable_placement_kind = "automatic";
            VANTAREL_TRY(sql(insert_box_row(c, row)));
            created = true;
        }
        VANTAREL_TRY(reference_source_box_worlds(c, source.id, now));
    }
    return created;
}

}  // namespace

Result<void> delete_managed_source_with_objects(Connection& c, std::string_view source_id,
                                                LocalContentChanges& changes) {
    for (auto& id : VANTAREL_TRY(list_source_box_ids(c, source_id))) changes.removed_box_ids.insert(std::move(id));
    for (auto& id :
         VANTAREL_TRY(column_texts(c, "SELECT id FROM source_wall_posters WHERE folder_source_id = ?", source_id)))
        changes.removed_poster_ids.insert(std::move(id));
    VANTAREL_TRY(run_for_source(c, "DELETE FROM source_wall_posters WHERE folder_source_id = ?", source_id));
    VANTAREL_TRY(remove_source_boxes(c, source_id));
    return run_for_source(c, "DELETE FROM folder_sources WHERE id = ?", source_id);
}

Result<bool> materialize_managed_sources(const LocalState& state, std::string_view world_id) {
    if (!state.managed_root) return false;
    DatabasePool& pool = *state.database;
    VANTAREL_TRY(ensure_managed_sync_config(pool));
    auto transaction = VANTAREL_TRY(begin_storage_transaction(pool, "materialize_managed_sources", "begin", ""));
    auto outcome = transaction.run([world = std::string(world_id)](Connection& c) -> SqlResult<Result<bool>> {
        return materialize_in_transaction(c, world);
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    const bool created = VANTAREL_TRY(std::move(*outcome));
    VANTAREL_TRY(commit_storage_transaction(std::move(transaction), "materialize_managed_sources", "commit", ""));
    return created;
}

Result<std::vector<ManagedTopLevelSourcePath>> read_managed_top_level_source_paths(DatabasePool& pool) {
    using Paths = std::vector<ManagedTopLevelSourcePath>;
    auto read = pool.run([](Connection& c) -> SqlResult<Result<Paths>> {
                        auto rows = c.prepare(
                            "SELECT DISTINCT sources.id, sources.platform, sources.locator_native FROM "
                            "managed_sync_entries entries JOIN folder_sources sources ON sources.id = "
                            "entries.folder_source_id WHERE entries.relative_depth = 1 AND sources.storage_scope = "
                            "'portable' AND sources.managed = 1 AND sources.status = 'available'");
                        if (!rows) return Unexpected(std::move(rows).error());
                        Paths out;
                        for (;;) {
                            auto stepped = rows->step();
                            if (!stepped) return Unexpected(std::move(stepped).error());
                            if (!*stepped) break;
                            const RowColumns columns(*rows);
                            auto platform = columns.text("platform");
                            if (!platform) return Result<Paths>(Unexpected(std::move(platform).error()));
                            if (rows->column_class(2) != Statement::StorageClass::Blob &&
                                rows->column_class(2) != Statement::StorageClass::Text)
                                return Result<Paths>(
                                    Unexpected(CoreError::database(SqlFailure::layer("locator_native is not bytes"))));
                            const auto native = rows->column_blob(2);
                            auto path = decode_native_locator(
                                *platform, std::string_view(reinterpret_cast<const char*>(native.data()), native.size()));
                            if (!path) return Result<Paths>(Unexpected(std::move(path).error()));
                            auto id = columns.text("id");
                            if (!id) return Result<Paths>(Unexpected(std::move(id).error()));
                            out.push_back({std::move(*id), std::move(*path)});
                        }
                        return Result<Paths>(std::move(out));
                    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(*read);
}

Result<void> record_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                      bool suppressed, std::int64_t now) {
    auto reference = VANTAREL_TRY(prepare(
        c, "INSERT INTO managed_global_references (folder_source_id, world_id, representation_suppressed, created_at, "
           "updated_at) VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(folder_source_id, world_id) DO UPDATE SET "
           "representation_suppressed = excluded.representation_suppressed, updated_at = excluded.updated_at"));
    reference.bind(1, source_id).bind(2, world_id).bind(3, suppressed ? 1 : 0).bind(4, now);
    return run(reference);
}

}  // namespace vantarel::storage
