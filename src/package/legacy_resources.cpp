// The entry pass of packages below format version 5. Such a package carries no integrity record: it is
// acceptable when its world is valid and each entry is world.json, a companion file, a declared poster
// asset or content below a declared source root, and every declared asset and root is present.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "package/legacy_upgrade.hpp"
#include "package/message_places.hpp"
#include "package/package_errors.hpp"
#include "package/package_paths.hpp"
#include "package/package_resources.hpp"
#include "package/world_validation.hpp"
#include "util/sha.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::package {
namespace {

using records::world::PosterAssetBlueprint;
using records::world::SourceAvailability;
using records::world::WorldPackageManifest;

// A declared place for content. location is stored without trailing slashes, because admit_content
// compares it with whole entry names and expects the "/" directly behind it. kind decides whether
// entries below the location belong to it or only the entry of that exact name.
struct SourceRoot {
    std::string location;
    records::SourceKind kind;
};

// Names an entry by its index, for failures found before its own name has passed the path checks.
std::string entry_at(zip_uint64_t index) { return "ZIP entry " + std::to_string(index); }
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// One pass over one archive, run once. prepare() turns the manifest into lookup tables, admit()
// judges each entry against them and records what it found, and run() then compares declared with
// found. assets_ points into loaded_.manifest, so the poster list must not be replaced or resized
// while entries are being admitted.
class LegacyPass {
public:
    LegacyPass(zip_t* archive, WorldPackageManifest manifest) : archive_(archive) {
        loaded_.manifest = std::move(manifest);
    }

    Result<LoadedWorldPackage> run() {
        VANTAREL_TRY(prepare());
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        // libzip reports a missing archive as -1. The count > 0 test keeps that from becoming a
        // huge unsigned bound, so the loop is skipped instead. The first entry that fails ends the
        // pass.
        for (zip_uint64_t i = 0; count > 0 && i < static_cast<zip_uint64_t>(count); ++i) VANTAREL_TRY(admit(i));
        std::vector<std::string> missing_roots;
        // A root counts as present only through an entry with exactly its location. Files below
        // "content/maps" do not stand in for an entry "content/maps" itself.
        for (const auto& root : roots_)
            if (!matched_roots_.contains(root.location)) missing_roots.push_back(root.location);
        if (!missing_roots.empty())
            return invalid_world_package_detail("declared source content is missing: " + joined(missing_roots));
        std::vector<std::string> missing_assets;
        for (const auto& [location, asset] : assets_)
            if (!read_assets_.contains(location)) missing_assets.push_back(location);
        if (!missing_assets.empty()) {
            // assets_ has no defined order, so the names are sorted to give the same message for
            // the same package. Missing roots need no sorting, as roots_ keeps the manifest's
            // order.
            std::sort(missing_assets.begin(), missing_assets.end());
            return invalid_world_package_detail("declared poster assets are missing: " + joined(missing_assets));
        }
        // loaded_ is a member, so it has to be moved explicitly to avoid copying the poster bytes.
        // The pass object is spent afterwards.
        return std::move(loaded_);
    }

private:
    // Fills assets_, roots_ and parents_, and must succeed before the first admit(), which would
    // otherwise reject every poster and content entry as undeclared.
    Result<void> prepare() {
        WorldPackageManifest& manifest = loaded_.manifest;
        VANTAREL_TRY(validate_world_blueprint(manifest));
        VANTAREL_TRY(upgrade_legacy_world_package(manifest));
        // Selects the field that holds an item's place in the archive: version 3 uses
        // archive_path, version 4 uses uri. It is read after the upgrade, so the value the upgrade
        // leaves in format_version is what counts.
        const bool legacy = manifest.format_version < 4;
        if (manifest.world.poster_assets)
            for (const PosterAssetBlueprint& asset : *manifest.world.poster_assets) {
                if (legacy && asset.archive_path.empty())
                    return invalid_world_package_detail("a legacy poster asset requires archivePath");
                if (!legacy && !asset.uri)
                    return invalid_world_package_detail("a formatVersion 4 or newer poster asset requires uri");
                // The key has to equal the normalized entry name for admit() to find it. The
                // address is that of the manifest's own element, since the loop variable is a
                // reference.
                assets_[legacy ? asset.archive_path : *asset.uri] = &asset;
            }
        for (const auto& source : manifest.world.sources) {
            // A placeholder source adds no root, so its content is not required, and entries at
            // its location are refused unless another root covers them.
            if (source.availability == SourceAvailability::Placeholder) continue;
            if (legacy && source.archive_path.empty())
                return invalid_world_package_detail("a legacy source requires archivePath");
            if (!legacy && !source.uri)
                return invalid_world_package_detail("an included formatVersion 4 or newer source requires uri");
            std::string location = legacy ? source.archive_path : *source.uri;
            while (!location.empty() && location.back() == '/') location.pop_back();
            roots_.push_back({std::move(location), source.kind});
        }
        // content/a/b/c has the parents content/a and content/a/b; the bare "content" has its own rule.
        for (const auto& root : roots_) {
            // The first slash is only a starting point, so "content" is never inserted.
            // "content/a" has no second slash and adds nothing. A root's full path is not added on
            // its own account either, which lets its entry go on to admit_content.
            std::size_t slash = root.location.find('/');
            while (slash != std::string::npos && (slash = root.location.find('/', slash + 1)) != std::string::npos)
                parents_.insert(root.location.substr(0, slash));
        }
        return {};
    }

