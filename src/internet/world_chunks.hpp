#pragma once
// The chunks of a chunked world that an internet session shows: the ones around the arrival point, and
// the world of a chosen set of chunks merged from its package document and their chunk documents.
// Pure; the package document is never changed, so it can be merged again for other chunks.

#include <map>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "records/world/chunk.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::internet {

inline constexpr std::size_t kInitialChunkLimit = 9;
inline constexpr std::int64_t kInitialChunkReach = 32;

// The chunks to load first: the first chunk holding the entry cell and, in list order, at most nine
// chunks whose lower corner lies within 32 cells of its own on both axes. Empty when no chunk holds the
// cell or the grid has no cells.
std::vector<records::world::SpatialChunkBlueprint> select_initial_chunks(
    const std::vector<records::world::SpatialChunkBlueprint>& chunks, double entry_x, double entry_z,
    std::int32_t grid_width, std::int32_t grid_depth);

using ChunkDocuments = std::map<std::string, records::world::WorldChunkDocument, std::less<>>;

// A copy of the package document whose six entity lists hold the entries the chosen chunks name, then
// the entities of each chosen chunk's document in chunk order (each checked against the package first).
// InvalidInternetWorldContent for a document that fails that check, or a chunk with an address whose
// document is missing.
Result<records::world::WorldPackageManifest> merge_world_chunks(
    const records::world::WorldPackageManifest& manifest,
    const std::vector<records::world::SpatialChunkBlueprint>& chosen, const ChunkDocuments& documents);

}  // namespace vantarel::internet
