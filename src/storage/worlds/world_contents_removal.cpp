#include "storage/worlds/world_contents_removal.hpp"

#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/posters.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

Result<void> forget_sources(Connection& c, const WorldContentsRemoval& r) {
    // A source that stays keeps its aliases, or a change naming it would make a second source.
    return forget_unshown_sources(c, r.source_ids, [&](const std::string& id) -> Result<void> {
        if (r.aliases == IdentityAliases::Keep) return {};
        return remove_source_aliases(c, id);
    });
}

}  // namespace

Result<void> remove_world_contents(Connection& c, const WorldContentsRemoval& r) {
    // Wall-mounted sources and posters hold their segments, boxes and containers hold the world.
    VANTAREL_TRY(remove_world_source_wall_posters(c, r.world_id));
    VANTAREL_TRY(remove_world_wall_posters(c, r.world_id));
    if (r.aliases == IdentityAliases::Remove) VANTAREL_TRY(remove_world_placement_aliases(c, r.world_id));
    VANTAREL_TRY(remove_world_boxes(c, r.world_id));
    VANTAREL_TRY(remove_world_containers(c, r.world_id));

    VANTAREL_TRY(remove_world_row(c, r.world_id, r.revision));
    return forget_sources(c, r);
}

}  // namespace vantarel::storage
