#pragma once
// Orders and filters other modules sort and select their lists with. Every sort using one of the orders
// is stable. (The folder-entry and lower-case name orders need Unicode lower-casing and live with the
// folder planning module.)

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/media_records.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/world/source.hpp"

namespace vantarel::rules {

// Tidying order: more floor cells first, then taller, then id in descending byte order.
bool box_tidy_order(const records::BoxDto& a, const records::BoxDto& b);

// Apply order of portable entity kinds; an unknown kind sorts after every known one.
std::uint64_t entity_kind_position(std::string_view entity_kind);

bool select_boxes_for_view(const records::BoxDto& box, const std::unordered_set<std::string>& selected_box_ids,
                           bool include_return_portal, const records::InternetWorldSessionDto& session);
bool select_posters_for_view(const records::WallPosterDto& poster,
                             const std::unordered_set<std::string>& selected_poster_ids,
                             const std::unordered_set<std::string>& selected_box_ids);

void intersect_name_sets(const std::vector<std::string>& names, const std::unordered_set<std::string>& reference,
                         std::unordered_set<std::string>& result);

struct PackageObjectSourcePair {
    std::string object_id;
    std::string source_id;
    records::SourceKind source_kind = records::SourceKind::Directory;
    friend bool operator==(const PackageObjectSourcePair&, const PackageObjectSourcePair&) = default;
};

// Objects of placeholder sources are skipped; an object naming no source fails the whole pairing with
// InvalidWorldPackage. Both maps hold every key the package lists.
Result<std::vector<PackageObjectSourcePair>> pair_package_objects_with_sources(
    const std::vector<records::world::SourceObjectBlueprint>& objects,
    const std::vector<records::world::SourceBlueprint>& sources,
    const std::unordered_map<std::string, std::string>& object_ids,
    const std::unordered_map<std::string, std::string>& source_ids);

}  // namespace vantarel::rules
