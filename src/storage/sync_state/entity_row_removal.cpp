#include "storage/sync_state/entity_row_removal.hpp"

#include <string>

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
namespace {

Result<void> delete_by_kind_and_id(Connection& c, std::string_view sql, std::string_view kind, std::string_view id) {
    Statement statement = VANTAREL_TRY(prepare(c, sql));
    statement.bind(1, kind).bind(2, id);
    return run(statement);
}

}  // namespace

Result<void> remove_entity_rows(Connection& c, const EntityRowsToRemove& entity) {
    Statement row = VANTAREL_TRY(prepare(c, "DELETE FROM " + std::string(entity.quoted_table) + " WHERE id = ?"));
    row.bind(1, entity.entity_id);
    VANTAREL_TRY(run(row));
    if (entity.link_kind)
        VANTAREL_TRY(delete_by_kind_and_id(c,
                                           "DELETE FROM world_standard_links WHERE entity_kind = ? AND entity_id = ?",
                                           *entity.link_kind, entity.entity_id));
    if (entity.identity_kind)
        VANTAREL_TRY(
            delete_by_kind_and_id(c, "DELETE FROM world_standard_identities WHERE entity_kind = ? AND entity_id = ?",
                                  *entity.identity_kind, entity.entity_id));
    return {};
}

}  // namespace vantarel::storage
