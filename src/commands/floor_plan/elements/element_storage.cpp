/*
 * Runs single SQL statements on a connection the caller supplies and turns their rows, or the lack
 * of one, into results. Nothing here opens or commits a transaction, so the caller decides which
 * calls succeed or fail together. The two poster functions build an IN list sized to the given
 * ids, then bind those ids in the same order; the others use fixed parameters.
 */
#include "commands/floor_plan/elements/element_storage.hpp"

#include "commands/floor_plan/surfaces/surface_storage.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::commands::elements {
namespace {

// "?, ?, ..." for an IN list of `count` values.
std::string placeholders(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
    return list;
}

void bind_texts(storage::Statement& statement, std::span<const std::string> texts) {
    int index = 0;
    // Parameters count from 1, hence the increment before use; the ids must be the statement's
    // first parameters.
    for (const std::string& text : texts) statement.bind(++index, std::string_view(text));
}

constexpr std::string_view kSelectWord = "SELECT ";
// The insert in read_plan_piece cuts at offset 7, right after this word; a select that began
// otherwise would be split mid-text.
static_assert(surfaces::kSegmentRowSelect.starts_with(kSelectWord));

}  // namespace

Result<records::PlanSegmentDto> read_plan_piece(Connection& c, std::string_view id) {
    // The shared segment columns, with the outer-wall side in front.
    std::string query(surfaces::kSegmentRowSelect);
    // "SELECT a, b" becomes "SELECT boundary_side, a, b".
    query.insert(kSelectWord.size(), "boundary_side, ");
    auto read = VANTAREL_TRY(sql(c.prepare(query + " WHERE id = ?")));
    read.bind(1, id);
    if (!VANTAREL_TRY(sql(read.step()))) return fail(ErrorKind::PlanElementNotFound);
    return storage::decode_plan_segment_row(read);
}

Result<bool> has_mounted_shortcut(Connection& c, std::span<const std::string> segment_ids) {
    auto statement = VANTAREL_TRY(sql(c.prepare(
        "SELECT EXISTS(SELECT 1 FROM wall_poster_faces WHERE poster_owner = 'source' AND segment_id IN (" +
        placeholders(segment_ids.size()) + "))")));
    bind_texts(statement, segment_ids);
    if (!VANTAREL_TRY(sql(statement.step()))) return false;
    // The EXISTS expression has no alias, so its column name is taken from the statement itself.
    return storage::RowColumns(statement).boolean(statement.column_name(0));
}

Result<void> remove_posters_on(Connection& c, std::span<const std::string> segment_ids) {
    auto statement = VANTAREL_TRY(sql(c.prepare(
        "DELETE FROM wall_posters WHERE id IN (SELECT poster_id FROM wall_poster_faces WHERE poster_owner = 'normal' "
        "AND segment_id IN (" + placeholders(segment_ids.size()) + "))")));
    bind_texts(statement, segment_ids);
    return sql(statement.run());
}

Result<std::optional<rules::RoomSize>> read_room_size(Connection& c, std::string_view room_id) {
    auto statement = VANTAREL_TRY(sql(c.prepare("SELECT grid_width, grid_depth FROM rooms WHERE id = ?")));
    statement.bind(1, room_id);
    // An unknown world is a success holding an empty optional, so callers must test for it
    // separately from a failure.
    if (!VANTAREL_TRY(sql(statement.step()))) return std::optional<rules::RoomSize>();
    const storage::RowColumns columns(statement);
    return std::optional<rules::RoomSize>(
        rules::RoomSize{VANTAREL_TRY(columns.int32("grid_width")), VANTAREL_TRY(columns.int32("grid_depth"))});
}


Result<void> erase_by_revision(Connection& c, const RevisionedTable& table, std::string_view id,
                               std::int64_t revision) {
    auto erase = VANTAREL_TRY(sql(c.prepare(table.delete_by_revision)));
    erase.bind(1, id).bind(2, revision);
    VANTAREL_TRY(sql(erase.run()));
    // Read before the probe is prepared, while the count still belongs to the delete. With a
    // stored revision of 4 and a request for 3, nothing is deleted, the probe finds the row and
    // the answer is RevisionConflict.
    if (c.changes() == 1) return {};
    auto probe = VANTAREL_TRY(sql(c.prepare(table.probe)));
    probe.bind(1, id);
    return fail(VANTAREL_TRY(sql(probe.step())) ? ErrorKind::RevisionConflict : ErrorKind::PlanElementNotFound);
}

}  // namespace vantarel::commands::elements
