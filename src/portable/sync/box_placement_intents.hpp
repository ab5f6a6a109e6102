#pragma once
// Boxes that came from other devices are kept as intents (the placement the winning version asks for)
// apart from the box rows this device shows. Materialising a room starts again from all of its intents:
// the greatest version first gets its desired cell, the others the nearest free floor cell, and an
// intent that fits nowhere has no box row until space frees up. Displacements between concurrent
// versions are recorded as "box_placement" conflicts.

#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// Inside the caller's transaction. PortableWorkspaceDependencyPending when the room does not exist;
// InvalidWorkspaceMetadata for an intent row whose clock, payload, size or source kind cannot be read.
Result<void> apply_box_placement_intents(storage::Connection& connection, std::string_view room_id);

// A new conflict row (INSERT OR IGNORE); `resolved_at` none leaves it open.
Result<void> record_sync_conflict(storage::Connection& connection, std::string_view entity_kind,
                                  std::string_view entity_id, std::string_view winning_operation_id,
                                  std::string_view losing_operation_id,
                                  const std::optional<std::string>& losing_payload_json,
                                  std::optional<std::int64_t> resolved_at);

}  // namespace vantarel::portable::sync
