/*
 * Turns a copy request into one WorldRowsCopy and passes it to each table's copy function in turn.
 * The world row goes first, and the first failure ends the copy, leaving the rollback to the
 * caller.
 */
#include "storage/world_backup/room_copy.hpp"

#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/world_rows_copy.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/posters.hpp"
#include "storage/world_backup/world_backup.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

// Each table's own copy of a world, parents before children. A backup takes no internet-world links and
// no door locks.
constexpr CopyWorldRows kContent[] = {
    copy_world_segments,       copy_world_plan_lights,  copy_world_floor_lines,         copy_world_containers,
    copy_portable_world_boxes, copy_world_wall_posters, copy_world_source_wall_posters, copy_world_poster_faces,
    copy_world_poster_assets,
};

}  // namespace

Result<void> copy_room_between_schemas(Connection& connection, const RoomCopyRequest& request) {
    WorldRowsCopy copy;
    copy.to_world = request.target_room_id;
    copy.from_world = request.source_room_id;
    copy.now = request.now;
    // A restore sets only the source flag and copies from the backup schema to main; a snapshot
    // sets only the target flag and goes the other way.
    copy.from_schema = request.source_in_backups ? kBackupSchema : kMainSchema;
    copy.to_schema = request.target_in_backups ? kBackupSchema : kMainSchema;
    copy.posters_first = true;
    copy.keep_password = !request.clear_password;
    // Only for a restore, where a portal may lead to a world main no longer has. A snapshot stores
    // its portal targets beforehand.
    copy.clear_unknown_portals = request.source_in_backups && !request.target_in_backups;
    if (request.remap_sources) copy.source_map = kSourceMapTable;

    if (!VANTAREL_TRY(copy_world_row(connection, copy, request.name, request.sort_order)))
        return fail(ErrorKind::NotFound);
    for (const CopyWorldRows copy_rows : kContent) VANTAREL_TRY(copy_rows(connection, copy));
    return {};
}

}  // namespace vantarel::storage
