/*
 * Answers whether wall segments hold mounted shortcuts and deletes the ordinary posters on them.
 * One pair of functions takes a list of segment ids, the other finds the segments of a room
 * through plan_segments. In both pairs the poster_owner column tells the cases apart: 'source'
 * faces are only looked for, 'normal' faces lead to a delete. The checks change nothing and the
 * deletes don't run them, so a caller that wants shortcuts to block a change has to ask first.
 */
#include "storage/posters/posters_on_segments.hpp"

#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
namespace {

// "?, ?, ..." for an IN list of `count` values.
std::string placeholders(std::size_t count) {
    // A count of 3 gives "?, ?, ?". A count of 0 gives an empty list, which SQLite accepts as IN
    // () and matches with nothing.
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
    return list;
}

// SQLite numbers parameters from 1, hence the increment before each bind.
void bind_texts(Statement& statement, std::span<const std::string> texts) {
    int index = 0;
    for (const std::string& text : texts) statement.bind(++index, std::string_view(text));
}

}  // namespace

Result<bool> has_mounted_shortcut(Connection& c, std::span<const std::string> segment_ids) {
    auto statement = VANTAREL_TRY(
        prepare(c, "SELECT EXISTS(SELECT 1 FROM wall_poster_faces WHERE poster_owner = 'source' AND segment_id IN (" +
                       placeholders(segment_ids.size()) + "))"));
    bind_texts(statement, segment_ids);
    // EXISTS yields one row holding 0 or 1, so the answer comes from the column and not from
    // whether a row arrived.
    if (!VANTAREL_TRY(step(statement))) return false;
    return RowColumns(statement).boolean(statement.column_name(0));
}

Result<void> remove_posters_on(Connection& c, std::span<const std::string> segment_ids) {
    auto statement = VANTAREL_TRY(
        prepare(c,
                "DELETE FROM wall_posters WHERE id IN (SELECT poster_id FROM wall_poster_faces WHERE poster_owner = "
                "'normal' AND segment_id IN (" +
                    placeholders(segment_ids.size()) + "))"));
    bind_texts(statement, segment_ids);
    return run(statement);
}

Result<bool> drawing_has_mounted_shortcut(Connection& c, std::string_view room_id) {
    auto shortcuts = VANTAREL_TRY(prepare(
        c,
        "SELECT COUNT(*) FROM wall_poster_faces faces JOIN plan_segments segments ON segments.id = faces.segment_id "
        "WHERE faces.poster_owner = 'source' AND segments.room_id = ? AND segments.boundary_side IS NULL"));
    shortcuts.bind(1, room_id);
    // COUNT(*) without GROUP BY gives one row even when nothing matches, so only a failed step
    // matters here.
    VANTAREL_TRY(step(shortcuts));
    return VANTAREL_TRY(RowColumns(shortcuts).int64(shortcuts.column_name(0))) > 0;
}

Result<std::int64_t> remove_posters_on_drawing(Connection& c, std::string_view room_id) {
    auto statement = VANTAREL_TRY(prepare(
        c,
        "DELETE FROM wall_posters WHERE id IN ( SELECT DISTINCT faces.poster_id FROM wall_poster_faces faces JOIN "
        "plan_segments segments ON segments.id = faces.segment_id WHERE faces.poster_owner = 'normal' AND "
        "segments.room_id = ? AND segments.boundary_side IS NULL )"));
    statement.bind(1, room_id);
    VANTAREL_TRY(run(statement));
    // Read straight after the delete, because a later write on the same connection would replace
    // the count. A poster with two faces in the room counts once, as the rows deleted are posters,
    // not faces.
    return c.changes();
}

}  // namespace vantarel::storage
