#include "storage/sync_state/device_rows_aside.hpp"

#include <string>

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
namespace {

std::string kept_references(RowsAside where) {
    return std::string(rows_aside_schema(where)) + ".kept_managed_global_references";
}

}  // namespace

Result<void> keep_device_rows_aside(Connection& c, RowsAside where) {
    VANTAREL_TRY(sql(keep_workspace_rows_aside(c, where)));
    const std::string kept = kept_references(where);
    return sql(
        c.execute("DROP TABLE IF EXISTS temp.kept_source_bindings;"
                  "DROP TABLE IF EXISTS " +
                  kept +
                  ";"
                  "CREATE TEMP TABLE kept_source_bindings AS SELECT * FROM main.portable_source_bindings;"
                  "CREATE TABLE " +
                  kept + " AS SELECT * FROM main.managed_global_references;"));
}

Result<void> put_source_bindings_back(Connection& c) {
    return sql(
        c.execute("INSERT OR IGNORE INTO main.portable_source_bindings SELECT * FROM temp.kept_source_bindings;"
                  "DROP TABLE temp.kept_source_bindings;"));
}

Result<void> put_device_rows_back(Connection& c, RowsAside where) {
    VANTAREL_TRY(sql(put_workspace_rows_back(c, where)));
    const std::string kept = kept_references(where);
    return sql(c.execute(
        "DELETE FROM main.portable_source_bindings WHERE portable_source_id NOT IN (SELECT id FROM main.folder_sources);"
        "INSERT OR IGNORE INTO main.managed_global_references SELECT kept.* FROM " +
        kept +
        " kept "
        "    WHERE EXISTS (SELECT 1 FROM main.folder_sources WHERE id = kept.folder_source_id) "
        "    AND EXISTS (SELECT 1 FROM main.rooms WHERE id = kept.world_id);"
        "DROP TABLE " +
        kept + ";"));
}

Result<bool> device_rows_wait_in_database(Connection& c) {
    Statement found = VANTAREL_TRY(prepare(c,
                                           "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND "
                                           "name = 'kept_managed_global_references'"));
    VANTAREL_TRY(step(found));
    return found.column_int64(0) > 0;
}

}  // namespace vantarel::storage
