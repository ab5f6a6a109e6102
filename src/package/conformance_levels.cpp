/*
 * Checks what a version-5 manifest declares about its world and spatial chunks, from the manifest
 * alone. validate_world_identity_v5 settles the envelope and identity first, then holds the chunk
 * count to the budget of the declared level, then goes through the chunks, ending each with
 * validate_chunk_declaration. The first broken rule ends the check and supplies the error.
 */
#include "package/conformance_levels.hpp"

#include <string>
#include <unordered_set>
#include <utility>

#include "package/chunk_key_lists.hpp"
#include "package/manifest_rules.hpp"
#include "package/package_errors.hpp"
#include "package/version_requirements.hpp"

namespace vantarel::package {
namespace {

using records::world::SpatialChunkBlueprint;

std::string chunk_at(std::size_t index) { return "world.spatialChunks[" + std::to_string(index) + "]"; }

Result<void> validate_chunk_declaration(const SpatialChunkBlueprint& chunk, std::size_t i) {
    const bool any_other = chunk.uri || chunk.media_type || chunk.size_bytes;
    const bool all_other = chunk.uri && chunk.media_type && chunk.size_bytes;
    // A digest calls for all three other fields, and no digest for none of them: a uri alone
    // fails, and so does a sha256 without size_bytes. This is what permits the dereferences below
    // once sha256 is known to be set.
    if (chunk.sha256 ? !all_other : any_other)
        return invalid_world_package_detail(chunk_at(i) + " has an incomplete external resource declaration");
    if (!chunk.sha256) return {};
    VANTAREL_TRY(validate_chunk_resource(*chunk.uri, *chunk.sha256));
    // The upper limit is 8 MiB, and a chunk of exactly that size still passes.
    if (*chunk.media_type != kChunkMediaType || *chunk.size_bytes < 1 || *chunk.size_bytes > 8'388'608)
        return invalid_world_package_detail(chunk_at(i) + " has invalid external resource metadata");
    return {};
}

}  // namespace

ConformanceBudget conformance_budget(const std::optional<records::package::ConformanceLevel>& level) {
    // An empty optional compares unequal to Level2, so a manifest without a level gets the smaller
    // budget.
    if (level == records::package::ConformanceLevel::Level2) return {4'096, 100'000, 1'024, 4'096};
    return {200, 2'000, 14, 256};
}

Unexpected<CoreError> spatial_chunk_budget_error() {
    return world_package_too_large_detail("world.spatialChunks exceeds its conformance-level viewer budget");
}

Result<void> validate_world_identity_v5(const records::world::WorldPackageManifest& manifest) {
    if (manifest.format_version != 5) return invalid_world_package_detail("the v5 reader requires formatVersion 5");
    VANTAREL_TRY(validate_package_manifest_rules(manifest));
    if (manifest.metadata && manifest.metadata->canonical_uri)
        return invalid_world_package_detail(
            "formatVersion 5 uses world.id and optional metadata.canonicalUrl, not metadata.canonicalUri");
    const auto& world = manifest.world;
    if (!world.id) return invalid_world_package_detail("world.id is required");
    VANTAREL_TRY(require_lowercase_canonical_uuid(*world.id, "world.id"));
    if (!world.room_id) return invalid_world_package_detail("world.roomId is required");
    VANTAREL_TRY(require_lowercase_canonical_uuid(*world.room_id, "world.roomId"));
    if (!world.revision || *world.revision == 0) return invalid_world_package_detail("world.revision must be positive");
    if (!world.spatial_chunks) return invalid_world_package_detail("world.spatialChunks is required");
    const auto& chunks = *world.spatial_chunks;
    // An empty list gets the same budget error as one that is too long. At level 1, 256 chunks
    // pass and 257 do not.
    if (chunks.empty() || chunks.size() > conformance_budget(manifest.conformance_level).max_spatial_chunks)
        return spatial_chunk_budget_error();

    std::unordered_set<std::string_view> chunk_ids;
    // Lives across all chunks, so an entity can be anchored in one chunk only. The same key under
    // another kind counts as a different entity.
    KindKeySet anchored_anywhere;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const SpatialChunkBlueprint& chunk = chunks[i];
        VANTAREL_TRY(require_lowercase_canonical_uuid(chunk.id, chunk_at(i) + ".id"));
        if (!chunk_ids.insert(chunk.id).second || !chunk_extent_holds(chunk, world.grid_width, world.grid_depth))
            return invalid_world_package_detail(chunk_at(i) + " has invalid bounds or a duplicate id");
        KindKeySet expected;
        for (const ChunkKeyList& list : kChunkKeyLists)
            for (const std::string& key : chunk.*list.keys) expected.insert({list.kind, key});
        KindKeySet anchored;
        for (const auto& anchor : chunk.anchors) {
            VANTAREL_TRY(require_lowercase_canonical_uuid(anchor.key, chunk_at(i) + ".anchors.key"));
            if (!anchor_inside(chunk, anchor) || !anchored.insert({anchor.kind, anchor.key}).second ||
                !anchored_anywhere.insert({anchor.kind, anchor.key}).second)
                return invalid_world_package_detail(chunk_at(i) + " has duplicate or out-of-bounds entity anchors");
        }
        // Set equality works both ways: a listed key without an anchor fails, and so does an
        // anchor without a listed key. The listed keys thereby share the UUID check made on the
        // anchors.
        if (anchored != expected) return invalid_world_package_detail(chunk_at(i) + " key lists and anchors disagree");
        VANTAREL_TRY(validate_chunk_declaration(chunk, i));
    }
    return {};
}

}  // namespace vantarel::package
