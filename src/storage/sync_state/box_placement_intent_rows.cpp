/*
 * Reads and writes the rows of `portable_box_placement_intents`, each call with its own short
 * statement except for upsert and remove, which keep theirs prepared between calls. An upsert
 * stores one whole version of an intent, and the free functions then change single aspects of it:
 * the materialised flag, or the source together with its payload. Room lookups go through one
 * shared helper that treats a missing row and a NULL column alike. No transaction is opened here,
 * so several of these calls become one atomic change only through the caller's.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

// Runs a query with one bound text and returns the first column of its first row. Further rows are
// not read, so a query that can match several has to limit or order them itself.
Result<std::optional<std::string>> first_text(Connection& c, std::string_view sql, std::string_view bound) {
    Statement select = VANTAREL_TRY(prepare(c, sql));
    select.bind(1, bound);
    // The order of the two tests matters: a column may be looked at only after the step has
    // produced a row.
    if (!VANTAREL_TRY(step(select)) || select.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(select.column_text(0));
}

}  // namespace

// The inner join drops an intent whose `folder_source_id` has no row in `folder_sources`, so the
// result can be shorter than the room's intents. A room without intents gives an empty vector, not
// an error.
Result<std::vector<StoredBoxPlacementIntent>> read_room_box_intents(Connection& c, std::string_view room_id) {
    Statement select = VANTAREL_TRY(prepare(
        c,
        "SELECT i.entity_id, i.lamport_clock, i.device_id, i.operation_id, i.vector_clock_json, i.payload_json,\n"
        "    i.size_preset, s.source_kind, i.desired_grid_x, i.desired_grid_y, i.desired_grid_z,\n"
        "    i.desired_rotation_quarter_turns\n"
        "FROM portable_box_placement_intents i JOIN folder_sources s ON s.id = i.folder_source_id\n"
        "WHERE i.room_id = ?"));
    select.bind(1, room_id);
    std::vector<StoredBoxPlacementIntent> intents;
    while (VANTAREL_TRY(step(select))) {
        // Filled by position: the selected columns stand in the same order as the fields of
        // StoredBoxPlacementIntent, so a column added to one must be added at the same place in
        // the other.
        intents.push_back({select.column_text(0), select.column_int64(1), select.column_text(2), select.column_text(3),
                           select.column_text(4), select.column_text(5), select.column_text(6), select.column_text(7),
                           select.column_int64(8), select.column_int64(9), select.column_int64(10),
                           select.column_int64(11)});
    }
    return intents;
}

// Inserts the intent or overwrites the one with the same `entity_id`. The flag matters only on
// overwriting: a row with materialized = 0 stays at 0 when `materialized_again` is false and
// becomes 1 when it is true, while a new row starts at 1 either way.
Result<void> BoxPlacementIntentRows::upsert(const BoxPlacementIntentRow& row, bool materialized_again) {
    // The two cases differ in SQL text, so each has its own slot and is prepared at its first use.
    std::optional<Statement>& slot = materialized_again ? upsert_materialized_ : upsert_;
    if (!slot) {
        const std::string sql =
            "INSERT INTO portable_box_placement_intents (entity_id, room_id, folder_source_id, placement_kind, size_preset,\n"
            "    desired_grid_x, desired_grid_y, desired_grid_z, desired_rotation_quarter_turns, lamport_clock, device_id,\n"
            "    operation_id, vector_clock_json, payload_json, materialized, updated_at)\n"
            "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)\n"
            "ON CONFLICT(entity_id) DO UPDATE SET room_id = excluded.room_id, folder_source_id = excluded.folder_source_id,\n"
            "    placement_kind = excluded.placement_kind, size_preset = excluded.size_preset,\n"
            "    desired_grid_x = excluded.desired_grid_x, desired_grid_y = excluded.desired_grid_y,\n"
            "    desired_grid_z = excluded.desired_grid_z,\n"
            "    desired_rotation_quarter_turns = excluded.desired_rotation_quarter_turns,\n"
            "    lamport_clock = excluded.lamport_clock, device_id = excluded.device_id,\n"
            "    operation_id = excluded.operation_id, vector_clock_json = excluded.vector_clock_json,\n"
            "    payload_json = excluded.payload_json, " +
            std::string(materialized_again ? "materialized = 1, " : "") + "updated_at = excluded.updated_at";
        // If preparing fails, the function returns before the slot is filled, and the next call
        // tries again.
        slot.emplace(VANTAREL_TRY(prepare(connection_, sql)));
    }
    // Every run ends in run_and_release, which resets the statement and clears its bindings.
    Statement& upsert = *slot;
    // The row's texts are the caller's until the run is over: bound without copies.
    upsert.bind_unowned(1, row.entity_id)
        .bind_unowned(2, row.room_id)
        .bind_unowned(3, row.folder_source_id)
        .bind_unowned(4, row.placement_kind)
        .bind_unowned(5, row.size_preset)
        .bind(6, row.grid_x)
        .bind(7, row.grid_y)
        .bind(8, row.grid_z)
        .bind(9, row.rotation_quarter_turns)
        .bind(10, row.lamport_clock)
        .bind_unowned(11, row.device_id)
        .bind_unowned(12, row.operation_id)
        .bind_unowned(13, row.vector_clock_json)
        .bind_unowned(14, row.payload_json)
        .bind(15, util::utc_now_millis());
    return run_and_release(upsert);
}

Result<void> BoxPlacementIntentRows::remove(std::string_view entity_id) {
    if (!remove_)
        remove_.emplace(
            VANTAREL_TRY(prepare(connection_, "DELETE FROM portable_box_placement_intents WHERE entity_id = ?")));
    (void)remove_->reset();
    // The statement is kept from call to call, and SQLite refuses new bindings on one that was
    // stepped and not reset; hence the reset comes first.
    remove_->bind(1, entity_id);
    return run(*remove_);
}

// Touches only the flag and `updated_at`; version and payload stay as they were. An id without an
// intent matches no row.
Result<void> set_box_intent_materialized(Connection& c, std::string_view entity_id, bool materialized) {
    Statement mark = VANTAREL_TRY(prepare(
        c, materialized
               ? "UPDATE portable_box_placement_intents SET materialized = 1, updated_at = ? WHERE entity_id = ?"
               : "UPDATE portable_box_placement_intents SET materialized = 0, updated_at = ? WHERE entity_id = ?"));
    mark.bind(1, util::utc_now_millis()).bind(2, entity_id);
    return run(mark);
}

Result<std::optional<std::string>> find_box_intent_room(Connection& c, std::string_view entity_id) {
    return first_text(c, "SELECT room_id FROM portable_box_placement_intents WHERE entity_id = ?", entity_id);
}

// The id is bound once and used by both halves as ?1, and LIMIT 1 gives a single room even where
// both tables know the id.
Result<std::optional<std::string>> find_box_intent_or_row_room(Connection& c, std::string_view box_id) {
    return first_text(c,
                      "SELECT room_id FROM portable_box_placement_intents WHERE entity_id = ?1 UNION ALL "
                      "SELECT room_id FROM boxes WHERE id = ?1 LIMIT 1",
                      box_id);
}

// The rows are collected before returning, so no select is still open when a caller passes them to
// replace_box_placement_intent_payload, which changes the very column filtered on here.
Result<std::vector<BoxPlacementIntentPayload>> box_placement_intent_payloads_of_source(Connection& c,
                                                                                       std::string_view source_id) {
    Statement select = VANTAREL_TRY(
        prepare(c, "SELECT entity_id, payload_json FROM portable_box_placement_intents WHERE folder_source_id = ?"));
    select.bind(1, source_id);
    std::vector<BoxPlacementIntentPayload> rows;
    while (VANTAREL_TRY(step(select))) rows.push_back({select.column_text(0), select.column_text(1)});
    return rows;
}

// The clock, device and operation columns are left alone, so the intent keeps its version although
// its payload changes. The time comes from the caller, unlike in upsert.
Result<void> replace_box_placement_intent_payload(Connection& c, std::string_view entity_id,
                                                  std::string_view new_source_id, std::string_view payload,
                                                  std::int64_t now) {
    Statement update = VANTAREL_TRY(
        prepare(c,
                "UPDATE portable_box_placement_intents SET folder_source_id = ?, payload_json = ?, updated_at = ? "
                "WHERE entity_id = ?"));
    update.bind(1, new_source_id).bind(2, payload).bind(3, now).bind(4, entity_id);
    return run(update);
}

}  // namespace vantarel::storage
