/*
 * Reads one segment back by id on the caller's connection, so a read inside the caller's
 * transaction sees the change before it is committed.
 */
#include "commands/floor_plan/surfaces/surface_storage.hpp"

#include <string>

#include "storage/database/row_decoding.hpp"

namespace vantarel::commands::surfaces {

Result<records::PlanSegmentDto> read_changed_segment(storage::Connection& connection, std::string_view id) {
    auto statement = VANTAREL_TRY(sql(connection.prepare(std::string(kSegmentRowSelect) + " WHERE id = ?")));
    statement.bind(1, id);
    // A step without a row means no segment has this id.
    if (!VANTAREL_TRY(sql(statement.step())))
        return Unexpected(CoreError::database(SqlFailure::layer("the changed segment was not found")));
    return storage::decode_plan_segment_row(statement);
}

}  // namespace vantarel::commands::surfaces
