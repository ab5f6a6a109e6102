#pragma once
// Removing a synchronised entity's rows when its deletion wins: its own row and the world rows that
// belong to it. Inside the caller's transaction; Database for a failing statement.

#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct EntityRowsToRemove {
    std::string_view quoted_table;  // the entity's table, a quoted identifier of the kind map
    std::string_view entity_id;
    std::optional<std::string_view> link_kind;      // the kind of its world_standard_links rows, if it has any
    std::optional<std::string_view> identity_kind;  // the kind of its world_standard_identities row, if any
};

Result<void> remove_entity_rows(Connection& c, const EntityRowsToRemove& entity);

}  // namespace vantarel::storage
