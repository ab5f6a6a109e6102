/*
 * Checks the objects of a world that lie on its grid: plan segments, storage containers, floor
 * lines, ceiling lights and the locks on doors. The functions share a WorldValidationState, and
 * validate_segments has to run before two others: it fills plan_segments, which the containers are
 * placed against, and segments_by_key, in which door locks find their doors. Each function goes
 * through its list in order and stops at the first broken rule. The map and the key sets refer
 * into the world itself, so its lists must stay unchanged while they are in use.
 */
#include "package/plan_geometry.hpp"

#include <unordered_set>

#include "package/message_places.hpp"
#include "package/package_errors.hpp"
#include "package/world_locations.hpp"
#include "package/world_objects.hpp"
#include "rules/user_text.hpp"
#include "url/internet_world_url.hpp"

namespace vantarel::package {
namespace {

using records::BoundaryWallSide;
using records::PlanSegmentKind;
using records::PlanSegmentOrientation;
using records::world::SegmentBlueprint;

bool is_hex_color(std::string_view text) { return rules::validate_hex_color(text).has_value(); }

// Packs a grid point (and a tag) into one set key; 32-bit coordinates never collide.
std::uint64_t point_key(std::int32_t x, std::int32_t z) {
    // The inner casts to 32 bits stop sign extension: a negative z widened directly would fill the
    // upper half and wipe out x. Point (1, 2) becomes 4294967296 + 2.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

// A point alone does not name an edge, because a horizontal and a vertical edge can start at the
// same one; the tag tells them apart.
struct EdgeKey {
    std::uint64_t point;
    int tag;
    friend bool operator==(const EdgeKey&, const EdgeKey&) = default;
};
// Two different keys with the same hash only cost time, since the set still compares both fields.
struct EdgeHash {
    std::size_t operator()(const EdgeKey& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.point) ^ (k.tag * 0x9e3779b97f4a7c15ULL);
    }
};

// The caller's set holds views of the keys, so the strings must outlive it. Each list brings its
// own set, so a light and a floor line may share a key.
Result<void> check_key(std::string_view list, std::size_t i, const std::string& key,
                       std::unordered_set<std::string_view>& keys, bool long_message = false) {
    if (!is_valid_package_key(key)) {
        if (long_message)
            return invalid_world_package_detail(
                world_entry_at(list, i) + ".key must contain 1 to 80 ASCII letters, digits, hyphens, or underscores");
        return invalid_world_package_detail(world_entry_at(list, i) + ".key is invalid");
    }
    if (!keys.insert(key).second)
        return invalid_world_package_detail(world_entry_at(list, i) + ".key duplicates " + in_quotes(key));
    return {};
}

const std::string& side_color(const records::world::WorldBlueprint& world, BoundaryWallSide side) {
    switch (side) {
    case BoundaryWallSide::North: return world.boundary_north_color;
    case BoundaryWallSide::South: return world.boundary_south_color;
    case BoundaryWallSide::West: return world.boundary_west_color;
    case BoundaryWallSide::East: break;
    }
    return world.boundary_east_color;
}

// Expects boundary_side to be set. The wall has to lie on the outer grid line of its side and
// repeat that side's color on both faces: with a grid width of 20, an East surface is vertical at
// x 20 and one cell long. It may carry neither a label nor a link.
bool is_canonical_boundary_surface(const records::world::WorldBlueprint& world, const SegmentBlueprint& s) {
    const BoundaryWallSide side = *s.boundary_side;
    const bool horizontal = s.orientation == PlanSegmentOrientation::Horizontal;
    bool placed = false;
    switch (side) {
    case BoundaryWallSide::North: placed = horizontal && s.grid_z == 0; break;
    case BoundaryWallSide::South: placed = horizontal && s.grid_z == world.grid_depth; break;
    case BoundaryWallSide::West: placed = !horizontal && s.grid_x == 0; break;
    case BoundaryWallSide::East: placed = !horizontal && s.grid_x == world.grid_width; break;
    }
    const std::string& color = side_color(world, side);
    return placed && s.kind == PlanSegmentKind::Wall && s.span == 1 && s.color == color && s.negative_color == color &&
           s.positive_color == color && !s.label && !s.portal_target_world_name && !s.internet_target_url &&
           !s.portal_uri && !s.portal_target;
}

Result<void> validate_segment_links(const WorldValidationState& state, const SegmentBlueprint& s,
                                    const std::string& name) {
    const std::uint32_t version = state.version;
    const bool door = s.kind == PlanSegmentKind::Door;
    const std::string portal_only =
        name + " must use portalUri/portalTarget only, and only on a door, in formatVersion 4 or newer";
    if (s.portal_target_world_name) {
        if (!rules::validate_world_name(*s.portal_target_world_name))
            return invalid_world_package_detail(name + ".portalTargetWorldName is invalid");
        if (s.internet_target_url)
            return invalid_world_package_detail(
                name + " may have either portalTargetWorldName or internetTargetUrl, not both");
        // A valid name on its own gets this far and is refused from version 4 on; earlier versions
        // keep it.
        if (version >= 4) return invalid_world_package_detail(portal_only);
    } else if (version >= 4 && (s.internet_target_url || (s.portal_uri && !door))) {
        return invalid_world_package_detail(portal_only);
    }
    if (s.portal_uri && !is_stable_world_uri(*s.portal_uri))
        return invalid_world_package_detail(
            name + ".portalUri must be a stable urn:uuid: world URI or a credential-free public HTTPS URI");
    if (s.portal_target) {
        if (version < 5 || s.portal_uri || !door)
            return invalid_world_package_detail(name +
                                                ".portalTarget requires formatVersion 5, a door, and no portalUri");
        VANTAREL_TRY(validate_world_deep_link(*s.portal_target, name + ".portalTarget"));
    }
    // From version 4 on, an internet target has already been refused above, so what follows
    // decides versions 1 to 3: version 1 has none, versions 2 and 3 take a public HTTPS URL on a
    // door.
    if (s.internet_target_url) {
        if (!door) return invalid_world_package_detail(name + ".internetTargetUrl is allowed only on a door");
        if (version == 1) return invalid_world_package_detail(name + ".internetTargetUrl requires formatVersion 2");
        if (version <= 3 && !url::check_public_https_url(*s.internet_target_url))
            return invalid_world_package_detail(
                name + ".internetTargetUrl must be a credential-free HTTPS URL without a fragment or IP-literal host");
    }
    return {};
}

}  // namespace

Result<void> validate_segments(WorldValidationState& state) {
    const auto& world = state.world();
    // Widened to 64 bits so that x + 1 and x + span cannot overflow for a coordinate near the
    // 32-bit limit.
    const std::int64_t width = world.grid_width, depth = world.grid_depth;
    std::unordered_set<std::string_view> keys;
    std::unordered_set<EdgeKey, EdgeHash> edges;
    std::unordered_set<EdgeKey, EdgeHash> boundary_surfaces;
    for (std::size_t i = 0; i < world.segments.size(); ++i) {
        const SegmentBlueprint& s = world.segments[i];
        const std::string name = world_entry_at("segments", i);
        VANTAREL_TRY(check_key("segments", i, s.key, keys, true));
        const bool horizontal = s.orientation == PlanSegmentOrientation::Horizontal;
        const std::int64_t x = s.grid_x, z = s.grid_z, span = s.span;
        // A horizontal segment needs a cell to its right but may lie on either outer line in z; a
        // vertical one is the mirror case. With width 10 a horizontal segment may start at x 9 and
        // not at x 10, while a vertical one may stand at x 10.
        const bool origin_ok = horizontal ? (x >= 0 && x + 1 <= width && z >= 0 && z <= depth)
                                          : (x >= 0 && x <= width && z >= 0 && z + 1 <= depth);
        if (!origin_ok) return invalid_world_package_detail(name + " leaves the orientation-specific grid-edge bounds");
        if (span != (s.kind == PlanSegmentKind::Door ? 2 : 1))
            return invalid_world_package_detail(name + ".span does not match its segment kind");
        // Needed for doors, which are two edges long: at x 9 in a width of 10 the start is
        // allowed, but 9 + 2 = 11 passes the edge.
        if ((horizontal ? x + span : z + span) > (horizontal ? width : depth))
            return invalid_world_package_detail(name + " extends beyond the world edge");
        if (!s.boundary_side) {
            // A door claims both of its edges. One lying horizontally from (3, 5) takes (3, 5) and
            // (4, 5), so a horizontal wall at (4, 5) collides, while a vertical wall from (4, 5)
            // has the other tag and does not.
            for (std::int32_t u = 0; u < s.span; ++u) {
                const EdgeKey edge{horizontal ? point_key(s.grid_x + u, s.grid_z) : point_key(s.grid_x, s.grid_z + u),
                                   horizontal ? 0 : 1};
                if (!edges.insert(edge).second)
                    return invalid_world_package_detail(name + " collides with another plan segment");
            }
        } else {
            if (!is_canonical_boundary_surface(world, s))
                return invalid_world_package_detail(name +
                                                    " is not a canonical inside-addressable boundary wall surface");
            const BoundaryWallSide side = *s.boundary_side;
            const bool along_x = side == BoundaryWallSide::North || side == BoundaryWallSide::South;
            // Only the position along the side is kept, because the canonical check has fixed the
            // other coordinate. The side as tag keeps North at 3 apart from West at 3. These
            // surfaces have their own set, so they do not collide with a plan segment on the same
            // edge.
            const EdgeKey surface{static_cast<std::uint32_t>(along_x ? s.grid_x : s.grid_z), static_cast<int>(side)};
            if (!boundary_surfaces.insert(surface).second)
                return invalid_world_package_detail(name + " duplicates a boundary wall surface");
        }
        const std::pair<std::string_view, const std::string*> colors[] = {
            {"color", &s.color}, {"negativeColor", &s.negative_color}, {"positiveColor", &s.positive_color}};
        for (const auto& [member, color] : colors)
            if (!is_hex_color(*color))
                return invalid_world_package_detail(name + "." + std::string(member) + " must be a #RRGGBB color");
        const std::optional<std::string_view> label =
            s.label ? std::optional<std::string_view>(*s.label) : std::nullopt;
        if (!rules::validate_door_label(label))
            return invalid_world_package_detail(name + ".label must contain at most 60 non-control characters");
        VANTAREL_TRY(validate_segment_links(state, s, name));
        // Recorded only once the segment has passed every rule. Boundary surfaces are recorded
        // too, so the container placement check receives them along with the other segments.
        state.plan_segments.push_back({s.grid_x, s.grid_z, s.span, s.orientation});
        state.segments_by_key.emplace(s.key, &s);
    }
    return {};
}

// Needs plan_segments as filled by validate_segments. Each container is placed against those
// accepted before it, so it joins the list only after its own check.
Result<void> validate_storage_containers(WorldValidationState& state) {
    const auto& world = state.world();
    std::unordered_set<std::string_view> keys;
    const rules::RoomSize room{world.grid_width, world.grid_depth};
    for (std::size_t i = 0; i < world.storage_containers.size(); ++i) {
        const auto& c = world.storage_containers[i];
        VANTAREL_TRY(check_key("storageContainers", i, c.key, keys));
        records::StorageContainerDto container;
        container.id = c.key;
        container.kind = c.kind;
        container.grid_x = c.grid_x;
        container.grid_z = c.grid_z;
        container.rotation_quarter_turns = c.rotation_quarter_turns;
        if (!rules::validate_container_placement(container, room, {}, state.plan_segments, state.containers))
            return invalid_world_package_detail(
                world_entry_at("storageContainers", i) +
                " leaves the world, intersects a segment, or overlaps another container");
        state.containers.push_back(std::move(container));
    }
    return {};
}

Result<void> validate_floor_lines(const WorldValidationState& state) {
    const auto& world = state.world();
    std::unordered_set<std::string_view> keys;
    // Grid points run from 0 through the width, one more than there are cells: a width of 10 has
    // points 0 to 10.
    const auto inside = [&](std::int32_t x, std::int32_t z) {
        return x >= 0 && x <= world.grid_width && z >= 0 && z <= world.grid_depth;
    };
    for (std::size_t i = 0; i < world.floor_lines.size(); ++i) {
        const auto& line = world.floor_lines[i];
        VANTAREL_TRY(check_key("floorLines", i, line.key, keys));
        // Both ends may lie on the border. A slanted line is allowed, and lines are not compared
        // with one another.
        if (!inside(line.start_grid_x, line.start_grid_z) || !inside(line.end_grid_x, line.end_grid_z) ||
            (line.start_grid_x == line.end_grid_x && line.start_grid_z == line.end_grid_z))
            return invalid_world_package_detail(
                world_entry_at("floorLines", i) +
                " must connect two distinct points within the inclusive grid-point bounds");
        if (!is_hex_color(line.color))
            return invalid_world_package_detail(world_entry_at("floorLines", i) + ".color must be a #RRGGBB color");
    }
    return {};
}

Result<void> validate_lights(const WorldValidationState& state) {
    const auto& world = state.world();
    std::unordered_set<std::string_view> keys;
    std::unordered_set<std::uint64_t> positions;
    for (std::size_t i = 0; i < world.lights.size(); ++i) {
        const auto& light = world.lights[i];
        VANTAREL_TRY(check_key("lights", i, light.key, keys));
        if (light.grid_x < 0 || light.grid_x > world.grid_width || light.grid_z < 0 || light.grid_z > world.grid_depth)
            return invalid_world_package_detail(world_entry_at("lights", i) +
                                                " leaves the inclusive grid-point bounds");
        // Two lights may share x or z but not both. The bounds were tested just before, so the
        // packed coordinates are never negative.
        if (!positions.insert(point_key(light.grid_x, light.grid_z)).second)
            return invalid_world_package_detail(world_entry_at("lights", i) +
                                                " duplicates another ceiling-light position");
    }
    return {};
}

// Finds doors through segments_by_key, so validate_segments has to have run; with an empty map
// every lock would be refused.
Result<void> validate_door_locks(const WorldValidationState& state) {
    const auto& locks = state.world().door_locks;
    std::unordered_set<std::string_view> locked_doors;
    for (std::size_t i = 0; i < locks.size(); ++i) {
        const auto& lock = locks[i];
        const std::string name = world_entry_at("doorLocks", i);
        const auto door = state.segments_by_key.find(lock.segment_key);
        if (door == state.segments_by_key.end() || door->second->kind != PlanSegmentKind::Door)
            return invalid_world_package_detail(name + ".segmentKey must reference a door");
        if (!locked_doors.insert(lock.segment_key).second)
            return invalid_world_package_detail(name + " duplicates another lock for the same door");
        if (!lock.answer_excluded) return invalid_world_package_detail(name + ".answerExcluded must be true");
        // Both ends are allowed: 30 seconds passes, 29 does not, and 86400 seconds is one day.
        if (lock.timeout_seconds < 30 || lock.timeout_seconds > 86400)
            return invalid_world_package_detail(name + ".timeoutSeconds must be from 30 through 86400");
        if (!rules::validate_door_text(lock.question, 1, 160))
            return invalid_world_package_detail(name + ".question must contain 1 to 160 non-control characters");
    }
    return {};
}

}  // namespace vantarel::package
