#pragma once
// What the door, window, light and floor-line changes share of the storage: running statements on the
// pool outside a transaction, the piece read with its outer-wall side, the poster clean-up a wall
// piece needs before it changes, a world's grid size, and the erase-by-revision of a point element.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::commands::elements {

using storage::Connection;
using storage::sql;

// Runs work(Connection&), which gives a Result, on the pool's connection without a transaction: each
// statement commits on its own. Only for changes whose one write is a single statement.
template <class F>
auto on_pool(storage::DatabasePool& pool, F&& work) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    auto ran = pool.run([&work](Connection& c) -> storage::SqlResult<R> { return storage::SqlResult<R>(work(c)); })
                   .get();
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*ran);
}

// The piece `id` as the interface sees it, with its outer-wall side (which the changes here refuse).
// PlanElementNotFound when there is none; the decoder's failure for a damaged row.
Result<records::PlanSegmentDto> read_plan_piece(Connection& c, std::string_view id);

// Whether a mounted folder or file shortcut has a face on any of the pieces.
Result<bool> has_mounted_shortcut(Connection& c, std::span<const std::string> segment_ids);

// Deletes every ordinary poster with a face on any of the pieces, whole: its faces on other pieces, its
// artwork and links go with it (the schema's trigger).
Result<void> remove_posters_on(Connection& c, std::span<const std::string> segment_ids);

// The grid size of world `room_id`; none when there is no such world. A size beyond 32 bits is
// CorruptData.
Result<std::optional<rules::RoomSize>> read_room_size(Connection& c, std::string_view room_id);

// A table whose rows are erased by id and the revision the interface saw.
struct RevisionedTable {
    std::string_view delete_by_revision;  // "DELETE ... WHERE id = ? AND revision = ?"
    std::string_view probe;               // "SELECT 1 ... WHERE id = ?"
};
inline constexpr RevisionedTable kPlanLightsTable{"DELETE FROM plan_lights WHERE id = ? AND revision = ?",
                                                  "SELECT 1 FROM plan_lights WHERE id = ?"};
inline constexpr RevisionedTable kFloorLinesTable{"DELETE FROM floor_lines WHERE id = ? AND revision = ?",
                                                  "SELECT 1 FROM floor_lines WHERE id = ?"};

// One delete; when it removed no row, RevisionConflict if the row is still there, else
// PlanElementNotFound.
Result<void> erase_by_revision(Connection& c, const RevisionedTable& table, std::string_view id,
                               std::int64_t revision);

}  // namespace vantarel::commands::elements
