/*
 * Carries the workspace rows across a replacement of the world tables by copying them into temp
 * tables and inserting them again afterwards. Both steps must run on the same connection, since
 * temp tables are visible only to the connection that made them. A row whose owner is gone by then
 * is dropped together with the copies.
 */
#include "storage/database/workspace_rows_aside.hpp"

namespace vantarel::storage {
namespace {

// The drops come first because a copy left on this connection would make CREATE fail. CREATE TABLE
// AS takes over no foreign keys, so deleting rooms or boxes cannot cascade into the copies.
constexpr const char* kKeepAside =
    "DROP TABLE IF EXISTS temp.kept_workspace_recovery_drafts;"
    "DROP TABLE IF EXISTS temp.kept_workspace_items;"
    "DROP TABLE IF EXISTS temp.kept_workspace_sessions;"
    "DROP TABLE IF EXISTS temp.kept_workspace_source_refs;"
    "CREATE TEMP TABLE kept_workspace_source_refs AS SELECT * FROM main.workspace_source_refs;"
    "CREATE TEMP TABLE kept_workspace_sessions AS SELECT * FROM main.workspace_sessions;"
    "CREATE TEMP TABLE kept_workspace_items AS SELECT * FROM main.workspace_items;"
    "CREATE TEMP TABLE kept_workspace_recovery_drafts AS SELECT * FROM main.workspace_recovery_drafts;";

// A row the replacement left in place (its owner was never deleted) is kept as it is.
constexpr const char* kPutBack = R"sql(
INSERT OR IGNORE INTO main.workspace_source_refs
    SELECT preserved.* FROM temp.kept_workspace_source_refs preserved
    WHERE EXISTS (SELECT 1 FROM main.boxes WHERE id = preserved.box_id);
INSERT OR IGNORE INTO main.workspace_sessions
    SELECT preserved.* FROM temp.kept_workspace_sessions preserved
    WHERE EXISTS (SELECT 1 FROM main.rooms WHERE id = preserved.room_id);
INSERT OR IGNORE INTO main.workspace_items
    SELECT preserved.* FROM temp.kept_workspace_items preserved
    WHERE EXISTS (SELECT 1 FROM main.rooms WHERE id = preserved.room_id);
INSERT OR IGNORE INTO main.workspace_recovery_drafts
    SELECT preserved.* FROM temp.kept_workspace_recovery_drafts preserved
    WHERE EXISTS (SELECT 1 FROM main.workspace_items WHERE id = preserved.workspace_item_id);
DROP TABLE temp.kept_workspace_recovery_drafts;
DROP TABLE temp.kept_workspace_items;
DROP TABLE temp.kept_workspace_sessions;
DROP TABLE temp.kept_workspace_source_refs;
)sql";

}  // namespace

SqlResult<void> keep_workspace_rows_aside(Connection& connection) { return connection.execute(kKeepAside); }

// Call this once rooms and boxes are filled again, as the owner checks read them. Items go in
// before drafts, because a draft returns only if its item is already in the main table.
SqlResult<void> put_workspace_rows_back(Connection& connection) { return connection.execute(kPutBack); }

}  // namespace vantarel::storage
