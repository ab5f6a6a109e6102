/*
 * Turns a manifest and its gathered files into the text of world.json and the chunk documents that
 * go with it. prepare_package_documents validates first, lets write_chunk_documents move the
 * entities out when the world is Level2 or too large, then lists the bound files and hashes last.
 * That order matters, because the world digest has to cover the chunk URIs, sizes and digests that
 * the chunk step writes into the manifest. The manifest is changed in place, so it and the
 * returned documents belong together.
 */
#include "package/export/package_documents.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "package/export/export_checks.hpp"
#include "package/loaded_package.hpp"
#include "package/package_integrity.hpp"
#include "package/package_paths.hpp"
#include "package/world_validation.hpp"
#include "util/sha.hpp"

namespace vantarel::package {
namespace {

using records::package::ConformanceLevel;
using records::package::IntegrityFileBlueprint;
using records::world::WorldBlueprint;
using records::world::WorldChunkDocument;

// Indexes records without copying them. The table holds views of the keys and pointers into the
// vector, so it is valid only while that vector is neither changed nor destroyed. Of two records
// with one key, the later one wins.
template <class Record>
std::unordered_map<std::string_view, const Record*> by_key(const std::vector<Record>& records) {
    std::unordered_map<std::string_view, const Record*> table;
    table.reserve(records.size());
    for (const Record& r : records) table.insert_or_assign(r.key, &r);
    return table;
}

// Copies the records in the order of `keys`, not in the order of the world's list. One unknown key
// fails the whole call, and an empty key list gives an empty result.
template <class Record>
Result<std::vector<Record>> resolve(const std::vector<std::string>& keys,
                                    const std::unordered_map<std::string_view, const Record*>& table) {
    std::vector<Record> out;
    out.reserve(keys.size());
    for (const auto& key : keys) {
        const auto found = table.find(key);
        if (found == table.end()) return Unexpected(CoreError(ErrorKind::CorruptData));
        out.push_back(*found->second);
    }
    return out;
}

std::size_t spatial_entity_count(const WorldBlueprint& w) {
    return w.objects.size() + w.segments.size() + w.floor_lines.size() + w.lights.size() + w.storage_containers.size() +
           w.wall_posters.size();
}

// Builds a document for each anchored chunk and writes its URI, media type, size and digest back
// into that chunk. The URI is derived from the digest of the bytes, so any change to the content
// changes the name too.
Result<std::vector<GeneratedPackageFile>> write_chunk_documents(records::world::WorldPackageManifest& manifest) {
    WorldBlueprint& world = manifest.world;
    if (!world.id || !world.room_id || !world.spatial_chunks) return Unexpected(CoreError(ErrorKind::CorruptData));
    const auto objects = by_key(world.objects);
    const auto segments = by_key(world.segments);
    const auto floor_lines = by_key(world.floor_lines);
    const auto lights = by_key(world.lights);
    const auto containers = by_key(world.storage_containers);
    const auto posters = by_key(world.wall_posters);

    std::vector<GeneratedPackageFile> documents;
    for (auto& chunk : *world.spatial_chunks) {
        if (chunk.anchors.empty()) continue;
        WorldChunkDocument document;
        document.format = "vantarel.world-chunk";
        document.format_version = 5;
        document.world_id = *world.id;
        document.room_id = *world.room_id;
        document.chunk_id = chunk.id;
        document.objects = VANTAREL_TRY(resolve(chunk.object_keys, objects));
        document.segments = VANTAREL_TRY(resolve(chunk.segment_keys, segments));
        document.floor_lines = VANTAREL_TRY(resolve(chunk.floor_line_keys, floor_lines));
        document.lights = VANTAREL_TRY(resolve(chunk.light_keys, lights));
        document.storage_containers = VANTAREL_TRY(resolve(chunk.storage_container_keys, containers));
        document.wall_posters = VANTAREL_TRY(resolve(chunk.wall_poster_keys, posters));
        if (records::world::first_unreadable_value(document))
            return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
        GeneratedPackageFile file;
        file.bytes = document.canonical_bytes();
        if (file.bytes.size() > kMaxChunkDocumentBytes) return Unexpected(CoreError(ErrorKind::WorldPackageTooLarge));
        file.sha256 = util::sha256_hex(file.bytes);
        file.uri = "chunks/sha256-" + file.sha256 + ".json";
        file.media_type = std::string(kChunkDocumentMediaType);
        chunk.uri = file.uri;
        chunk.media_type = file.media_type;
        chunk.size_bytes = file.bytes.size();
        chunk.sha256 = file.sha256;
        documents.push_back(std::move(file));
    }
    // Emptied only after the loop, because the key tables above point into these lists.
    world.objects.clear();
    world.segments.clear();
    world.floor_lines.clear();
    world.lights.clear();
    world.storage_containers.clear();
    world.wall_posters.clear();
    return documents;
}

}  // namespace

Result<PackageDocuments> prepare_package_documents(records::world::WorldPackageManifest& manifest,
                                                   const std::vector<IncludedSourceEntry>& source_entries,
                                                   const std::vector<PosterAssetPayload>& poster_assets) {
    if (manifest.format_version != 5) return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
    VANTAREL_TRY(validate_world_blueprint(manifest));

    PackageDocuments out;
    // Outside Level2, exactly 128 entities stay inline and 129 move out together. Level2 takes the
    // chunk path even for a small world.
    const bool chunked = manifest.conformance_level == ConformanceLevel::Level2 ||
                         spatial_entity_count(manifest.world) > kMaxInlineEntities;
    if (chunked) out.chunk_documents = VANTAREL_TRY(write_chunk_documents(manifest));

    std::vector<IntegrityFileBlueprint> files;
    for (const auto& d : out.chunk_documents) files.push_back({d.uri, d.media_type, d.bytes.size(), d.sha256});
    for (const auto& a : poster_assets) files.push_back({a.archive_path, a.mime_type, a.bytes.size(), a.sha256});
    for (const auto& e : source_entries)
        if (auto entry = content_file_integrity_entry(e)) files.push_back(std::move(*entry));
    // Gives integrity.files one order by URI, whatever order the three sources were listed in.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.uri < b.uri; });
    // No two bound files that a case-insensitive file system would take for one.
    std::set<std::string> taken;
    for (const auto& f : files)
        if (!taken.insert(windows_collision_key(f.uri)).second)
            return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));

    // A digest cannot cover the block that holds it, so an earlier block is dropped before the
    // canonical bytes are taken.
    manifest.integrity.reset();
    if (records::world::first_unreadable_value(manifest)) return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
    auto canonical = manifest.canonical_bytes();
    if (!canonical) return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
    records::package::SnapshotIntegrityBlueprint integrity;
    integrity.algorithm = "sha256";
    integrity.canonicalization = "JCS-RFC8785";
    // This is the hash of the canonical form without integrity, whereas world_json below is
    // pretty-printed and includes the block. Hashing the written text does not give this value.
    integrity.world_json_sha256 = util::sha256_hex(*canonical);
    integrity.files = std::move(files);
    auto root = integrity_root_bytes(integrity);
    if (!root) return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
    // Filled in last, since the root bytes are taken from the block as it stands without its root
    // digest.
    integrity.root_digest = util::sha256_hex(*root);
    manifest.integrity = std::move(integrity);

    out.world_json = manifest.to_pretty_json();
    // The limit applies to the pretty text with its integrity block, which is what gets written.
    if (out.world_json.size() > kMaxWorldJsonBytes) return Unexpected(CoreError(ErrorKind::WorldPackageTooLarge));
    return out;
}

}  // namespace vantarel::package
