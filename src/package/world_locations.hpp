#pragma once
// The files a world declares inside its package: poster artwork and the payload roots of its sources.
// Keys, locations, media types, sizes, digests, and that no two locations name one file on Windows.
// Whether the files exist and match is the package reader's part.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "error/result.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

// What the world validation learns from these lists and later stages consult.
struct DeclaredLocations {
    std::unordered_set<std::string> poster_asset_keys;
    // Collision keys of every asset and included-source location: shared, so a source that collides
    // with an asset is reported as a source collision.
    std::unordered_set<std::string> collision_keys;
    std::unordered_set<std::string> source_keys;
    std::unordered_map<std::string, records::world::SourceKind> source_kinds;
};

// 1 to 80 ASCII letters, digits, "-" or "_".
bool is_valid_package_key(std::string_view key);

// Equal to its trimmed form, 1 to 80 characters, no control character. InvalidWorldPackage.
Result<void> validate_trimmed_display_name(std::string_view text);

// At least "content/<source key>/<name>", each component safe.
Result<void> check_source_path_legacy(std::string_view location, std::string_view source_key);
// At least "content/<name>/<name>", each component safe.
Result<void> check_source_uri_v4(std::string_view location);

// Every declared poster asset in list order; the first broken rule with its message.
Result<void> validate_poster_asset_declarations(const records::world::WorldPackageManifest& manifest,
                                                DeclaredLocations& declared);

// Every source in list order; the first broken rule with its message.
Result<void> validate_source_declarations(const records::world::WorldPackageManifest& manifest,
                                          DeclaredLocations& declared);

}  // namespace vantarel::package
