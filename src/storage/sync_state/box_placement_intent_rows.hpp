#pragma once
// `portable_box_placement_intents`: the placement the winning version of each box from another device
// asks for, kept apart from the box rows this device shows, with that version and its payload. Inside
// the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// An intent as stored, with the kind of the source its box shows.
struct StoredBoxPlacementIntent {
    std::string entity_id;
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
    std::string payload_json;
    std::string size_preset;
    std::string source_kind;
    std::int64_t desired_grid_x = 0;
    std::int64_t desired_grid_y = 0;
    std::int64_t desired_grid_z = 0;
    std::int64_t desired_rotation_quarter_turns = 0;
};

// The intents of the room whose source is registered here, in stored order.
Result<std::vector<StoredBoxPlacementIntent>> read_room_box_intents(Connection& c, std::string_view room_id);

// Every column of an intent as one version writes it.
struct BoxPlacementIntentRow {
    std::string_view entity_id;
    std::string_view room_id;
    std::string_view folder_source_id;
    std::string_view placement_kind;
    std::string_view size_preset;
    std::int64_t grid_x = 0;
    std::int64_t grid_y = 0;
    std::int64_t grid_z = 0;
    std::int64_t rotation_quarter_turns = 0;
    std::int64_t lamport_clock = 0;
    std::string_view device_id;
    std::string_view operation_id;
    std::string_view vector_clock_json;
    std::string_view payload_json;
};

// The entity id and payload of every intent whose box shows source `source_id`.
struct BoxPlacementIntentPayload {
    std::string entity_id;
    std::string payload_json;
};
Result<std::vector<BoxPlacementIntentPayload>> box_placement_intent_payloads_of_source(Connection& c,
                                                                                       std::string_view source_id);

// The intent's box shows source `new_source_id` and the intent carries `payload` from now on.
Result<void> replace_box_placement_intent_payload(Connection& c, std::string_view entity_id,
                                                  std::string_view new_source_id, std::string_view payload,
                                                  std::int64_t now);

// Writes intents on one connection, each statement prepared once; the schema must not change while it
// lives.
class BoxPlacementIntentRows {
public:
    explicit BoxPlacementIntentRows(Connection& connection) : connection_(connection) {}
    // A new row is stored as materialised. A replaced row keeps its flag unless `materialized_again`.
    Result<void> upsert(const BoxPlacementIntentRow& row, bool materialized_again);
    Result<void> remove(std::string_view entity_id);

private:
    Connection& connection_;
    std::optional<Statement> upsert_, upsert_materialized_, remove_;
};

// Whether the box of the intent stands as a row here.
Result<void> set_box_intent_materialized(Connection& c, std::string_view entity_id, bool materialized);

// The room the box's intent asks for.
Result<std::optional<std::string>> find_box_intent_room(Connection& c, std::string_view entity_id);

// The room of the box's intent, else of its row.
Result<std::optional<std::string>> find_box_intent_or_row_room(Connection& c, std::string_view box_id);

}  // namespace vantarel::storage
