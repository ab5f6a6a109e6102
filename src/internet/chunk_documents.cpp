/*
 * Compares a fetched chunk document with the manifest and the chunk blueprint that announce it.
 * The checks run in stages: header fields, key sets per kind, record counts, and last the anchors,
 * which are computed again from the document's own entities. Every mismatch ends in the same
 * error, so a caller cannot tell which stage refused the document. The key sets hold views into
 * the strings of the document and the chunk, so neither may change while the check runs.
 */
#include "internet/chunk_documents.hpp"

#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "package/chunk_anchors.hpp"

namespace vantarel::internet {
namespace {

using KeyViews = std::unordered_set<std::string_view>;

// The set borrows each record's key instead of copying it. Repeated keys collapse into one, which
// is why the record counts are compared separately.
template <class Record>
KeyViews keys_of(const std::vector<Record>& records) {
    KeyViews keys;
    for (const Record& record : records) keys.insert(record.key);
    return keys;
}

KeyViews keys_of(const std::vector<std::string>& listed) { return KeyViews(listed.begin(), listed.end()); }

}  // namespace

Result<void> validate_world_chunk_document(const records::world::WorldPackageManifest& manifest,
                                           const records::world::SpatialChunkBlueprint& chunk,
                                           const records::world::WorldChunkDocument& document) {
    const auto invalid = [] { return fail(ErrorKind::InvalidInternetWorldContent); };
    const auto& world = manifest.world;
    if (document.format != records::world::kChunkDocumentFormat) return invalid();
    if (document.format_version != manifest.format_version) return invalid();
    // A manifest without a world id cannot be matched at all, so a missing id is a mismatch and
    // not a reason to skip the comparison.
    if (!world.id || document.world_id != *world.id) return invalid();
    if (!world.room_id || document.room_id != *world.room_id) return invalid();
    if (document.chunk_id != chunk.id) return invalid();

    // All twelve key sets first, then compared kind by kind, then the counts.
    const KeyViews found[] = {
        keys_of(document.objects), keys_of(document.segments),           keys_of(document.floor_lines),
        keys_of(document.lights),  keys_of(document.storage_containers), keys_of(document.wall_posters)};
    const KeyViews listed[] = {
        keys_of(chunk.object_keys), keys_of(chunk.segment_keys),           keys_of(chunk.floor_line_keys),
        keys_of(chunk.light_keys),  keys_of(chunk.storage_container_keys), keys_of(chunk.wall_poster_keys)};
    for (std::size_t kind = 0; kind < std::size(found); ++kind)
        if (found[kind] != listed[kind]) return invalid();
    // Sets hide repeats: records with the keys a, a, b and a listing of a, b give equal sets, but
    // 3 records against 2 keys fail here.
    const std::size_t counts[] = {
        document.objects.size(), document.segments.size(),           document.floor_lines.size(),
        document.lights.size(),  document.storage_containers.size(), document.wall_posters.size()};
    const std::size_t listed_counts[] = {
        chunk.object_keys.size(), chunk.segment_keys.size(),           chunk.floor_line_keys.size(),
        chunk.light_keys.size(),  chunk.storage_container_keys.size(), chunk.wall_poster_keys.size()};
    for (std::size_t kind = 0; kind < std::size(counts); ++kind)
        if (counts[kind] != listed_counts[kind]) return invalid();

    // Without a grid there is no cell to clamp into.
    if (world.grid_width < 1 || world.grid_depth < 1) return invalid();
    const package::SpatialEntities entities{world.grid_width,
                                            world.grid_depth,
                                            document.objects,
                                            document.segments,
                                            document.floor_lines,
                                            document.lights,
                                            document.storage_containers,
                                            document.wall_posters};
    package::ChunkAnchorSet derived;
    package::for_each_hydrated_anchor(
        entities, [&](const package::ChunkAnchor& anchor) { derived.insert(anchor); },
        [](const records::world::PosterBlueprint&) {});  // a poster of another chunk's segment has no anchor
    if (chunk.anchors.size() != derived.size()) return invalid();
    package::ChunkAnchorSet announced;
    for (const auto& anchor : chunk.anchors) {
        package::ChunkAnchor as_derived{anchor.kind, anchor.key, anchor.grid_x, anchor.grid_z};
        // Every announced anchor must match a computed one in kind, key and both grid coordinates;
        // an entity announced one cell off is refused.
        if (!derived.contains(as_derived)) return invalid();
        announced.insert(std::move(as_derived));
    }
    // Catches an anchor announced twice. With computed anchors A and B, a list A, A has the right
    // size and only known members, but leaves one distinct anchor against two.
    if (announced.size() != derived.size()) return invalid();
    return {};
}

}  // namespace vantarel::internet
