// The entry pass of version-5 packages: every resource file is bound by an integrity entry, so the
// archive must hold exactly those files (besides world.json, the companions and the folders they need),
// each of its declared size and digest.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "package/conformance_levels.hpp"
#include "package/external_chunks.hpp"
#include "package/message_places.hpp"
#include "package/package_errors.hpp"
#include "package/package_integrity.hpp"
#include "package/package_paths.hpp"
#include "package/package_resources.hpp"
#include "package/world_validation.hpp"
#include "util/sha.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::package {
namespace {

using records::package::IntegrityFileBlueprint;
using records::world::PosterAssetBlueprint;
using records::world::SourceAvailability;
using records::world::WorldPackageManifest;

std::string entry_at(zip_uint64_t index) { return "ZIP entry " + std::to_string(index); }
std::string resource(std::string_view name) { return "resource " + in_quotes(name); }

// Strictly below: "a/b" is below "a", while "a" itself and "ab/c" are not. The slash test keeps
// folders that merely share a prefix apart.
bool is_below(std::string_view name, std::string_view folder) {
    return name.size() > folder.size() && name.starts_with(folder) && name[folder.size()] == '/';
}

// One pass over one archive, in a fixed order. prepare() turns the manifest into lookup tables,
// admit() checks each ZIP entry against them and records what was verified, and finish() compares
// those records with what the manifest promised. An extra entry is therefore refused while
// walking, a missing one only at the end. The first failure ends the pass and no partial package
// is returned.
class V5Pass {
public:
    // The manifest moves into loaded_ before prepare() runs, because assets_ will hold pointers
    // into it.
    V5Pass(zip_t* archive, WorldPackageManifest manifest, EntryCopies* copies) : archive_(archive), copies_(copies) {
        loaded_.manifest = std::move(manifest);
    }

    Result<LoadedWorldPackage> run() {
        VANTAREL_TRY(prepare());
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        // libzip reports -1 entries for a null archive; without the count > 0 test the cast would
        // turn that into a huge unsigned bound.
        for (zip_uint64_t i = 0; count > 0 && i < static_cast<zip_uint64_t>(count); ++i) VANTAREL_TRY(admit(i));
        VANTAREL_TRY(finish());
        // Moves the result out of the member, so an object is good for one run.
        return std::move(loaded_);
    }

private:
    Result<void> prepare() {
        const WorldPackageManifest& manifest = loaded_.manifest;
        files_ = VANTAREL_TRY(verify_world_package_integrity(manifest));
        VANTAREL_TRY(validate_world_identity_v5(manifest));
        // The map points into files_, which must not change afterwards. If two rows shared a URI,
        // emplace would keep the first, and finish() would fail because verified_ holds fewer
        // names than files_ has rows.
        for (const auto& file : files_) integrity_.emplace(file.uri, &file);
        std::unordered_set<std::string_view> referenced;
        if (manifest.world.spatial_chunks)
            for (const auto& chunk : *manifest.world.spatial_chunks)
                if (chunk.uri) referenced.insert(*chunk.uri);
        if (manifest.world.poster_assets)
            for (const PosterAssetBlueprint& asset : *manifest.world.poster_assets) {
                if (!asset.uri)
                    return invalid_world_package_detail("a formatVersion 4 or newer poster asset requires uri");
                referenced.insert(*asset.uri);
                assets_[*asset.uri] = &asset;
            }
        for (const auto& source : manifest.world.sources)
            if (source.availability == SourceAvailability::Included && source.uri) {
                referenced.insert(*source.uri);
                if (source.kind == records::SourceKind::Directory) directory_sources_.push_back(*source.uri);
            }
        // The check in the other direction: an integrity row must serve some chunk, asset or
        // included source. Files below an included directory source count as bound without being
        // named one by one.
        for (const auto& file : files_) {
            const bool bound = referenced.contains(file.uri) ||
                               std::any_of(directory_sources_.begin(), directory_sources_.end(),
                                           [&](const std::string& root) { return is_below(file.uri, root); });
            if (!bound)
                return unsafe_world_package_detail("integrity resource " + in_quotes(file.uri) +
                                                   " is not referenced by a chunk, asset, or included source");
            // Collects the parent folders but not the file: "a/b/c.png" adds "a" and "a/b".
            for (std::size_t slash = file.uri.find('/'); slash != std::string::npos;
                 slash = file.uri.find('/', slash + 1))
                ancestors_.insert(file.uri.substr(0, slash));
        }
        return {};
    }

    // A folder entry is accepted if it leads to an integrity file, or if it is a directory source,
    // lies inside one or leads to one. With the source "content/src", the folders "content",
    // "content/src" and even an empty "content/src/x" pass; "content/other" passes only if an
    // integrity file lies below it.
    bool directory_is_required(const std::string& name) const {
        if (ancestors_.contains(name)) return true;
        return std::any_of(directory_sources_.begin(), directory_sources_.end(), [&](const std::string& root) {
            return name == root || is_below(name, root) || is_below(root, name);
        });
    }

