#pragma once
// `sync_conflicts`: one row for each time two devices' versions of an entity (or of a box's cell) met
// and one of them lost. Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct NewSyncConflict {
    std::string_view entity_kind;
    std::string_view entity_id;
    std::string_view winning_operation_id;
    std::string_view losing_operation_id;
    std::optional<std::string_view> losing_payload_json;
    std::int64_t detected_at = 0;
    bool resolved = true;  // resolved when detected; false leaves it open
};

// A new row under a new id; a row already there for the same key stays as it is.
// Crypto when no id can be drawn.
Result<void> insert_sync_conflict(Connection& c, const NewSyncConflict& conflict);

// The conflicts not resolved yet.
Result<std::int64_t> count_unresolved_conflicts(Connection& c);

// Closes the open conflicts of the entity, of every kind.
Result<void> resolve_entity_conflicts(Connection& c, std::string_view entity_id, std::int64_t now);

// Closes the open "box_placement" conflicts of the box.
Result<void> resolve_box_placement_conflicts(Connection& c, std::string_view box_id, std::int64_t now);

}  // namespace vantarel::storage