    // Decides on one entry. Link, path and collision checks come first and hold for every kind of
    // entry; then the first matching name rule settles the result, and a name that matches none is
    // refused. Only poster assets are read here; the other rules use the entry's metadata.
    Result<void> admit(zip_uint64_t index) {
        const auto view = zip::read_zip_entry_view(archive_, index, zip::ZipNameEncoding::Strict);
        if (!view) return invalid_world_package_detail(entry_at(index) + " could not be read");
        if (view->is_link()) return unsafe_world_package_detail(entry_at(index) + " is a symbolic link");
        // Tested on the raw name, so that the refusal does not depend on what normalization does
        // with these characters.
        if (view->name.find('\\') != std::string::npos || view->name.starts_with('/'))
            return unsafe_world_package_detail(entry_at(index) + " uses an absolute path or backslash");
        auto normalized = normalize_relative_location(view->name);
        if (!normalized) return package_error_like(normalized.error(), entry_at(index) + " has an unsafe path");
        const std::string& name = *normalized;
        // insert() reports false when the key is already there. This also stops exact duplicates,
        // such as a second world.json, so the later steps see each name at most once.
        if (!collision_keys_.insert(windows_collision_key(name)).second)
            return unsafe_world_package_detail("ZIP entry " + in_quotes(name) +
                                               " collides with another entry under Windows path rules");
        const bool directory = view->is_directory;

        if (name == "assets" || name == "assets/posters") {
            if (assets_.empty())
                return unsafe_world_package_detail("ZIP entry " + in_quotes(name) +
                                                   " is not needed without declared poster assets");
            if (!directory)
                return unsafe_world_package_detail("poster asset parent " + in_quotes(name) + " must be a directory");
            return {};
        }
        if (name == "world.json") {
            if (directory || view->declared_size > kMaxWorldJsonBytes)
                return invalid_world_package_detail("world.json must be a bounded regular file");
            return {};
        }
        if (is_companion_file(name)) {
            if (directory) return invalid_world_package_detail(name + " must be a regular file");
            if (view->declared_size > kMaxCompanionFileBytes)
                return world_package_too_large_detail(name + " is larger than " +
                                                      std::to_string(kMaxCompanionFileBytes) + " bytes");
            return {};
        }
        // Has to stand before the "assets/" test below, which would otherwise refuse declared
        // posters in that folder too.
        if (const auto asset = assets_.find(name); asset != assets_.end())
            return read_poster_asset(index, *view, name, *asset->second);
        if (name.starts_with("assets/"))
            return unsafe_world_package_detail("ZIP entry " + in_quotes(name) + " is not a declared poster asset");
        if (name == "content") {
            if (roots_.empty())
                return unsafe_world_package_detail("the content directory is not referenced by world.json");
            if (!directory) return unsafe_world_package_detail("the content archive entry must be a directory");
            return {};
        }
        // Folders that merely lead to a root are accepted but not added to directory_count.
        if (name.starts_with("content/") && parents_.contains(name)) {
            if (!directory)
                return unsafe_world_package_detail("declared source parent " + in_quotes(name) +
                                                   " must be a directory");
            return {};
        }
        if (name.starts_with("content/")) return admit_content(*view, name);
        return unsafe_world_package_detail("ZIP entry " + in_quotes(name) + " is not allowed in a Vantarel package");
    }

