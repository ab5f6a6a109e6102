/*
 * Brings chunk documents back into the manifest's world. check_external_chunk_declarations
 * compares what a chunk says about its document with integrity.files,
 * read_external_chunk_documents fetches the bytes from the archive and checks size and digest, and
 * merge_external_chunk_document parses them and appends the entities. The declarations are checked
 * by a separate call, because the reading step compares the digest with the integrity entry alone
 * and does not look at the chunk's own copy of it.
 */
#include "package/external_chunks.hpp"

#include <algorithm>
#include <iterator>

#include "package/loaded_package.hpp"
#include "package/package_errors.hpp"
#include "util/sha.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::package {
namespace {

using records::package::IntegrityFileBlueprint;
using records::world::SpatialChunkBlueprint;
using records::world::WorldPackageManifest;

// Searches the list from the front, so the first entry wins if a URI is listed twice. The pointer
// leads into the manifest's own list.
const IntegrityFileBlueprint* integrity_entry(const WorldPackageManifest& manifest, std::string_view uri) {
    if (!manifest.integrity) return nullptr;
    const auto& files = manifest.integrity->files;
    const auto found = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.uri == uri; });
    return found == files.end() ? nullptr : &*found;
}

std::string chunk_named(std::string_view uri) { return "external chunk \"" + std::string(uri) + "\""; }

// Moves the elements over, which leaves `from` with the same number of moved-from records. It is
// meant for a source that is about to be discarded.
template <class T>
void append(std::vector<T>& to, std::vector<T>& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

Result<void> check_external_chunk_declarations(const WorldPackageManifest& manifest) {
    if (!manifest.world.spatial_chunks) return {};
    for (const SpatialChunkBlueprint& chunk : *manifest.world.spatial_chunks) {
        // Only a chunk with all four members set is compared here; the others are passed over
        // without an error.
        if (!chunk.uri || !chunk.media_type || !chunk.sha256 || !chunk.size_bytes) continue;
        const IntegrityFileBlueprint* entry = integrity_entry(manifest, *chunk.uri);
        if (!entry) return invalid_world_package_detail("an external chunk lacks file integrity");
        if (entry->media_type != *chunk.media_type || entry->size_bytes != *chunk.size_bytes ||
            entry->sha256 != *chunk.sha256)
            return invalid_world_package_detail("chunk metadata and integrity.files disagree");
    }
    return {};
}

Result<void> read_external_chunk_documents(WorldPackageManifest& manifest, zip_t* archive) {
    if (!manifest.world.spatial_chunks) return {};
    // The merge lengthens the world's entity lists, never the chunk list, so the chunks are read in place.
    for (const SpatialChunkBlueprint& chunk : *manifest.world.spatial_chunks) {
        // A chunk without a URI has no document to fetch.
        if (!chunk.uri) continue;
        const std::string& uri = *chunk.uri;
        // The raw flag compares the stored name bytes with the URI without converting their
        // encoding. A negative index means that no entry has that name.
        const zip_int64_t index = zip_name_locate(archive, uri.c_str(), ZIP_FL_ENC_RAW);
        const auto view = index < 0 ? std::nullopt
                                    : zip::read_zip_entry_view(archive, static_cast<zip_uint64_t>(index),
                                                               zip::ZipNameEncoding::Strict);
        if (!view) return invalid_world_package_detail(chunk_named(uri) + " is missing");
        auto bytes = zip::read_zip_entry_bounded(archive, static_cast<zip_uint64_t>(index), kMaxChunkDocumentBytes);
        if (!bytes) return invalid_world_package_detail(chunk_named(uri) + " is unreadable");
        // The length that was really read has to match the size the archive declares, as well as
        // stay within the cap.
        if (bytes->size() != view->declared_size || bytes->size() > kMaxChunkDocumentBytes)
            return invalid_world_package_detail(chunk_named(uri) + " changed size while reading");
        const IntegrityFileBlueprint* entry = integrity_entry(manifest, uri);
        if (!entry) return fail(ErrorKind::InvalidWorldPackage);
        // Hashes the very bytes that are merged next, so what gets parsed is what the digest was
        // checked against.
        if (util::sha256_hex(*bytes) != entry->sha256)
            return invalid_world_package_detail(chunk_named(uri) + " changed while being read");
        VANTAREL_TRY(merge_external_chunk_document(manifest, chunk, *bytes));
    }
    return {};
}

Result<void> merge_external_chunk_document(WorldPackageManifest& manifest, const SpatialChunkBlueprint& chunk,
                                           std::string_view bytes) {
    auto& world = manifest.world;
    if (!world.id || !world.room_id || !chunk.uri) return fail(ErrorKind::InvalidWorldPackage);
    auto document = records::world::WorldChunkDocument::from_json_bytes(bytes);
    if (!document)
        return invalid_world_package_detail(chunk_named(*chunk.uri) + " is invalid JSON: " + document.error());
    // Valid JSON is not enough: a document from another world, room or chunk has the same shape.
    // All identities are compared before the first append, so a rejected document adds nothing.
    if (document->format != records::world::kChunkDocumentFormat || document->format_version != 5 ||
        document->world_id != *world.id || document->room_id != *world.room_id || document->chunk_id != chunk.id)
        return invalid_world_package_detail(chunk_named(*chunk.uri) + " belongs to a different snapshot or chunk");
    // Entities go behind those already present, so the final order follows the chunk list.
    // Duplicate keys are not looked for here.
    append(world.objects, document->objects);
    append(world.segments, document->segments);
    append(world.floor_lines, document->floor_lines);
    append(world.lights, document->lights);
    append(world.storage_containers, document->storage_containers);
    append(world.wall_posters, document->wall_posters);
    return {};
}

}  // namespace vantarel::package