    Result<void> admit(zip_uint64_t index) {
        const auto view = zip::read_zip_entry_view(archive_, index, zip::ZipNameEncoding::Strict);
        if (!view) return invalid_world_package_detail(entry_at(index) + " is unreadable");
        if (view->is_link()) return unsafe_world_package_detail(entry_at(index) + " is a link");
        auto normalized = normalize_relative_location(view->name);
        if (!normalized) return package_error_like(normalized.error(), entry_at(index) + " has an unsafe path");
        const std::string& name = *normalized;
        // Runs before the branches below, so world.json, companions and folders share one set of
        // keys with the resources. A repeated name fails here too, which means that a resource is
        // verified at most once.
        if (!collision_keys_.insert(windows_collision_key(name)).second)
            return unsafe_world_package_detail("ZIP entry " + in_quotes(name) + " collides under Windows path rules");

        if (name == "world.json") {
            if (view->is_directory) return invalid_world_package_detail("world.json must be a regular file");
            return {};
        }
        // Companions have no integrity row to be compared with, so only their type and declared
        // size are checked.
        if (is_companion_file(name)) {
            if (view->is_directory) return invalid_world_package_detail(name + " must be a regular file");
            if (view->declared_size > kMaxCompanionFileBytes)
                return world_package_too_large_detail(name + " is larger than " +
                                                      std::to_string(kMaxCompanionFileBytes) + " bytes");
            return {};
        }
        if (view->is_directory) {
            if (!directory_is_required(name))
                return unsafe_world_package_detail("ZIP directory " + in_quotes(name) +
                                                   " is not required by an integrity-bound resource");
            // Remembered for finish(), where an included folder without files has nothing but this
            // entry to show for itself.
            accepted_directories_.insert(name);
            loaded_.directory_count = saturating_add(loaded_.directory_count, 1);
            return {};
        }
        const auto bound = integrity_.find(name);
        if (bound == integrity_.end())
            return unsafe_world_package_detail("ZIP file " + in_quotes(name) + " is not declared by integrity.files");
        const IntegrityFileBlueprint& file = *bound->second;
        // Compared before any content is read, so a wrong size costs no hashing.
        if (view->declared_size != file.size_bytes)
            return invalid_world_package_detail(resource(name) + " has the wrong byte length");
        const std::unique_ptr<EntryCopy> copy = copies_ ? copies_->copy(archive_, index) : nullptr;
        // A poster's bytes are needed in memory for the image check and the result; other
        // resources only need their digest.
        if (const auto asset = assets_.find(name); asset != assets_.end()) {
            VANTAREL_TRY(read_poster_asset(index, name, file, *asset->second, copy.get()));
        } else {
            auto digest = hash_archive_entry(archive_, index, file.size_bytes, copy.get());
            // The copy's own failure (the caller stopping the read) passes through as it is.
            if (!digest && digest.error().kind() != ErrorKind::CorruptData)
                return Unexpected(std::move(digest.error()));
            if (!digest) return invalid_world_package_detail(resource(name) + " is unreadable");
            if (*digest != file.sha256)
                return invalid_world_package_detail(resource(name) + " failed SHA-256 verification");
        }
        // Reached only after verification succeeded; each earlier return drops the copy without
        // keep().
        if (copy) copy->keep();
        if (name.starts_with("content/")) {
            loaded_.content_file_count = saturating_add(loaded_.content_file_count, 1);
            loaded_.content_byte_count = saturating_add(loaded_.content_byte_count, file.size_bytes);
            // Tested after each file, so the pass stops at the one that crosses the limit; a total
            // equal to the limit is accepted.
            if (loaded_.content_byte_count > kMaxContentTotalBytes)
                return world_package_too_large_detail("package content exceeds " +
                                                      std::to_string(kMaxContentTotalBytes) + " bytes");
        }
        verified_.insert(name);
        return {};
    }

