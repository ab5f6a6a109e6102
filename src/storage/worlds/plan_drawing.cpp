/*
 * Checks and clears a world's drawing in two separate steps. delete_drawing compares nothing
 * itself, so verify_drawing_selection has to succeed first, in the same transaction, for the check
 * to still hold when the rows go.
 */
#include "storage/worlds/worlds.hpp"

#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::storage {

Result<void> verify_drawing_selection(StorageTransaction& transaction, std::string_view room_id,
                                      const DrawingSelection& selection) {
    VANTAREL_TRY(verify_plan_clear_selection(transaction, kDrawnSegmentRevisions, room_id, selection.segments));
    VANTAREL_TRY(verify_plan_clear_selection(transaction, kWorldLightRevisions, room_id, selection.lights));
    return verify_plan_clear_selection(transaction, kWorldFloorLineRevisions, room_id, selection.floor_lines);
}

Result<std::int64_t> delete_drawing(Connection& c, std::string_view room_id) {
    // Posters first: a face holds its segment with a restricting key.
    std::int64_t removed = VANTAREL_TRY(remove_posters_on_drawing(c, room_id));
    // A failure here or below returns after earlier deletes have run, so the caller's transaction
    // must be rolled back to restore them.
    removed += VANTAREL_TRY(delete_drawn_segments(c, room_id));
    removed += VANTAREL_TRY(remove_world_plan_lights(c, room_id));
    removed += VANTAREL_TRY(remove_world_floor_lines(c, room_id));
    return removed;
}

}  // namespace vantarel::storage
