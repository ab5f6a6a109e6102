/*
 * Checks what package format 4 and newer demand of a world: canonical UUID keys, and spatial
 * chunks that together list each entity key once. The main check first settles the spelling of the
 * keys, then walks the chunks while gathering the keys seen, and at the end compares these with
 * the world's own. Version 5 adds anchors, which must agree with the key lists and with the entity
 * geometry, and the fields of external chunk documents. The first broken rule ends the check with
 * its message.
 */
#include "package/version_requirements.hpp"

#include <string>
#include <unordered_set>
#include <utility>

#include "package/chunk_anchors.hpp"
#include "package/chunk_key_lists.hpp"
#include "package/conformance_levels.hpp"
#include "package/package_errors.hpp"
#include "package/package_paths.hpp"
#include "util/hex.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace {

using records::world::SpatialChunkBlueprint;
using records::world::WorldBlueprint;
using records::world::WorldPackageManifest;

std::string indexed_name(std::string_view prefix, std::size_t index) {
    return std::string(prefix) + "[" + std::to_string(index) + "]";
}

template <class Entities>
Result<void> require_uuid_keys(const Entities& entities, std::string_view field) {
    for (const auto& entity : entities) VANTAREL_TRY(require_lowercase_canonical_uuid(entity.key, field));
    return {};
}

// The views point into the entities' own strings, so the set must not outlive them or any change
// to their keys.
template <class Entities>
std::unordered_set<std::string_view> keys_of(const Entities& entities) {
    std::unordered_set<std::string_view> keys;
    for (const auto& entity : entities) keys.insert(entity.key);
    return keys;
}

// The four document fields come together or not at all. A chunk with none is accepted as it is;
// sha256 without uri, or uri without sha256, is refused.
Result<void> validate_chunk_document(const SpatialChunkBlueprint& chunk, std::size_t i) {
    const bool any_other = chunk.uri || chunk.media_type || chunk.size_bytes;
    const bool all_other = chunk.uri && chunk.media_type && chunk.size_bytes;
    if (chunk.sha256 ? !all_other : any_other)
        return invalid_world_package_detail(indexed_name("world.spatialChunks", i) +
                                            " must declare uri, mediaType, sizeBytes, and sha256 together");
    if (!chunk.sha256) return {};
    VANTAREL_TRY(validate_chunk_resource(*chunk.uri, *chunk.sha256));
    // All three optionals are known to be set here, because sha256 is present and the group was
    // complete. The size may run from 1 byte to 8 MiB inclusive.
    if (*chunk.media_type != kChunkMediaType || *chunk.size_bytes < 1 || *chunk.size_bytes > 8'388'608)
        return invalid_world_package_detail(indexed_name("world.spatialChunks", i) +
                                            " has an invalid mediaType or sizeBytes");
    return {};
}

}  // namespace

// Parses and prints again: text that parses but is written differently, such as with capital
// letters, does not come back equal and is refused.
bool is_lowercase_canonical_uuid(std::string_view text) {
    auto parsed = util::Uuid::parse(text);
    return parsed && parsed->to_string() == text;
}

Result<void> require_lowercase_canonical_uuid(std::string_view text, std::string_view field) {
    if (is_lowercase_canonical_uuid(text)) return {};
    return invalid_world_package_detail(std::string(field) + " must be a lowercase canonical UUID");
}

Result<void> validate_chunk_resource(std::string_view uri, std::string_view sha256) {
    if (!util::is_lower_hex_digest(sha256)) return invalid_world_package_detail("sha256 must be lowercase hexadecimal");
    const std::string normalized = VANTAREL_TRY(normalize_relative_location(uri));
    // The URI must already be in normalized form and carry the digest in its name, so a digest
    // "ab..." allows only "chunks/sha256-ab....json". Changed content therefore needs a new name.
    if (normalized != uri || uri != "chunks/sha256-" + std::string(sha256) + ".json")
        return invalid_world_package_detail("chunks resources must use hash-addressed relative URIs");
    return {};
}

// Compares the anchors of all chunks, as one set, with those computed from the world, so a
// missing, surplus or moved anchor fails. The set does not know which chunk an anchor came from;
// the caller tests that against the chunk's bounds.
Result<void> validate_chunk_anchor_geometry(const WorldBlueprint& world,
                                            const std::vector<SpatialChunkBlueprint>& chunks) {
    ChunkAnchorSet declared;
    for (const SpatialChunkBlueprint& chunk : chunks)
        for (const auto& anchor : chunk.anchors)
            declared.insert({anchor.kind, anchor.key, anchor.grid_x, anchor.grid_z});
    if (declared != collect_hydrated_anchors(world))
        return invalid_world_package_detail("chunk anchors must match the hydrated entity geometry exactly");
    return {};
}

