/*
 * Reads a chunk document from bytes and writes its canonical bytes through the JSON helpers shared
 * with the package document, and supplies the readers and writers of the chunk records.
 */
#include "records/world/chunk.hpp"

#include "records/package/document.hpp"

namespace vantarel::records::world {

Expected<WorldChunkDocument, std::string> WorldChunkDocument::from_json_bytes(std::string_view bytes) {
    return package::read_package_json<WorldChunkDocument>(bytes);
}

std::string WorldChunkDocument::canonical_bytes() const { return package::package_canonical_json(*this).value(); }

}  // namespace vantarel::records::world

namespace vantarel::records::world {

VANTAREL_JSON_CODEC(ChunkAnchorBlueprint);
VANTAREL_JSON_CODEC(SpatialChunkBlueprint);
VANTAREL_JSON_CODEC(WorldChunkDocument);

}  // namespace vantarel::records::world
