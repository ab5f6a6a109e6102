/*
 * Fetches the two rows that lead from an open item to its file: the item row gives the object id
 * and an optional reference id, and those two are the keys of the reference lookup. Each lookup is
 * a separate run on the pool.
 */
#include "storage/workspace_session/workspace_item_sources.hpp"

#include "storage/database/pool_work.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<WorkspaceItemSource> load_workspace_item_source(DatabasePool& pool, std::string_view item_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<WorkspaceItemSource> {
        auto statement = VANTAREL_TRY(prepare(c, "SELECT item_kind, object_id, source_ref FROM workspace_items WHERE id = ?"));
        statement.bind(1, item_id);
        if (!VANTAREL_TRY(step(statement))) return fail(ErrorKind::NotFound);
        WorkspaceItemSource item;
        item.item_kind = statement.column_text(0);
        item.object_id = statement.column_text(1);
        // NULL stays an empty optional, which keeps "no reference" distinct from any stored text.
        if (!statement.column_is_null(2)) item.source_ref = statement.column_text(2);
        return item;
    });
}

Result<std::optional<WorkspaceSourceRef>> load_workspace_source_ref(DatabasePool& pool, std::string_view ref_id,
                                                                    std::string_view box_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<std::optional<WorkspaceSourceRef>> {
        // Both keys must match, so a reference that belongs to another box comes back as none.
        auto statement = VANTAREL_TRY(prepare(
            c, "SELECT platform, relative_locator_native FROM workspace_source_refs WHERE id = ? AND box_id = ?"));
        statement.bind(1, ref_id).bind(2, box_id);
        if (!VANTAREL_TRY(step(statement))) return std::optional<WorkspaceSourceRef>();
        // Copied byte for byte, without any text conversion.
        const auto locator = statement.column_blob(1);
        return std::optional<WorkspaceSourceRef>(
            WorkspaceSourceRef{statement.column_text(0), std::string(locator.begin(), locator.end())});
    });
}

}  // namespace vantarel::storage
