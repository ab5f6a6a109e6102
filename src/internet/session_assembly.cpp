/*
 * Builds an internet session from a downloaded world document in one pass that ends at the first
 * failure. The manifest's integrity list drives it: it names the files to download, and its index
 * by URI is used again for the chunk documents and the poster artwork. The order matters, because
 * posters are read back from the package folder after the downloads, and sources and posters are
 * taken from the manifest with the selected chunks already merged in. `cancel` is looked at before
 * each download.
 */
#include "internet/session_assembly.hpp"

#include <sys/stat.h>

#include <fstream>

#include "internet/package_files.hpp"
#include "internet/session_files.hpp"
#include "internet/source_catalogue.hpp"
#include "internet/world_chunks.hpp"
#include "package/conformance_levels.hpp"
#include "package/package_integrity.hpp"
#include "rules/image_header.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;
using namespace records::world;

namespace {

constexpr std::string_view kChunkFolderPrefix = "chunks/";

// A folder that already exists is no failure, since create_directories sets no error for it;
// sources may therefore share a location or a parent.
Result<void> make_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(ErrorKind::InternetWorldNetwork);
    return {};
}

// Reads a stored poster file whole; none when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_stored(const fs::path& file, std::uint64_t expected) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(expected);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(expected));
    // The size must match both ways: a short file gives a lower gcount, and a longer one still has
    // a byte to peek at. With 100 expected, 99 bytes fail the first test and 101 the second.
    if (static_cast<std::uint64_t>(in.gcount()) != expected || in.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return bytes;
}

}  // namespace

std::vector<records::SpatialChunkDto> chunk_bounds(const std::vector<SpatialChunkBlueprint>& chunks) {
    std::vector<records::SpatialChunkDto> bounds;
    for (const auto& c : chunks) bounds.push_back({c.id, c.min_grid_x, c.min_grid_z, c.max_grid_x, c.max_grid_z});
    return bounds;
}

