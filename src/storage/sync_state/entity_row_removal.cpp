/*
 * Deletes an entity's own row by id, then its world links and its standard identity where the
 * caller names a kind for them.
 */
#include "storage/sync_state/sync_state.hpp"

#include <string>

#include "storage/database/database.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
Result<void> remove_entity_rows(Connection& c, const EntityRowsToRemove& entity) {
    // An identifier cannot be bound as a parameter, so the table name is joined in as given and
    // must arrive already quoted.
    Statement row = VANTAREL_TRY(prepare(c, "DELETE FROM " + std::string(entity.quoted_table) + " WHERE id = ?"));
    row.bind(1, entity.entity_id);
    VANTAREL_TRY(run(row));
    if (entity.link_kind) VANTAREL_TRY(remove_entity_world_links(c, *entity.link_kind, entity.entity_id));
    if (entity.identity_kind) VANTAREL_TRY(remove_entity_standard_identity(c, *entity.identity_kind, entity.entity_id));
    return {};
}

}  // namespace vantarel::storage
