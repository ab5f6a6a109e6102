/*
 * Reads a poster's face rows through a statement slot that the reader keeps, and looks up a
 * segment's room by its id.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<std::vector<SynchronisedPosterFace>> EntityExtensionReader::poster_faces(std::string_view owner,
                                                                                std::string_view poster_id) {
    // faces_ is handed over so that the prepared statement outlives this call and serves the next
    // poster.
    return list_poster_face_rows(connection_, faces_, owner, poster_id);
}

Result<std::optional<std::string>> find_segment_room(Connection& c, std::string_view segment_id) {
    Statement statement = VANTAREL_TRY(prepare(c, "SELECT room_id FROM plan_segments WHERE id = ?"));
    statement.bind(1, segment_id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

}  // namespace vantarel::storage