Result<void> validate_world_version_requirements(const WorldPackageManifest& manifest) {
    const WorldBlueprint& world = manifest.world;
    const bool v5 = manifest.format_version == 5;
    if (!world.id) return invalid_world_package_detail("formatVersion 4 or newer requires world.id");
    VANTAREL_TRY(require_lowercase_canonical_uuid(*world.id, "world.id"));
    // Only version 4 is held to this here; the version 5 entry pass calls its own identity check.
    if (manifest.format_version == 4 &&
        (!manifest.metadata || manifest.metadata->canonical_uri != "urn:uuid:" + *world.id))
        return invalid_world_package_detail("metadata.canonicalUri must equal urn:uuid:<world.id>");

    // With one spelling per UUID, the string sets further down really compare identifiers: the
    // same UUID in capitals cannot pass as a second entity.
    VANTAREL_TRY(require_uuid_keys(world.sources, "world.sources.key"));
    VANTAREL_TRY(require_uuid_keys(world.objects, "world.objects.key"));
    VANTAREL_TRY(require_uuid_keys(world.segments, "world.segments.key"));
    VANTAREL_TRY(require_uuid_keys(world.floor_lines, "world.floorLines.key"));
    VANTAREL_TRY(require_uuid_keys(world.lights, "world.lights.key"));
    VANTAREL_TRY(require_uuid_keys(world.storage_containers, "world.storageContainers.key"));
    VANTAREL_TRY(require_uuid_keys(world.wall_posters, "world.wallPosters.key"));
    if (world.poster_assets)
        for (std::size_t i = 0; i < world.poster_assets->size(); ++i)
            VANTAREL_TRY(require_lowercase_canonical_uuid((*world.poster_assets)[i].key,
                                                          indexed_name("world.posterAssets", i) + ".key"));

    if (!world.spatial_chunks)
        return invalid_world_package_detail("formatVersion 4 or newer requires world.spatialChunks");
    const std::vector<SpatialChunkBlueprint>& chunks = *world.spatial_chunks;
    const std::size_t budget = conformance_budget(manifest.conformance_level).max_spatial_chunks;
    // An empty list is reported with the same too-large error as one over the budget.
    if (chunks.empty() || chunks.size() > budget)
        return world_package_too_large_detail("world.spatialChunks must contain 1 to " + std::to_string(budget) +
                                              " entries for its conformance level");

    // The order must be that of kChunkKeyLists, since one index picks the key list, its seen set
    // and its entity set. Swapping two entries here would compare, say, lights with floor lines.
    const std::array<std::unordered_set<std::string_view>, 6> entity_keys = {
        keys_of(world.objects), keys_of(world.segments),           keys_of(world.floor_lines),
        keys_of(world.lights),  keys_of(world.storage_containers), keys_of(world.wall_posters)};
    // Lives across all chunks, so a key listed twice is caught whether the two places are in one
    // chunk or in two. Each list has its own set.
    std::array<std::unordered_set<std::string_view>, 6> seen;
    std::unordered_set<std::string_view> chunk_ids;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const SpatialChunkBlueprint& chunk = chunks[i];
        VANTAREL_TRY(require_lowercase_canonical_uuid(chunk.id, indexed_name("world.spatialChunks", i) + ".id"));
        if (!chunk_ids.insert(chunk.id).second || !chunk_extent_holds(chunk, world.grid_width, world.grid_depth))
            return invalid_world_package_detail(indexed_name("world.spatialChunks", i) +
                                                " has a duplicate ID or invalid bounded extent");
        std::size_t listed = 0;
        for (std::size_t list = 0; list < kChunkKeyLists.size(); ++list) {
            for (const std::string& key : chunk.*kChunkKeyLists[list].keys)
                if (!seen[list].insert(key).second)
                    return invalid_world_package_detail(indexed_name("world.spatialChunks", i) + "." +
                                                        std::string(kChunkKeyLists[list].member) +
                                                        " duplicates an entity across chunks");
            listed += (chunk.*kChunkKeyLists[list].keys).size();
        }
        // Version 4 chunks are done at this point: their anchors and document fields are not
        // looked at here.
        if (!v5) continue;
        // The total over the six lists; a wrong count is refused before any single anchor is
        // examined.
        if (chunk.anchors.size() != listed)
            return invalid_world_package_detail(indexed_name("world.spatialChunks", i) +
                                                ".anchors must declare every chunk entity exactly once");
        KindKeySet anchored;
        for (const auto& anchor : chunk.anchors) {
            VANTAREL_TRY(
                require_lowercase_canonical_uuid(anchor.key, indexed_name("world.spatialChunks", i) + ".anchors.key"));
            if (!anchor_inside(chunk, anchor) || !anchored.insert({anchor.kind, anchor.key}).second)
                return invalid_world_package_detail(indexed_name("world.spatialChunks", i) +
                                                    " has a duplicate anchor or geometry outside its declared bounds");
        }
        KindKeySet expected;
        for (const ChunkKeyList& list : kChunkKeyLists)
            for (const std::string& key : chunk.*list.keys) expected.insert({list.kind, key});
        // Equal counts are not enough: a key listed under lights but anchored as an object gives
        // the right number and still fails here.
        if (anchored != expected)
            return invalid_world_package_detail(indexed_name("world.spatialChunks", i) +
                                                ".anchors and entity key lists disagree");
        VANTAREL_TRY(validate_chunk_document(chunk, i));
    }
    // Possible only after the last chunk, as an entity may be listed in any of them. Inequality
    // means an entity that no chunk lists or a listed key that the world lacks; repeats were
    // refused in the loop.
    for (std::size_t list = 0; list < kChunkKeyLists.size(); ++list)
        if (seen[list] != entity_keys[list])
            return invalid_world_package_detail("world.spatialChunks." + std::string(kChunkKeyLists[list].member) +
                                                " must cover every matching entity exactly once");
    // Comes last, when each anchor is known to lie inside its chunk and to match a listed entity;
    // what remains is whether its cell is the one the geometry gives.
    if (v5) VANTAREL_TRY(validate_chunk_anchor_geometry(world, chunks));
    return {};
}

}  // namespace vantarel::package
