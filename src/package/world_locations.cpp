/*
 * Checks the poster assets and sources a manifest declares and turns them into the sets that later
 * checks look keys up in. Both list walks stop at the first broken rule and name the entry in the
 * message. They read a location from a field chosen by the format version, check its shape, then
 * enter its collision key in the shared DeclaredLocations. An entry joins those sets while it is
 * being checked, so after a failure the sets hold a partial result.
 */
#include "package/world_locations.hpp"

#include <algorithm>
#include <array>

#include "package/loaded_package.hpp"
#include "package/message_places.hpp"
#include "package/package_errors.hpp"
#include "package/package_paths.hpp"
#include "util/hex.hpp"
#include "util/unicode.hpp"

namespace vantarel::package {
namespace {

using records::world::SourceAvailability;
using records::world::WorldPackageManifest;

// The view points into the asset's own string, so the manifest must outlive it. Before version 4
// an empty archive_path counts as missing; from version 4 an absent uri does.
Result<std::string_view> poster_asset_location(const records::world::PosterAssetBlueprint& asset,
                                               std::uint32_t format_version) {
    if (format_version < 4) {
        if (asset.archive_path.empty())
            return invalid_world_package_detail("a legacy poster asset requires archivePath");
        return std::string_view(asset.archive_path);
    }
    if (!asset.uri) return invalid_world_package_detail("a formatVersion 4 or newer poster asset requires uri");
    return std::string_view(*asset.uri);
}

// Called for sources that are not placeholders, since a placeholder may have no location at all.
// The returned view borrows from the source, as with poster assets.
Result<std::string_view> source_location(const records::world::SourceBlueprint& source, std::uint32_t format_version) {
    if (format_version < 4) {
        if (source.archive_path.empty()) return invalid_world_package_detail("a legacy source requires archivePath");
        return std::string_view(source.archive_path);
    }
    if (!source.uri) return invalid_world_package_detail("an included formatVersion 4 or newer source requires uri");
    return std::string_view(*source.uri);
}

// Changes A to Z and leaves other bytes alone, so the result does not depend on the locale: "PNG"
// becomes "png".
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The extension the media type requires; none for an unsupported type.
bool extension_matches(std::string_view mime_type, std::string_view extension, bool& supported) {
    // The flag lets the caller tell an unknown media type from a known type with the wrong
    // extension, as both return false. The extension must already be in lower case.
    supported = true;
    if (mime_type == "image/png") return extension == "png";
    if (mime_type == "image/jpeg") return extension == "jpg" || extension == "jpeg";
    if (mime_type == "image/webp") return extension == "webp";
    supported = false;
    return false;
}

// A null source_key means the second component may be any safe name; the null test has to come
// before the dereference. With key "a", "content/a/x" passes, while "content/a" has too few parts
// and "content/b/x" has the wrong key.
Result<void> check_content_location(std::string_view location, const std::string_view* source_key) {
    const std::vector<std::string_view> parts = VANTAREL_TRY(split_safe_relative_path(location));
    if (parts.size() < 3 || parts[0] != "content" || (source_key && parts[1] != *source_key))
        return fail(ErrorKind::InvalidWorldPackage);
    return {};
}

}  // namespace

bool is_valid_package_key(std::string_view key) {
    return !key.empty() && key.size() <= 80 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

Result<void> validate_trimmed_display_name(std::string_view text) {
    // The length limit below counts scalars rather than bytes, so 80 two-byte letters pass
    // although they take 160 bytes.
    if (util::trim_white_space(text) != text || !util::is_valid_utf8(text)) return fail(ErrorKind::InvalidWorldPackage);
    const std::size_t characters = util::count_scalars(text);
    if (characters < 1 || characters > 80 || util::contains_control_character(text))
        return fail(ErrorKind::InvalidWorldPackage);
    return {};
}

Result<void> check_source_path_legacy(std::string_view location, std::string_view source_key) {
    return check_content_location(location, &source_key);
}

Result<void> check_source_uri_v4(std::string_view location) { return check_content_location(location, nullptr); }

Result<void> validate_poster_asset_declarations(const WorldPackageManifest& manifest, DeclaredLocations& declared) {
    if (!manifest.world.poster_assets) return {};
    const std::uint32_t version = manifest.format_version;
    std::uint64_t total = 0;
    const auto& assets = *manifest.world.poster_assets;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const auto& asset = assets[i];
        const std::string name = world_entry_at("posterAssets", i);
        // The format test runs first, so a malformed key does not enter the set. Poster
        // presentations later look up their assetKey there.
        if (!is_valid_package_key(asset.key) || !declared.poster_asset_keys.insert(asset.key).second)
            return invalid_world_package_detail(name + ".key is invalid or duplicated");
        const std::string_view location = VANTAREL_TRY(poster_asset_location(asset, version));
        auto normalized = normalize_relative_location(location);
        if (!normalized) return package_error_like(normalized.error(), name + ".uri is invalid");

        const std::size_t last_dot = location.rfind('.');
        // From version 5 the text before the last dot must be exactly the prefix plus the asset's
        // own digest. "assets/sha256-<digest>.png" passes, but "assets/sha256-<digest>.x.png"
        // fails because ".x" stays in the compared part. Older versions need just the folder
        // prefix.
        const bool hash_addressed = version >= 5 ? location.starts_with("assets/sha256-") &&
                                                       last_dot != std::string_view::npos &&
                                                       location.substr(0, last_dot) == "assets/sha256-" + asset.sha256
                                                 : location.starts_with("assets/posters/");
        // A location that normalizing would alter is refused, not rewritten, so the declared text
        // is itself the normalized path.
        if (*normalized != location || location.ends_with('/') || !hash_addressed)
            return unsafe_world_package_detail(name +
                                               ".uri must be a transport-neutral hash-addressed relative asset file");

        // The prefix test above guarantees a slash, so rfind finds one here. A dot at position 0
        // would leave a name that is all extension, which is refused.
        const std::string_view file = location.substr(location.rfind('/') + 1);
        const std::size_t dot = file.rfind('.');
        if (dot == std::string_view::npos || dot == 0)
            return invalid_world_package_detail(name + ".archivePath has no supported extension");
        bool supported = false;
        const bool agrees = extension_matches(asset.mime_type, ascii_lower(file.substr(dot + 1)), supported);
        if (!supported) return invalid_world_package_detail(name + ".mimeType is unsupported");
        if (!agrees) return invalid_world_package_detail(name + " MIME type and extension disagree");

        if (asset.size_bytes < 1 || asset.size_bytes > kMaxPosterAssetBytes)
            return world_package_too_large_detail(name + ".sizeBytes must be 1 through " +
                                                  std::to_string(kMaxPosterAssetBytes));
        // The total is tested after each addition, so the walk stops at the asset that crosses the
        // limit.
        total = saturating_add(total, asset.size_bytes);
        if (total > kMaxPosterAssetTotalBytes)
            return world_package_too_large_detail("poster assets exceed " + std::to_string(kMaxPosterAssetTotalBytes) +
                                                  " total bytes");
        // Both sides are bounded before the product is looked at, and the product is formed in 64
        // bits. An image can pass both side limits and still fail on its pixel count.
        if (asset.width_pixels < 1 || asset.width_pixels > kMaxPosterAssetDimension || asset.height_pixels < 1 ||
            asset.height_pixels > kMaxPosterAssetDimension ||
            static_cast<std::uint64_t>(asset.width_pixels) * asset.height_pixels > kMaxPosterAssetPixels)
            return world_package_too_large_detail(name + " exceeds the raster dimension or pixel limit");
        if (!util::is_lower_hex_digest(asset.sha256))
            return invalid_world_package_detail(name + ".sha256 must be 64 lowercase hexadecimal characters");
        if (!declared.collision_keys.insert(windows_collision_key(location)).second)
            return unsafe_world_package_detail(name + ".uri collides under Windows path rules");
    }
    return {};
}

Result<void> validate_source_declarations(const WorldPackageManifest& manifest, DeclaredLocations& declared) {
    const std::uint32_t version = manifest.format_version;
    const auto& sources = manifest.world.sources;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& source = sources[i];
        const std::string name = world_entry_at("sources", i);
        if (!is_valid_package_key(source.key)) return invalid_world_package_detail(name + ".key is invalid");
        if (!declared.source_keys.insert(source.key).second)
            return invalid_world_package_detail(name + ".key duplicates \"" + source.key + "\"");
        if (!validate_trimmed_display_name(source.display_name))
            return invalid_world_package_detail(name + ".displayName must be a trimmed name of 1 to 80 characters");
        // A placeholder skips the location checks and reserves no collision key, but its key and
        // kind are still recorded.
        if (source.availability != SourceAvailability::Placeholder) {
            const std::string_view location = VANTAREL_TRY(source_location(source, version));
            // Before version 4 the second path component must equal the source key; from version 4
            // that tie is dropped and any safe component will do.
            auto checked = version < 4 ? check_source_path_legacy(location, source.key) : check_source_uri_v4(location);
            if (!checked) return package_error_like(checked.error(), name + ".uri is invalid");
            if (!declared.collision_keys.insert(windows_collision_key(location)).second)
                return unsafe_world_package_detail(name + ".uri collides with another source under Windows path rules");
        }
        // The key was proved new above, so emplace cannot meet an older entry and drop this kind.
        declared.source_kinds.emplace(source.key, source.kind);
    }
    return {};
}

}  // namespace vantarel::package
