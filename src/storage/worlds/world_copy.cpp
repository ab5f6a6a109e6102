#include "storage/worlds/worlds.hpp"

#include <cstdint>
#include <utility>

#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/posters.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

// Each table's store copies the source world's rows into the new world, in the order the schema needs:
// segments before what hangs on them, links before the posters that need them, posters and mounted boxes
// before their faces and artwork.
constexpr CopyWorldRows kCopyContent[] = {
    // Segments; a portal into the source world leads into the copy.
    copy_world_segments,
    copy_world_plan_lights,
    copy_world_floor_lines,
    copy_world_containers,
    copy_portable_world_boxes,
    // The internet-world addresses kept as links of the world's segments and posters.
    copy_world_standard_links,
    copy_world_wall_posters,
    copy_world_source_wall_posters,
    copy_world_poster_faces,
    copy_world_poster_assets,
};

Result<void> copy_in_transaction(Connection& c, const std::string& new_id, std::string_view source_id,
                                 std::string_view name, const std::optional<std::string>& password) {
    VANTAREL_TRY(check_world_password(c, source_id, password));

    const std::int64_t sort_order = VANTAREL_TRY(next_world_sort_order(c));
    WorldRowsCopy copy;
    copy.to_world = new_id;
    copy.from_world = std::string(source_id);
    copy.now = now_unix_millis();
    if (!VANTAREL_TRY(copy_world_row(c, copy, name, sort_order))) return fail(ErrorKind::NotFound);
    for (const CopyWorldRows copy_rows : kCopyContent) VANTAREL_TRY(copy_rows(c, copy));
    return {};
}

}  // namespace

Result<std::string> copy_stored_world(DatabasePool& pool, std::string_view source_world_id, std::string_view name,
                                      const std::optional<std::string>& password) {
    const std::string new_id = util::Uuid::new_v7().to_string();
    VANTAREL_TRY(run_in_immediate_transaction(
        pool, [&](Connection& c) { return copy_in_transaction(c, new_id, source_world_id, name, password); }));
    return new_id;
}

}  // namespace vantarel::storage
