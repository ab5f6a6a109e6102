#include "storage/workspace_session/workspace_rows_aside.hpp"

#include <string>

namespace vantarel::storage {
namespace {

// Each kept table, in the order its rows go back, with the owner a row needs to go back.
struct KeptTable {
    std::string_view table;
    std::string_view owner_column;
    std::string_view owner_table;
};

constexpr KeptTable kKept[] = {
    {"workspace_source_refs", "box_id", "boxes"},
    {"workspace_sessions", "room_id", "rooms"},
    {"workspace_items", "room_id", "rooms"},
    {"workspace_recovery_drafts", "workspace_item_id", "workspace_items"},
};

}  // namespace

SqlResult<void> keep_workspace_rows_aside(Connection& connection, RowsAside where) {
    std::string script;
    for (const KeptTable& kept : kKept) {
        const std::string name = kept_table_name(where, kept.table);
        script += "DROP TABLE IF EXISTS " + name + ";CREATE TABLE " + name + " AS SELECT * FROM main." +
                  std::string(kept.table) + ";";
    }
    return connection.execute(script);
}

// A row the replacement left in place (its owner was never deleted) is kept as it is.
SqlResult<void> put_workspace_rows_back(Connection& connection, RowsAside where) {
    std::string script;
    for (const KeptTable& kept : kKept) {
        script += "INSERT OR IGNORE INTO main." + std::string(kept.table) + " SELECT preserved.* FROM " +
                  kept_table_name(where, kept.table) + " preserved WHERE EXISTS (SELECT 1 FROM main." +
                  std::string(kept.owner_table) + " WHERE id = preserved." + std::string(kept.owner_column) + ");";
    }
    for (const KeptTable& kept : kKept) script += "DROP TABLE " + kept_table_name(where, kept.table) + ";";
    return connection.execute(script);
}

}  // namespace vantarel::storage
