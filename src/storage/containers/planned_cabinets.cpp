/*
 * Inserts one cabinet row with its kind and first revision fixed in the SQL, so callers supply
 * only id, world, cell, rotation and time.
 */
#include "storage/containers/planned_cabinets.hpp"

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<void> insert_cabinet(Connection& c, const NewCabinet& cabinet) {
    // ?6 appears twice, so created_at and updated_at are equal.
    auto insert = VANTAREL_TRY(prepare(
        c, "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision, created_at, "
           "updated_at) VALUES (?1, ?2, 'cabinet', ?3, ?4, ?5, 1, ?6, ?6)"));
    insert.bind(1, cabinet.id).bind(2, cabinet.world_id).bind(3, cabinet.grid_x).bind(4, cabinet.grid_z);
    insert.bind(5, cabinet.rotation_quarter_turns).bind(6, cabinet.now);
    return run(insert);
}

}  // namespace vantarel::storage
