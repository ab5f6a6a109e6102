/*
 * Rewrites or deletes `boxes` rows so that cells come free during placement. Parked boxes share
 * one far row and differ by column: the bulk statement numbers them, the single move probes for a
 * gap. Both start at the same coordinate, so the literal in the bulk SQL and kParkedBoxCoordinate
 * must change together.
 */
#include "storage/boxes/boxes.hpp"

#include <limits>

#include "storage/database/database.hpp"

namespace vantarel::storage {

// Ordinals depend on box ids, not on cells, so the update cannot renumber them: three boxes get
// columns -2000000000, -1999999999 and -1999999998.
Result<void> park_room_intent_boxes(Connection& c, std::string_view room_id) {
    Statement park = VANTAREL_TRY(prepare(
        c,
        "WITH staged AS (SELECT boxes.id AS id, ROW_NUMBER() OVER (ORDER BY boxes.id) - 1 AS ordinal\n"
        "    FROM boxes JOIN portable_box_placement_intents i ON i.entity_id = boxes.id WHERE boxes.room_id = ?)\n"
        "UPDATE boxes SET grid_x = -2000000000 + (SELECT ordinal FROM staged WHERE staged.id = boxes.id),\n"
        "    grid_y = 0, grid_z = -2000000000 WHERE id IN (SELECT id FROM staged)"));
    park.bind(1, room_id);
    return run(park);
}

Result<void> park_box_in_room(Connection& c, std::string_view box_id, std::string_view room_id) {
    // The box itself is excluded, so one already parked in this room does not block its own cell.
    Statement taken = VANTAREL_TRY(
        prepare(c,
                "SELECT EXISTS (SELECT 1 FROM boxes WHERE id <> ? AND room_id = ? AND grid_x = ? AND grid_y = 0 "
                "AND grid_z = ?)"));
    std::int64_t free_x = kParkedBoxCoordinate;
    for (;; ++free_x) {
        VANTAREL_TRY(sql(taken.reset()));
        taken.bind(1, box_id).bind(2, room_id).bind(3, free_x).bind(4, kParkedBoxCoordinate);
        VANTAREL_TRY(step(taken));
        if (taken.column_int64(0) == 0) break;
        // Tested before the increment, so the column cannot overflow.
        if (free_x == std::numeric_limits<std::int64_t>::max()) return fail(ErrorKind::CorruptData);
    }
    Statement park =
        VANTAREL_TRY(prepare(c, "UPDATE boxes SET room_id = ?, grid_x = ?, grid_y = 0, grid_z = ? WHERE id = ?"));
    park.bind(1, room_id).bind(2, free_x).bind(3, kParkedBoxCoordinate).bind(4, box_id);
    return run(park);
}

Result<void> remove_box_row(Connection& c, std::string_view box_id) {
    Statement remove = VANTAREL_TRY(prepare(c, "DELETE FROM boxes WHERE id = ?"));
    remove.bind(1, box_id);
    return run(remove);
}

}  // namespace vantarel::storage