Result<InternetWorldSession> assemble_internet_world_session(const WorldDocument& document,
                                                             const fs::path& session_folder, const HttpsClient& client,
                                                             InternetWorldService& service,
                                                             const std::atomic<bool>& cancel) {
    const std::string_view body(reinterpret_cast<const char*>(document.body->data()), document.length);
    // The document's own checks and its address come before the first folder and download, so a
    // bad document leaves nothing in the session folder.
    auto parsed = WorldPackageManifest::from_json_bytes(body);
    if (!parsed) return fail(ErrorKind::InvalidInternetWorldContent);
    WorldPackageManifest manifest = std::move(*parsed);
    const auto integrity = package::verify_world_package_integrity(manifest);
    if (!integrity) return fail(ErrorKind::InvalidInternetWorldContent);
    if (!package::validate_world_identity_v5(manifest)) return fail(ErrorKind::InvalidInternetWorldContent);
    const auto source_url = url::parse(document.url);
    if (!source_url) return fail(ErrorKind::InvalidInternetWorldUrl);
    // Holds pointers into `integrity`, which must stay alive and unchanged until the last poster
    // lookup.
    IntegrityFilesByUri by_uri;
    for (const auto& file : *integrity) by_uri.emplace(file.uri, &file);

    const fs::path package_folder = session_folder / kPackageFolderName;
    // mkdir, unlike create_directories, fails when the folder exists, so a package is never
    // unpacked over earlier files. Mode 0700 keeps it to the owner.
    if (::mkdir(package_folder.c_str(), 0700) != 0) return fail(ErrorKind::InternetWorldNetwork);

    auto written = std::make_shared<WrittenFiles>();
    for (const auto& file : *integrity) {
        if (std::string_view(file.uri).starts_with(kChunkFolderPrefix)) continue;  // fetched as chunks load
        if (cancel.load()) return fail(ErrorKind::InternetWorldLoadCancelled);
        const url::Url address = VANTAREL_TRY(resolve_package_relative_url(*source_url, file.uri));
        const SharedBytes bytes = VANTAREL_TRY(
            fetch_package_file(client, service.fetch_cache(), address, file.sha256, file.media_type, file.size_bytes));
        const fs::path target =
            VANTAREL_TRY(package_target(package_folder, file.uri, ErrorKind::InvalidInternetWorldContent));
        if (!written->write(target, *bytes)) return fail(ErrorKind::InternetWorldNetwork);
    }

    // An included directory without files has nothing in the integrity list that would lead to its
    // folder, so the folder is made here.
    for (const SourceBlueprint& source : manifest.world.sources) {
        if (source.kind != records::SourceKind::Directory || source.availability != SourceAvailability::Included)
            continue;
        const std::string location = VANTAREL_TRY(source_location_error(source, manifest.format_version));
        VANTAREL_TRY(make_folder(
            VANTAREL_TRY(package_target(package_folder, location, ErrorKind::InvalidInternetWorldContent))));
    }

    if (!manifest.world.spatial_chunks) return fail(ErrorKind::InvalidInternetWorldContent);
    const std::vector<SpatialChunkBlueprint>& all_chunks = *manifest.world.spatial_chunks;
    const auto selected = select_initial_chunks(all_chunks, manifest.world.entry_pose.x, manifest.world.entry_pose.z,
                                                manifest.world.grid_width, manifest.world.grid_depth);
    ChunkDocuments documents;
    for (const SpatialChunkBlueprint& chunk : selected) {
        // A chunk without a URI has no document to fetch. It still takes part in the merge and is
        // listed as loaded below.
        if (!chunk.uri) continue;
        if (cancel.load()) return fail(ErrorKind::InternetWorldLoadCancelled);
        documents.emplace(chunk.id, VANTAREL_TRY(fetch_chunk_document(client, service.fetch_cache(), *source_url,
                                                                      manifest, chunk, by_uri)));
    }
    // `manifest` stays as published and ends up in the session as its package document; `content`
    // carries the merged chunks, and sources, posters and the view are made from it.
    const WorldPackageManifest content = VANTAREL_TRY(merge_world_chunks(manifest, selected, documents));

    InternetWorldSession session;
    // Needed before the posters are added, because their media addresses contain it.
    session.session_id = util::Uuid::new_v7().to_string();
    session.package_role = "world";
    // `written` is empty after this move, so later steps reach the files through the session.
    session.written_files = std::move(written);
    const auto sources =
        VANTAREL_TRY(catalogue_chunk_sources(content, package_folder, session, cancel, session.written_files.get()));

    for (const PosterAssetBlueprint& asset :
         content.world.poster_assets.value_or(std::vector<PosterAssetBlueprint>{})) {
        const std::string location = VANTAREL_TRY(poster_asset_location_error(asset, content.format_version));
        const auto declared = by_uri.find(location);
        if (declared == by_uri.end()) return fail(ErrorKind::InvalidInternetWorldContent);
        const auto& file = *declared->second;
        // The poster's record and the integrity list must agree, because the download was made
        // with the list's values and not with the poster's.
        if (file.sha256 != asset.sha256 || file.size_bytes != asset.size_bytes || file.media_type != asset.mime_type)
            return fail(ErrorKind::InvalidInternetWorldContent);
        const fs::path stored =
            VANTAREL_TRY(package_target(package_folder, location, ErrorKind::InvalidInternetWorldContent));
        auto bytes = read_stored(stored, asset.size_bytes);
        if (!bytes) return fail(ErrorKind::InvalidInternetWorldContent);
        // Type and pixel size are checked against the stored bytes too: a poster declared 800 by
        // 600 whose header says 800 by 601 is refused.
        const auto image = rules::sniff_image_header(std::move(*bytes));
        if (!image || image->mime_type != asset.mime_type || image->width != asset.width_pixels ||
            image->height != asset.height_pixels)
            return fail(ErrorKind::InvalidInternetWorldContent);
        const std::string name = stored.filename().string();
        if (!util::is_valid_utf8(name)) return fail(ErrorKind::InvalidInternetWorldContent);
        service.add_poster_artwork(session.session_id, session, session.poster_assets, asset.key, stored, name,
                                   asset.mime_type, asset.size_bytes);
    }

    records::InternetWorldSessionDto view = VANTAREL_TRY(apply_online_restrictions(
        content, session.session_id, source_url->href(), object_ids_of(content.world), sources, session.poster_assets));
    // `all_chunks` refers into `manifest`, so the bounds and the chunk table must be taken before
    // `manifest` is moved into the session.
    view.spatial_chunks = chunk_bounds(all_chunks);
    for (const auto& chunk : selected) view.loaded_chunk_ids.push_back(chunk.id);
    for (const auto& chunk : all_chunks) session.chunks.insert_or_assign(chunk.id, chunk);
    session.loaded_chunk_ids = view.loaded_chunk_ids;
    // Copied first, then moved into the record; the two start out equal.
    session.view = view;
    session.record = std::move(view);
    session.package_document = std::move(manifest);
    session.source_url = *source_url;
    return session;
}

}  // namespace vantarel::internet
