#include "storage/sync_state/entity_extension_rows.hpp"

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
Result<std::vector<SynchronisedPosterFace>> EntityExtensionReader::poster_faces(std::string_view owner,
                                                                                std::string_view poster_id) {
    Statement* faces = VANTAREL_TRY(kept_statement(
        connection_, faces_,
        "SELECT segment_id, side, ordinal FROM wall_poster_faces WHERE poster_owner = ?1 AND poster_id = ?2 "
        "ORDER BY ordinal"));
    faces->bind(1, owner).bind(2, poster_id);
    std::vector<SynchronisedPosterFace> out;
    while (VANTAREL_TRY(step(*faces)))
        out.push_back({faces->column_text(0), faces->column_text(1), faces->column_int64(2)});
    return out;
}

Result<std::optional<std::string>> find_segment_room(Connection& c, std::string_view segment_id) {
    Statement statement = VANTAREL_TRY(prepare(c, "SELECT room_id FROM plan_segments WHERE id = ?"));
    statement.bind(1, segment_id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

Result<void> replace_synchronised_poster_faces(Connection& c, std::string_view owner, std::string_view poster_id,
                                               std::span<const SynchronisedPosterFace> faces) {
    Statement clear =
        VANTAREL_TRY(prepare(c, "DELETE FROM wall_poster_faces WHERE poster_owner = ? AND poster_id = ?"));
    clear.bind(1, owner).bind(2, poster_id);
    VANTAREL_TRY(run(clear));
    for (const SynchronisedPosterFace& face : faces) {
        Statement insert = VANTAREL_TRY(prepare(
            c,
            "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES (?, ?, ?, ?, ?)"));
        insert.bind(1, owner).bind(2, poster_id).bind(3, face.segment_id).bind(4, face.side).bind(5, face.ordinal);
        VANTAREL_TRY(run(insert));
    }
    return {};
}

}  // namespace vantarel::storage
