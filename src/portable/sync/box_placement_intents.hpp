#pragma once
// Boxes that came from other devices are kept as intents (the placement the winning version asks for)
// apart from the box rows this device shows. Materialising a room starts again from all of its intents:
// the greatest version first gets its desired cell, the others the nearest free floor cell, and an
// intent that fits nowhere has no box row until space frees up. Displacements between concurrent
// versions are recorded as "box_placement" conflicts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"

namespace vantarel::portable::sync {

// Inside the caller's transaction. PortableWorkspaceDependencyPending when the room does not exist;
// InvalidWorkspaceMetadata for an intent row whose clock, payload, size or source kind cannot be read.
Result<void> apply_box_placement_intents(storage::Connection& connection, std::string_view room_id);

// The desired placement one box mutation carries.
struct BoxPlacementIntent {
    std::string_view entity_id;
    std::string_view room_id;
    std::string_view folder_source_id;
    std::string_view placement_kind;  // "automatic" or "explicit"
    std::string_view size_preset;
    std::int64_t grid_x = 0;
    std::int64_t grid_y = 0;
    std::int64_t grid_z = 0;
    std::int64_t rotation_quarter_turns = 0;
};

// Writes or replaces the intent with the envelope's version and the canonical clock and payload texts.
// A new row is stored as materialised. A replaced row keeps its flag unless `materialized_again` (this
// device's own publication, whose box row already stands).
Result<void> upsert_box_placement_intent(storage::Connection& connection, const BoxPlacementIntent& intent,
                                         const records::workspace::ChangeEnvelope& envelope,
                                         std::string_view clock_json, std::string_view payload_json,
                                         bool materialized_again);

// The same for many intents on one connection, each statement prepared once; the schema must not change
// while it lives.
class BoxPlacementIntentWriter {
public:
    explicit BoxPlacementIntentWriter(storage::Connection& connection) : rows_(connection) {}
    Result<void> upsert(const BoxPlacementIntent& intent, const records::workspace::ChangeEnvelope& envelope,
                        std::string_view clock_json, std::string_view payload_json, bool materialized_again);
    Result<void> remove(std::string_view entity_id);

private:
    storage::BoxPlacementIntentRows rows_;
};

// A new conflict row detected now; one already recorded under the same key stays as it is. An open one
// (`resolved` false) waits for its box to find a cell.
Result<void> record_sync_conflict(storage::Connection& connection, std::string_view entity_kind,
                                  std::string_view entity_id, std::string_view winning_operation_id,
                                  std::string_view losing_operation_id,
                                  const std::optional<std::string>& losing_payload_json, bool resolved = true);

}  // namespace vantarel::portable::sync
