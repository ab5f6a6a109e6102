/*
 * Keeps one row per device about its last recorded checkpoint and empties the tables that loading
 * a checkpoint fills again. Recording overwrites the device's row, and the two readers each fetch
 * one column of it, so they answer for the latest recording only. Clearing does not touch that
 * status table.
 */
#include "storage/sync_state/sync_state.hpp"

#include <string>

#include "storage/database/database.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

// None means that the device has no row; a recorded sequence of 0 comes back as 0, so callers can
// tell the two apart.
Result<std::optional<std::int64_t>> read_last_checkpoint_sequence(Connection& c, std::string_view device_id) {
    Statement last =
        VANTAREL_TRY(prepare(c, "SELECT highest_sequence FROM portable_checkpoint_status WHERE device_id = ?"));
    last.bind(1, device_id);
    if (!VANTAREL_TRY(step(last))) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(last.column_int64(0));
}

Result<std::optional<std::string>> read_last_checkpoint_clock(Connection& c, std::string_view device_id) {
    Statement last =
        VANTAREL_TRY(prepare(c, "SELECT vector_clock_json FROM portable_checkpoint_status WHERE device_id = ?"));
    last.bind(1, device_id);
    if (!VANTAREL_TRY(step(last))) return std::optional<std::string>();
    return std::optional<std::string>(last.column_text(0));
}

// Sequences are not compared: recording 5 after 9 leaves 5, so the order of calls decides which
// checkpoint counts as the last.
Result<void> record_checkpoint_status(Connection& c, const RecordedCheckpoint& checkpoint) {
    // Read once, so that `created_at` and `updated_at` are equal. Both are also replaced on
    // conflict, which makes `created_at` the time of the latest recording, not of the device's
    // first.
    const std::int64_t now = util::utc_now_millis();
    Statement upsert = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_checkpoint_status (device_id, highest_sequence, checkpoint_id, checkpoint_hash,\n"
                "    vector_clock_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)\n"
                "ON CONFLICT(device_id) DO UPDATE SET highest_sequence = excluded.highest_sequence,\n"
                "    checkpoint_id = excluded.checkpoint_id, checkpoint_hash = excluded.checkpoint_hash,\n"
                "    vector_clock_json = excluded.vector_clock_json, created_at = excluded.created_at,\n"
                "    updated_at = excluded.updated_at"));
    upsert.bind(1, checkpoint.device_id)
        .bind(2, checkpoint.highest_sequence)
        .bind(3, checkpoint.checkpoint_id)
        .bind_blob(4, checkpoint.checkpoint_hash)
        .bind(5, checkpoint.vector_clock_json)
        .bind(6, now)
        .bind(7, now);
    return run(upsert);
}

Result<void> clear_tables_replaced_by_checkpoint(Connection& c) {
    // The order is part of the behaviour: rows that refer to others go before the rows they refer
    // to, which is why `rooms` comes last. A new table belongs ahead of every table it references.
    static constexpr const char* kTables[] = {"portable_box_placement_intents",
                                              "portable_placement_aliases",
                                              "portable_source_aliases",
                                              "portable_source_bindings",
                                              "poster_assets",
                                              "wall_poster_faces",
                                              "source_wall_posters",
                                              "wall_posters",
                                              "boxes",
                                              "cabinets",
                                              "floor_lines",
                                              "plan_lights",
                                              "door_locks",
                                              "plan_segments",
                                              "managed_sync_entries",
                                              "folder_sources",
                                              "managed_sync_config",
                                              "rooms"};
    // The first failing delete ends the loop, and the tables already emptied come back only if the
    // caller rolls its transaction back.
    for (const char* table : kTables) VANTAREL_TRY(sql(c.execute("DELETE FROM \"" + std::string(table) + "\"")));
    return {};
}

}  // namespace vantarel::storage
