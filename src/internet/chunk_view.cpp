/*
 * Cuts a session's view down to the entities that a choice of chunks names. The keys of all chosen
 * chunks are first merged into one set per kind, and each list of the session is then filtered by
 * its set into a new view. Filtering the session's lists, and not walking the chunks, means an
 * entity named by two chunks is not added twice.
 */
#include "internet/chunk_view.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace vantarel::internet {
namespace {

using KeySet = std::set<std::string, std::less<>>;

// Copies the items that pass the test and keeps their order, which the lists that are not sorted
// afterwards rely on.
template <class T, class Keep>
std::vector<T> kept(const std::vector<T>& from, Keep keep) {
    std::vector<T> out;
    for (const T& item : from)
        if (keep(item)) out.push_back(item);
    return out;
}

template <class T>
void sort_by_id(std::vector<T>& items) {
    std::sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.id < b.id; });
}

}  // namespace

records::InternetWorldSessionDto build_chunk_view(const records::InternetWorldSessionDto& session,
                                                  const std::vector<records::world::SpatialChunkBlueprint>& chosen,
                                                  bool keep_return_portal) {
    // Chunks naming the objects a, b and b, c together give the set a, b, c.
    KeySet objects, segments, floor_lines, lights, containers, posters;
    for (const auto& chunk : chosen) {
        objects.insert(chunk.object_keys.begin(), chunk.object_keys.end());
        segments.insert(chunk.segment_keys.begin(), chunk.segment_keys.end());
        floor_lines.insert(chunk.floor_line_keys.begin(), chunk.floor_line_keys.end());
        lights.insert(chunk.light_keys.begin(), chunk.light_keys.end());
        containers.insert(chunk.storage_container_keys.begin(), chunk.storage_container_keys.end());
        posters.insert(chunk.wall_poster_keys.begin(), chunk.wall_poster_keys.end());
    }
    // The returned test refers to the key set and does not copy it, so it may only be used while
    // the set exists.
    const auto by_id = [](const KeySet& keys) { return [&keys](const auto& item) { return keys.contains(item.id); }; };

    records::InternetWorldSessionDto view;
    view.session_id = session.session_id;
    view.world_id = session.world_id;
    view.source_url = session.source_url;
    view.profile = session.profile;
    view.persistent = session.persistent;
    view.sandboxed = session.sandboxed;
    view.room = session.room;
    view.boxes = kept(session.boxes, [&](const records::BoxDto& box) {
        // The portal stays even if no chosen chunk lists it, but only when the caller asks for it.
        return objects.contains(box.id) || (keep_return_portal && box.id == session.return_portal_id);
    });
    sort_by_id(view.boxes);

    const records::FloorPlanDto& plan = session.floor_plan;
    records::FloorPlanDto& out = view.floor_plan;
    out.room_id = plan.room_id;
    out.grid_width = plan.grid_width;
    out.grid_depth = plan.grid_depth;
    out.segments = kept(plan.segments, by_id(segments));
    // Boundary segments are filtered by the same segment keys; chunks have no separate list for
    // them.
    out.boundary_segments = kept(plan.boundary_segments, by_id(segments));
    out.floor_lines = kept(plan.floor_lines, by_id(floor_lines));
    out.lights = kept(plan.lights, by_id(lights));
    // A mounted-source poster belongs with its box.
    out.wall_posters = kept(plan.wall_posters, [&](const records::WallPosterDto& poster) {
        return posters.contains(poster.id) || (poster.source_box && objects.contains(poster.source_box->id));
    });
    sort_by_id(out.wall_posters);
    // An absent cabinet list stays absent, while one without matches becomes an empty list.
    if (plan.cabinets) out.cabinets = kept(*plan.cabinets, by_id(containers));

    // A source follows the object it belongs to, so it is present just when that object's key was
    // chosen, whether or not the portal was kept.
    view.sources = kept(session.sources,
                        [&](const records::InternetSourceDto& source) { return objects.contains(source.object_id); });
    view.spatial_chunks = session.spatial_chunks;
    view.return_portal_id = session.return_portal_id;
    view.warnings = session.warnings;
    return view;
}

}  // namespace vantarel::internet
