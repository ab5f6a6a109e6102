#pragma once
// The outbox of local changes still to publish: one row per entity, written by the schema's triggers in
// the transaction of each edit, and by the repairs through enqueue_outbox_entry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/workspace/outbox.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/outbox_rows.hpp"

namespace vantarel::portable::sync {

// Records the entity as the triggers do (a new row at generation 1, or the row's tombstone replaced and
// its generation raised), whatever suppress_outbox says.
Result<void> enqueue_outbox_entry(storage::Connection& connection, std::string_view entity_kind,
                                  std::string_view entity_id, bool tombstone, std::int64_t now_millis);

using OutboxEntry = storage::OutboxRow;

// At most `limit` rows, oldest queue position first.
Result<std::vector<OutboxEntry>> read_outbox_entries(storage::Connection& connection, std::int64_t limit);

// Retires the published rows, each unless it was recorded again after it was packed. `last_position`
// is the highest queue position packed, when the caller knows it (storage::retire_outbox_rows).
Result<void> retire_outbox_entries(storage::Connection& connection,
                                   const std::vector<records::workspace::OutboxGeneration>& packed,
                                   std::optional<std::int64_t> last_position);

}  // namespace vantarel::portable::sync
