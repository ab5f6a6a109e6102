#pragma once
// The `portable_workspace_outbox` table: one row per entity with local changes still to publish, written
// by the schema's triggers in each edit's transaction and by the repairs here. Inside the caller's
// transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/workspace/outbox.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct OutboxRow {
    std::string entity_kind;
    std::string entity_id;
    bool tombstone = false;
    std::int64_t generation = 0;
    std::int64_t queue_position = 0;  // the row id: rows are numbered in the order they were first recorded
};

// A new row at generation 1, or the row's tombstone flag replaced and its generation raised, as the
// triggers record an edit.
Result<void> enqueue_outbox_row(Connection& c, std::string_view entity_kind, std::string_view entity_id, bool tombstone,
                                std::int64_t now_millis);

Result<std::int64_t> count_outbox_entries(Connection& c);

// Empties the outbox, as after a projection rebuilt from other devices' changes.
Result<void> clear_outbox(Connection& c);

// At most `limit` rows, oldest queue position first.
Result<std::vector<OutboxRow>> read_outbox_rows(Connection& c, std::int64_t limit);

// Deletes each named row whose generation is still the one given; a row recorded again meanwhile stays.
// `last_position`, when known, is the highest queue position among the packed rows, which were then the
// first rows of the queue: positions are never used again, so the rows up to it can only be packed ones,
// and when their number and generations are still the packed ones, one range delete retires them all.
Result<void> retire_outbox_rows(Connection& c, std::span<const records::workspace::OutboxGeneration> packed,
                                std::optional<std::int64_t> last_position);

}  // namespace vantarel::storage
