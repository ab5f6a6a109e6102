/*
 * Builds each statement around a table name spliced into the SQL text, since SQLite cannot bind an
 * identifier, while ids, revisions and times are bound as parameters. Writes to a single poster
 * put the expected revision in the WHERE clause, so check and change are one statement; the reads
 * and the world-wide delete ignore revisions.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"

namespace vantarel::storage {

Result<void> raise_poster_revision_in(Connection& c, std::string_view table, std::string_view poster_id,
                                      std::int64_t expected_revision, std::int64_t now) {
    // With revision 4 stored and 4 expected, the row moves to 5; a second caller still holding 4
    // then matches no row. An unknown id ends the same way, so the two cases cannot be told apart
    // here.
    auto update =
        VANTAREL_TRY(prepare(c, "UPDATE " + std::string(table) +
                                    " SET revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, now).bind(2, poster_id).bind(3, expected_revision);
    VANTAREL_TRY(run_at_revision(c, update));
    return {};
}

Result<void> remove_poster_at_revision_in(Connection& c, std::string_view table, std::string_view poster_id,
                                          std::int64_t revision) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM " + std::string(table) + " WHERE id = ? AND revision = ?"));
    remove.bind(1, poster_id).bind(2, revision);
    VANTAREL_TRY(run_at_revision(c, remove));
    return {};
}

Result<void> remove_world_posters_in(Connection& c, std::string_view table, std::string_view world_id,
                                     const WorldRowsIn& in) {
    const std::string schema(in.schema);
    const std::string name(table);
    // Both forms select the same posters through their anchor segment and take the world id as
    // their only parameter, so the single bind below fits either. The schema prefixes both tables,
    // keeping the lookup inside one database.
    auto remove = VANTAREL_TRY(
        prepare(c, in.posters_first ? "DELETE FROM " + schema + "." + name + " WHERE EXISTS (SELECT 1 FROM " + schema +
                                          ".plan_segments s WHERE s.id = " + name + ".segment_id AND s.room_id = ?1)"
                                    : "DELETE FROM " + schema + "." + name + " WHERE segment_id IN ( SELECT id FROM " +
                                          schema + ".plan_segments WHERE room_id = ? )"));
    remove.bind(1, world_id);
    return run(remove);
}

Result<std::optional<StoredPosterPlace>> read_poster_place_in(Connection& c, std::string_view table,
                                                              std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c, "SELECT seg.room_id, p.revision FROM " + std::string(table) +
                                           " AS p JOIN plan_segments AS seg ON seg.id = p.segment_id WHERE p.id = ?"));
    row.bind(1, poster_id);
    // The inner join also yields no row when the poster's anchor segment does not exist.
    if (!VANTAREL_TRY(step(row))) return std::optional<StoredPosterPlace>();
    const RowColumns cols(row);
    return std::optional<StoredPosterPlace>(
        StoredPosterPlace{VANTAREL_TRY(cols.text("room_id")), VANTAREL_TRY(cols.int64("revision"))});
}

Result<bool> poster_has_alt_text_in(Connection& c, std::string_view table, std::string_view poster_id) {
    auto alt = VANTAREL_TRY(prepare(c, "SELECT alt_text FROM " + std::string(table) + " WHERE id = ?"));
    alt.bind(1, poster_id);
    // The step must come first, as columns are readable only on a row; a missing poster, NULL and
    // empty text all give false.
    return VANTAREL_TRY(step(alt)) && !alt.column_is_null(0) && !alt.column_text(0).empty();
}

}  // namespace vantarel::storage