    // Checks run from cheap to costly: declared size, bounded read, real size, hash, then image.
    // The asset is recorded as present only after all of them pass.
    Result<void> read_poster_asset(zip_uint64_t index, const zip::ZipEntryView& view, const std::string& name,
                                   const PosterAssetBlueprint& asset) {
        const std::string named = "poster asset " + in_quotes(name);
        if (view.is_directory || view.declared_size != asset.size_bytes)
            return invalid_world_package_detail(named + " has the wrong file type or byte size");
        auto bytes = zip::read_zip_entry_bounded(archive_, index, kMaxPosterAssetBytes);
        if (!bytes) return invalid_world_package_detail(named + " is unreadable");
        // The size compared above is only what the archive claims; this one is the number of bytes
        // actually extracted.
        if (bytes->size() != asset.size_bytes)
            return invalid_world_package_detail(named + " changed size while reading");
        if (util::sha256_hex(*bytes) != asset.sha256)
            return invalid_world_package_detail(named + " does not match its SHA-256 declaration");
        switch (check_poster_image(*bytes, asset)) {
        case PosterImageCheck::NotAnImage:
            return invalid_world_package_detail(named + " is not a valid bounded raster image");
        case PosterImageCheck::Disagrees:
            return invalid_world_package_detail(named + " does not match its declared MIME type or dimensions");
        case PosterImageCheck::Matches: break;
        }
        read_assets_.insert(name);
        // Stored under the asset's key, whereas read_assets_ uses its archive location. The move
        // empties the buffer, so it has to follow the hash and image checks.
        loaded_.poster_asset_bytes[asset.key] = std::move(*bytes);
        return {};
    }

    Result<void> admit_content(const zip::ZipEntryView& view, const std::string& name) {
        const auto root = std::find_if(roots_.begin(), roots_.end(), [&](const SourceRoot& r) {
            // The "/" test keeps siblings apart: with the root "content/maps", the name
            // "content/maps2/x" shares the prefix but has "2" at index 12, so it does not match.
            return r.location == name || (r.kind == records::SourceKind::Directory && name.size() > r.location.size() &&
                                          name.starts_with(r.location) && name[r.location.size()] == '/');
        });
        if (root == roots_.end())
            return unsafe_world_package_detail("content entry " + in_quotes(name) +
                                               " is not below a declared source root");
        if (root->location == name) {
            // A directory root needs a directory entry and a file root a file entry; either
            // mismatch is refused before the root is marked as found.
            if (view.is_directory != (root->kind == records::SourceKind::Directory))
                return invalid_world_package_detail("declared source " + in_quotes(root->location) +
                                                    " has the wrong file or directory type");
            matched_roots_.insert(root->location);
        }
        if (view.is_directory) {
            loaded_.directory_count = saturating_add(loaded_.directory_count, 1);
            return {};
        }
        if (view.declared_size > kMaxContentFileBytes)
            return world_package_too_large_detail("content file " + in_quotes(name) + " is larger than " +
                                                  std::to_string(kMaxContentFileBytes) + " bytes");
        loaded_.content_file_count = saturating_add(loaded_.content_file_count, 1);
        // The total runs over the content files of all roots and uses declared sizes. A sum that
        // wrapped around would look small and pass the limit below, hence the saturating addition.
        loaded_.content_byte_count = saturating_add(loaded_.content_byte_count, view.declared_size);
        if (loaded_.content_byte_count > kMaxContentTotalBytes)
            return world_package_too_large_detail("package content exceeds " + std::to_string(kMaxContentTotalBytes) +
                                                  " bytes");
        return {};
    }

    // Borrowed: the pass reads from the archive but does not close it.
    zip_t* archive_;
    LoadedWorldPackage loaded_;
    std::unordered_map<std::string, const PosterAssetBlueprint*> assets_;
    std::vector<SourceRoot> roots_;
    std::unordered_set<std::string> parents_;
    std::unordered_set<std::string> collision_keys_;
    std::unordered_set<std::string> matched_roots_;
    std::unordered_set<std::string> read_assets_;
};

}  // namespace

// The archive must stay open for the whole call. The manifest is taken over and comes back,
// upgraded, inside the result.
Result<LoadedWorldPackage> read_legacy_package_resources(zip_t* archive, WorldPackageManifest manifest) {
    return LegacyPass(archive, std::move(manifest)).run();
}

}  // namespace vantarel::package
