/*
 * Turns the records of a stored room into the blueprint records of a package. Segments come first:
 * select_export_segments picks them, collect_segment_keys gives them keys, and locks, posters and
 * covered faces are then resolved through that map of ids to keys. An id that a lock or poster
 * names but the map lacks ends the mapping with CorruptData, so no blueprint refers to a segment
 * left out of the package. Poster artwork is resolved the same way through an AssetKeyMap, which
 * has to be filled before the posters are mapped.
 */
#include "package/export/export_entities.hpp"

#include <unordered_set>

#include "package/export/room_blueprint.hpp"

namespace vantarel::package {
namespace {

using records::world::DoorLockBlueprint;
using records::world::LightBlueprint;
using records::world::PosterBlueprint;
using records::world::PosterPresentationBlueprint;
using records::world::SegmentBlueprint;
using records::world::StorageContainerBlueprint;

// Looks up one (kind, id) pair. It serves both maps of this type: the world links and, in
// derive_world_standard_id, the stored identities. A missing pair is an ordinary result, not an
// error.
std::optional<std::string> find_link(const rules::PackageKeyMap& links, std::string_view kind, std::string_view id) {
    if (auto found = links.find(std::pair<std::string, std::string>(kind, id)); found != links.end())
        return found->second;
    return std::nullopt;
}

// The world URI an element carries into the package: its stored world URI, else its link, else the
// internet address it opens. An address without a link (a door or poster the user pointed at a web
// world) has no other member to travel in, and the import turns an https world URI back into it.
std::optional<std::string> exported_world_uri(const std::optional<std::string>& stored,
                                              const rules::PackageKeyMap& links, std::string_view kind,
                                              std::string_view id, const std::optional<std::string>& internet_address) {
    if (stored) return stored;
    if (auto link = find_link(links, kind, id)) return link;
    return internet_address;
}

}  // namespace

std::string derive_world_standard_id(const rules::PackageKeyMap& identities, std::string_view room_id) {
    if (auto stored = find_link(identities, "world", room_id)) return *stored;
    if (auto uuid = util::Uuid::parse(room_id)) return uuid->to_string();
    return util::Uuid::new_v5(*util::Uuid::parse_canonical(kExportNamespace), room_id).to_string();
}

// Mounted sources count here as well as posters, since their anchors are looked up among the same
// segment keys later. Ids of ordinary segments may land in the covered set without effect, because
// only the boundary faces are filtered by it.
std::vector<records::PlanSegmentDto> select_export_segments(const records::FloorPlanDto& plan) {
    std::unordered_set<std::string> covered;
    for (const auto& poster : plan.wall_posters) {
        // The anchor stands in only when the poster lists no faces. For anchor f1 and covered
        // faces f2 and f3, only f2 and f3 are added here; f1 is exported only if it is a drawn
        // segment or another poster covers it.
        if (poster.covered_segment_ids.empty()) covered.insert(poster.segment_id);
        for (const auto& id : poster.covered_segment_ids) covered.insert(id);
    }
    std::vector<records::PlanSegmentDto> out = plan.segments;
    for (const auto& face : plan.boundary_segments)
        if (covered.contains(face.id)) out.push_back(face);
    return out;
}

std::map<std::string, std::string> collect_segment_keys(const std::vector<records::PlanSegmentDto>& segments,
                                                        const ExportKeys& keys) {
    std::map<std::string, std::string> out;
    for (const auto& s : segments) out.insert_or_assign(s.id, keys.key("segment", s.id));
    return out;
}

std::vector<SegmentBlueprint> map_package_entities(const std::vector<records::PlanSegmentDto>& segments,
                                                   const std::map<std::string, std::string>& segment_keys,
                                                   const ExportKeys& keys) {
    std::vector<SegmentBlueprint> out;
    out.reserve(segments.size());
    for (const auto& s : segments) {
        SegmentBlueprint b = segment_fields(s);
        // The map must come from collect_segment_keys over these same segments; at() throws for an
        // id that it does not hold.
        b.key = segment_keys.at(s.id);
        // Only a door may fall back to its internet address. For any other kind of segment the
        // address is withheld, so its URI can come only from the stored value or a link.
        const bool door = s.kind == records::PlanSegmentKind::Door;
        b.portal_uri =
            exported_world_uri(s.world_uri, keys.links, "segment", s.id, door ? s.internet_target_url : std::nullopt);
        if (s.portal_target_room_id) {
            records::package::WorldDeepLinkBlueprint target;
            const auto world = keys.world_identities.find(*s.portal_target_room_id);
            // A target world without a known identity is named by its room id as stored. The deep
            // link then carries the same value as both world and room.
            target.world_id = world != keys.world_identities.end() ? world->second : *s.portal_target_room_id;
            target.room_id = target.world_id;
            // A package door names its world once. The link an import wrote beside a door that found its
            // world is that world again, or its public address, which the deep link carries.
            if (b.portal_uri && b.portal_uri->starts_with("https://")) target.canonical_url = std::move(b.portal_uri);
            b.portal_uri.reset();
            b.portal_target = std::move(target);
        }
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<LightBlueprint> map_export_lights(const std::vector<records::PlanLightDto>& lights,
                                              const ExportKeys& keys) {
    std::vector<LightBlueprint> out;
    out.reserve(lights.size());
    for (const auto& l : lights) out.push_back({keys.key("light", l.id), l.grid_x, l.grid_z});
    return out;
}

std::vector<StorageContainerBlueprint> map_export_storage_containers(
    const std::optional<std::vector<records::StorageContainerDto>>& containers, const ExportKeys& keys) {
    std::vector<StorageContainerBlueprint> out;
    // A room without a container list exports the same empty list as a room whose list is empty.
    if (!containers) return out;
    out.reserve(containers->size());
    for (const auto& c : *containers)
        out.push_back({keys.key("storage_container", c.id), c.kind, c.grid_x, c.grid_z, c.rotation_quarter_turns});
    return out;
}

Result<std::vector<DoorLockBlueprint>> map_export_door_locks(const std::vector<records::DoorLockDto>& locks,
                                                             const std::map<std::string, std::string>& segment_keys) {
    std::vector<DoorLockBlueprint> out;
    out.reserve(locks.size());
    for (const auto& lock : locks) {
        // The lock is tied to its door by the exported key, so the stored segment id does not
        // enter the package.
        const auto key = segment_keys.find(lock.segment_id);
        if (key == segment_keys.end()) return Unexpected(CoreError(ErrorKind::CorruptData));
        out.push_back({key->second, lock.locked_side, lock.question, lock.timeout_seconds, true});
    }
    return out;
}

Result<std::vector<std::string>> map_covered_segment_keys(const std::vector<std::string>& covered,
                                                          const std::map<std::string, std::string>& segment_keys) {
    std::vector<std::string> out;
    out.reserve(covered.size());
    for (const auto& id : covered) {
        const auto key = segment_keys.find(id);
        if (key == segment_keys.end()) return Unexpected(CoreError(ErrorKind::CorruptData));
        out.push_back(key->second);
    }
    return out;
}

// Three cases: a poster without artwork gets no asset key, artwork mapped to an empty value also
// leaves the key empty, and artwork absent from the map is an error. The map must therefore hold
// an entry even for artwork that stays behind.
Result<PosterPresentationBlueprint> resolve_export_reference(const records::WallPosterDto& poster,
                                                             const AssetKeyMap& asset_keys) {
    PosterPresentationBlueprint p = poster_look(poster);
    p.image_alt = poster.alt_text;
    if (poster.asset_id) {
        const auto key = asset_keys.find(*poster.asset_id);
        if (key == asset_keys.end()) return Unexpected(CoreError(ErrorKind::CorruptData));
        p.asset_key = key->second;
    }
    return p;
}

Result<std::vector<PosterBlueprint>> map_export_wall_posters(const std::vector<records::WallPosterDto>& posters,
                                                             const std::map<std::string, std::string>& segment_keys,
                                                             const ExportKeys& keys, const AssetKeyMap& asset_keys) {
    std::vector<PosterBlueprint> out;
    for (const auto& poster : posters) {
        // Skipped before the anchor is looked up; plan_placements resolves the anchors of mounted
        // sources itself.
        if (poster.kind == records::WallPosterKind::Source) continue;
        const auto anchor = segment_keys.find(poster.segment_id);
        if (anchor == segment_keys.end()) return Unexpected(CoreError(ErrorKind::CorruptData));
        PosterBlueprint b;
        b.key = keys.key("wall_poster", poster.id);
        b.segment_key = anchor->second;
        // An error for one covered face ends the whole mapping, so a poster is not exported with
        // part of its faces missing.
        b.covered_segment_keys = VANTAREL_TRY(map_covered_segment_keys(poster.covered_segment_ids, segment_keys));
        b.side = poster.side;
        b.kind = poster.kind;
        b.title = poster.title;
        b.website_url = poster.website_url;
        // As with doors, the internet address is offered only for the one kind that opens it;
        // other kinds pass an empty value.
        const bool internet_world = poster.kind == records::WallPosterKind::InternetWorld;
        b.world_uri = exported_world_uri(poster.world_uri, keys.links, "wall_poster", poster.id,
                                         internet_world ? poster.internet_target_url : std::nullopt);
        // Set for program posters alone.
        b.requires_user_relink = poster.kind == records::WallPosterKind::Program;
        b.presentation = VANTAREL_TRY(resolve_export_reference(poster, asset_keys));
        out.push_back(std::move(b));
    }
    return out;
}

// The first two names are listed for every export; the others follow in a fixed order, each only
// when its fact is true. With only wall_media set the result is poster-presentation,
// world-portals, wall-source-media.
std::vector<std::string> select_optional_features(const OptionalFeatureFacts& facts) {
    std::vector<std::string> out = {"poster-presentation", "world-portals"};
    if (facts.included_content) out.push_back("included-source-content");
    if (facts.wall_media) out.push_back("wall-source-media");
    if (facts.floor_material) out.push_back("floor-material");
    if (facts.ceiling_style) out.push_back("ceiling-style");
    return out;
}

}  // namespace vantarel::package