    Result<void> read_poster_asset(zip_uint64_t index, const std::string& name, const IntegrityFileBlueprint& file,
                                   const PosterAssetBlueprint& asset, EntryCopy* copy) {
        // Asks whether the sum would wrap without computing it: with a total of 10 and a size of
        // UINT64_MAX - 5, the right side is 5 and the asset is refused. A wrapped sum would look
        // small and slip under the limit below.
        if (poster_total_ > UINT64_MAX - file.size_bytes)
            return world_package_too_large_detail("poster asset byte total overflows");
        poster_total_ += file.size_bytes;
        if (poster_total_ > kMaxPosterAssetTotalBytes)
            return world_package_too_large_detail("poster assets exceed " + std::to_string(kMaxPosterAssetTotalBytes) +
                                                  " bytes");
        auto bytes = zip::read_zip_entry_bounded(archive_, index, kMaxPosterAssetBytes);
        if (!bytes) return invalid_world_package_detail(resource(name) + " is unreadable");
        // Measures the bytes really read; admit() compared only the size the archive declares. The
        // image check below thus sees nothing but bytes that match the digest.
        if (bytes->size() != file.size_bytes || util::sha256_hex(*bytes) != file.sha256)
            return invalid_world_package_detail(resource(name) + " failed SHA-256 verification");
        switch (check_poster_image(*bytes, asset)) {
        case PosterImageCheck::NotAnImage:
            return invalid_world_package_detail("a poster asset is not a safe bounded raster image");
        case PosterImageCheck::Disagrees:
            return invalid_world_package_detail("poster asset bytes disagree with declared dimensions or media type");
        case PosterImageCheck::Matches: break;
        }
        // Written only once the image has passed, and before the bytes are moved away on the next
        // line. A write error is returned unchanged.
        if (copy) VANTAREL_TRY(copy->write(*bytes));
        loaded_.poster_asset_bytes[asset.key] = std::move(*bytes);
        return {};
    }

    Result<void> finish() {
        WorldPackageManifest& manifest = loaded_.manifest;
        // verified_ holds only names found in integrity_, so equal counts plus containment mean
        // that each row had its entry.
        if (verified_.size() != files_.size() ||
            !std::all_of(files_.begin(), files_.end(), [&](const auto& f) { return verified_.contains(f.uri); }))
            return invalid_world_package_detail("every integrity.files resource must occur exactly once");
        VANTAREL_TRY(check_external_chunk_declarations(manifest));
        // Chunk documents are read only now that the bound files have matched their digests, and
        // the blueprint is validated after them.
        VANTAREL_TRY(read_external_chunk_documents(manifest, archive_));
        VANTAREL_TRY(validate_world_blueprint(manifest));
        if (manifest.world.poster_assets)
            for (const PosterAssetBlueprint& asset : *manifest.world.poster_assets) {
                if (!asset.uri)
                    return invalid_world_package_detail("a formatVersion 4 or newer poster asset requires uri");
                const auto bound = integrity_.find(*asset.uri);
                if (bound == integrity_.end())
                    return invalid_world_package_detail("a poster asset lacks file integrity");
                const IntegrityFileBlueprint& file = *bound->second;
                // The bytes were measured against the integrity row alone. Requiring the asset's
                // own size and digest to equal that row makes them true of the loaded bytes as
                // well.
                if (file.media_type != asset.mime_type || file.size_bytes != asset.size_bytes ||
                    file.sha256 != asset.sha256)
                    return invalid_world_package_detail("poster asset metadata and integrity.files disagree");
                // Happens when two assets with different keys name one URI: assets_ keeps the
                // later one, so only its key received bytes.
                if (!loaded_.poster_asset_bytes.contains(asset.key)) return fail(ErrorKind::InvalidWorldPackage);
            }
        for (const auto& source : manifest.world.sources) {
            if (source.availability != SourceAvailability::Included) continue;
            if (!source.uri)
                return invalid_world_package_detail("an included formatVersion 4 or newer source requires uri");
            const std::string& uri = *source.uri;
            // A file source needs a row with exactly its URI. Any other kind is backed by its own
            // folder entry or by a verified file inside, since an archive may hold "src/a.txt"
            // without an entry for "src".
            const bool backed = source.kind == records::SourceKind::File
                                    ? integrity_.contains(uri)
                                    : accepted_directories_.contains(uri) ||
                                          std::any_of(verified_.begin(), verified_.end(),
                                                      [&](const auto& f) { return is_below(f, uri); });
            if (!backed)
                return invalid_world_package_detail("included source " + in_quotes(source.key) +
                                                    " has no integrity-bound payload");
        }
        return {};
    }

    zip_t* archive_;
    EntryCopies* copies_;
    LoadedWorldPackage loaded_;
    std::vector<IntegrityFileBlueprint> files_;
    std::unordered_map<std::string, const IntegrityFileBlueprint*> integrity_;
    // Points into loaded_.manifest; used only while entries are being admitted.
    std::unordered_map<std::string, const PosterAssetBlueprint*> assets_;
    std::vector<std::string> directory_sources_;
    std::unordered_set<std::string> ancestors_;
    std::unordered_set<std::string> collision_keys_;
    std::unordered_set<std::string> accepted_directories_;
    std::unordered_set<std::string> verified_;
    std::uint64_t poster_total_ = 0;
};

}  // namespace

Result<LoadedWorldPackage> verify_v5_package_resources(zip_t* archive, WorldPackageManifest manifest,
                                                       EntryCopies* copies) {
    return V5Pass(archive, std::move(manifest), copies).run();
}

}  // namespace vantarel::package
