#pragma once
// Chunk documents of a version-5 package: spatial chunks whose entities live in a separate document of
// the archive. Each is held against its integrity entry, read within its cap, proved to belong to this
// world and chunk, and merged into the world so that validation and import see one complete world.

#include <zip.h>

#include <string_view>

#include "error/result.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

// Every chunk that declares a document names an integrity entry of the same media type, size and digest.
Result<void> check_external_chunk_declarations(const records::world::WorldPackageManifest& manifest);

// Reads every chunk document of the archive in chunk order and merges it into the manifest's world.
Result<void> read_external_chunk_documents(records::world::WorldPackageManifest& manifest, zip_t* archive);

// Appends the entities of one chunk document, once it is proved to be this world's and this chunk's.
Result<void> merge_external_chunk_document(records::world::WorldPackageManifest& manifest,
                                           const records::world::SpatialChunkBlueprint& chunk, std::string_view bytes);

}  // namespace vantarel::package
