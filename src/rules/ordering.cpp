/*
 * Supplies the comparisons, filters and joins that callers run over lists they already hold, with
 * no state kept between calls. The order functions give a strict comparison and a numeric
 * position, the select functions answer for one record at a time, and the pairing walks the
 * package lists and stops at the first object it can't resolve.
 */
#include "rules/ordering.hpp"

#include <array>
#include <utility>

namespace vantarel::rules {

bool box_tidy_order(const records::BoxDto& a, const records::BoxDto& b) {
    const auto key = [](const records::BoxDto& box) {
        const records::BoxExtent e = records::box_extent(box.size);
        return std::tuple{e.width * e.depth, e.height, std::string_view(box.id)};
    };
    // Putting b before a reverses all three parts of the tuple at once, so the larger value comes
    // first in each. A box of 2 by 3 cells (6) precedes one of 2 by 2 (4) however tall the second
    // is. Equal keys give false both ways, as a sort requires.
    return key(b) < key(a);
}

std::uint64_t entity_kind_position(std::string_view kind) {
    static constexpr std::array<std::string_view, 12> kOrder{
        "preferences",  "room",    "source", "segment",     "light",
        "floor_line",   "cabinet", "box",    "wall_poster", "source_wall_poster",
        "poster_asset", "incoming"};
    for (std::size_t i = 0; i < kOrder.size(); ++i)
        if (kOrder[i] == kind) return i;
    return std::numeric_limits<std::uint64_t>::max();
}

bool select_boxes_for_view(const records::BoxDto& box, const std::unordered_set<std::string>& selected_box_ids,
                           bool include_return_portal, const records::InternetWorldSessionDto& session) {
    return selected_box_ids.contains(box.id) || (include_return_portal && box.id == session.return_portal_id);
}

bool select_posters_for_view(const records::WallPosterDto& poster,
                             const std::unordered_set<std::string>& selected_poster_ids,
                             const std::unordered_set<std::string>& selected_box_ids) {
    return selected_poster_ids.contains(poster.id) ||
           (poster.source_box && selected_box_ids.contains(poster.source_box->id));
}

void intersect_name_sets(const std::vector<std::string>& names, const std::unordered_set<std::string>& reference,
                         std::unordered_set<std::string>& result) {
    // Matches are added to what result already holds; it is not cleared first, and duplicate names
    // collapse in the set.
    for (const std::string& name : names)
        if (reference.contains(name)) result.insert(name);
}

Result<std::vector<PackageObjectSourcePair>> pair_package_objects_with_sources(
    const std::vector<records::world::SourceObjectBlueprint>& objects,
    const std::vector<records::world::SourceBlueprint>& sources,
    const std::unordered_map<std::string, std::string>& object_ids,
    const std::unordered_map<std::string, std::string>& source_ids) {
    std::vector<PackageObjectSourcePair> pairs;
    for (const auto& object : objects) {
        const records::world::SourceBlueprint* source = nullptr;
        // Should two sources share a key, the first in package order wins.
        for (const auto& s : sources)
            if (s.key == object.source_key) {
                source = &s;
                break;
            }
        if (!source) return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
        // This skip stands before the id lookups, so an object of a placeholder source needs no
        // entry in either map.
        if (source->availability == records::world::SourceAvailability::Placeholder) continue;
        // The caller fills both maps from the same package lists, so a missing key is a broken package
        // rather than a crash.
        auto object_id = object_ids.find(object.key);
        auto source_id = source_ids.find(source->key);
        if (object_id == object_ids.end() || source_id == source_ids.end())
            return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
        pairs.push_back({object_id->second, source_id->second, source->kind});
    }
    return pairs;
}

}  // namespace vantarel::rules
