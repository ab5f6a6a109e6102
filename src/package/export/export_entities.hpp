#pragma once
// A stored room's elements as the blueprint records of its package: each entity under its stable key,
// its portals and world links in their logical form, and its posters with their artwork named by package
// key. Pure: everything here works on records already read.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/world/blueprint.hpp"
#include "rules/package_keys.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {

// What the keys of one export are made from.
struct ExportKeys {
    rules::PackageKeyMap identities;                      // the world's own identity rows
    util::Uuid world_uuid;                                // the namespace of name-based keys
    std::map<std::string, std::string> world_identities;  // room id → that world's standard id
    rules::PackageKeyMap links;                           // (kind, id) → "world_uri" target

    std::string key(std::string_view kind, std::string_view id) const {
        return rules::stable_entity_key(identities, world_uuid, kind, id);
    }
};

// The namespace of a world whose room id is not a UUID and that has no stored identity; fixed forever.
inline constexpr std::string_view kExportNamespace = "5b0d3c8e-7a41-5f96-9c2e-0e4f7d61a3b9";

// The stored "world" identity of the room, else the room id as a UUID, else the name-based UUID of the
// room id under the fixed namespace. Not checked to be a UUID here.
std::string derive_world_standard_id(const rules::PackageKeyMap& identities, std::string_view room_id);

// Every drawn segment of the plan, then those outer-wall faces that a poster or mounted source covers
// (its covered faces, or its anchor when it names none), each list in its order.
std::vector<records::PlanSegmentDto> select_export_segments(const records::FloorPlanDto& plan);

// Segment id → key, for the selected segments.
std::map<std::string, std::string> collect_segment_keys(const std::vector<records::PlanSegmentDto>& segments,
                                                        const ExportKeys& keys);

std::vector<records::world::SegmentBlueprint> map_package_entities(
    const std::vector<records::PlanSegmentDto>& segments, const std::map<std::string, std::string>& segment_keys,
    const ExportKeys& keys);
std::vector<records::world::LightBlueprint> map_export_lights(const std::vector<records::PlanLightDto>& lights,
                                                              const ExportKeys& keys);
std::vector<records::world::StorageContainerBlueprint> map_export_storage_containers(
    const std::optional<std::vector<records::StorageContainerDto>>& containers, const ExportKeys& keys);
// Answers are never read. CorruptData for a lock on a segment that is not exported.
Result<std::vector<records::world::DoorLockBlueprint>> map_export_door_locks(
    const std::vector<records::DoorLockDto>& locks, const std::map<std::string, std::string>& segment_keys);
// The keys of a poster's covered faces, in order. CorruptData for one without a key.
Result<std::vector<std::string>> map_covered_segment_keys(const std::vector<std::string>& covered,
                                                          const std::map<std::string, std::string>& segment_keys);

// Artwork of the export by poster asset row id: its package key, or none for artwork that stays on
// this device (the poster then travels without it).
using AssetKeyMap = std::map<std::string, std::optional<std::string>, std::less<>>;

// A stored poster's presentation with its artwork named by package key. CorruptData for artwork the
// export does not know.
Result<records::world::PosterPresentationBlueprint> resolve_export_reference(const records::WallPosterDto& poster,
                                                                             const AssetKeyMap& asset_keys);

// The room's wall posters without the mounted sources (those travel as objects), in order.
Result<std::vector<records::world::PosterBlueprint>> map_export_wall_posters(
    const std::vector<records::WallPosterDto>& posters, const std::map<std::string, std::string>& segment_keys,
    const ExportKeys& keys, const AssetKeyMap& asset_keys);

struct OptionalFeatureFacts {
    bool included_content = false;
    bool wall_media = false;
    bool floor_material = false;
    bool ceiling_style = false;
};
std::vector<std::string> select_optional_features(const OptionalFeatureFacts& facts);

}  // namespace vantarel::package
