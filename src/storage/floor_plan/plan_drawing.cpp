/*
 * Checks a user's selection against a world's drawing and deletes that drawing across several
 * tables. Both treat segments, lights and floor lines as one drawing and leave outer-wall faces
 * out.
 */
#include "storage/floor_plan/plan_drawing.hpp"

#include "storage/database/sql_result.hpp"
#include "storage/floor_plan/plan_segments.hpp"
#include "storage/posters/wall_poster_rows.hpp"

namespace vantarel::storage {

Result<void> verify_drawing_selection(StorageTransaction& transaction, std::string_view room_id,
                                      const DrawingSelection& selection) {
    // The first kind that fails its check ends the function, so lights and floor lines are
    // compared only once the segments have passed.
    VANTAREL_TRY(verify_plan_clear_selection(transaction, kDrawnSegmentRevisions, room_id, selection.segments));
    VANTAREL_TRY(verify_plan_clear_selection(transaction, "SELECT id, revision FROM plan_lights WHERE room_id = ?",
                                             room_id, selection.lights));
    return verify_plan_clear_selection(transaction, "SELECT id, revision FROM floor_lines WHERE room_id = ?", room_id,
                                       selection.floor_lines);
}

Result<std::int64_t> delete_drawing(Connection& c, std::string_view room_id) {
    // Posters first: a face holds its segment with a restricting key.
    std::int64_t removed = VANTAREL_TRY(remove_posters_on_drawing(c, room_id));
    // Posters are in the total too: 2 posters, 5 segments, 1 light and no lines give 8. A failure
    // from here on returns with the earlier deletes already run, so undoing them needs a
    // transaction around the call.
    removed += VANTAREL_TRY(delete_drawn_segments(c, room_id));
    static constexpr std::string_view kDeletes[] = {
        "DELETE FROM plan_lights WHERE room_id = ?",
        "DELETE FROM floor_lines WHERE room_id = ?",
    };
    for (std::string_view query : kDeletes) {
        auto statement = VANTAREL_TRY(prepare(c, query));
        statement.bind(1, room_id);
        VANTAREL_TRY(run(statement));
        // Added inside the loop because the next delete overwrites the connection's count.
        removed += c.changes();
    }
    return removed;
}

}  // namespace vantarel::storage
