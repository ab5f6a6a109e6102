/*
 * Reads three presentation extensions out of a manifest and turns each into a typed value. Each
 * validate function first asks paired_extension whether the feature and the extension are declared
 * together, then parses the JSON, and returns a default when neither is there. A half-declared
 * pair or a value that does not parse is an error and never falls back to the default. The
 * manifest is only read.
 */
#include "package/extension_pairs.hpp"

#include <algorithm>
#include <cmath>

#include "package/package_errors.hpp"
#include "records/package/extension_ids.hpp"
#include "records/world/extensions.hpp"

namespace vantarel::package {
namespace {

using records::world::WorldPackageManifest;

// An absent extension table and a missing id both give null. The pointer leads into the manifest
// and lasts only as long as its table stays unchanged.
const json::Tree* find_extension(const WorldPackageManifest& manifest, std::string_view id) {
    if (!manifest.extensions) return nullptr;
    const auto found = manifest.extensions->find(std::string(id));
    return found == manifest.extensions->end() ? nullptr : &found->second;
}

bool lists_optional_feature(const WorldPackageManifest& manifest, std::string_view feature) {
    if (!manifest.optional_features) return false;
    return std::find(manifest.optional_features->begin(), manifest.optional_features->end(), feature) !=
           manifest.optional_features->end();
}

// The extension's value when both halves of the pair are declared, none when neither is.
Result<const json::Tree*> paired_extension(const WorldPackageManifest& manifest, std::string_view feature,
                                           std::string_view id) {
    const json::Tree* extension = find_extension(manifest, id);
    // True when exactly one half is present. A listed feature without its extension fails, and so
    // does an extension without its feature; with both absent the null pointer is returned as a
    // success.
    if ((extension != nullptr) != lists_optional_feature(manifest, feature))
        return invalid_world_package_detail("optional feature \"" + std::string(feature) + "\" and extension \"" +
                                            std::string(id) + "\" must be declared together");
    return extension;
}

// Accepts 1 to 80 ASCII letters, digits, underscores and hyphens. The ranges are spelled out so
// that the result does not depend on the locale.
bool is_video_key(std::string_view key) {
    return !key.empty() && key.size() <= 80 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

}  // namespace

Result<std::map<std::string, records::WallPosterVideoSettings>> validate_wall_media_extension(
    const WorldPackageManifest& manifest) {
    using records::package::kWallMediaExtensionId;
    const json::Tree* extension = VANTAREL_TRY(paired_extension(manifest, "wall-source-media", kWallMediaExtensionId));
    // An empty map means that no video settings were declared, which callers cannot tell from a
    // declared but empty videos object.
    if (!extension) return std::map<std::string, records::WallPosterVideoSettings>{};
    auto media = records::world::WallMediaExtension::from_json_object(extension->value());
    if (!media)
        return invalid_world_package_detail("extension \"" + std::string(kWallMediaExtensionId) +
                                            "\" must contain only a videos object");
    // The finite test is needed beside the bounds: NaN compares false with both 0.0 and 1.0 and
    // would otherwise pass. Both bounds themselves are allowed. One bad entry rejects the whole
    // extension.
    for (const auto& [key, settings] : media->videos)
        if (!is_video_key(key) || !std::isfinite(settings.volume) || settings.volume < 0.0 || settings.volume > 1.0)
            return invalid_world_package_detail(
                "wall-media video entries require a valid object key and volume from 0 through 1");
    return std::move(media->videos);
}

Result<records::world::FloorMaterial> validate_floor_material_extension(const WorldPackageManifest& manifest) {
    using records::package::kFloorMaterialExtensionId;
    const json::Tree* extension = VANTAREL_TRY(paired_extension(manifest, "floor-material", kFloorMaterialExtensionId));
    // Null here means that both halves are absent, not that parsing failed; a failed parse is
    // reported below.
    if (!extension) return records::world::FloorMaterial::Solid;
    auto floor = records::world::FloorMaterialExtension::from_json_object(extension->value());
    if (!floor)
        return invalid_world_package_detail("extension \"" + std::string(kFloorMaterialExtensionId) +
                                            "\" must contain one valid material");
    return floor->material;
}

Result<records::world::CeilingStyle> validate_ceiling_style_extension(const WorldPackageManifest& manifest) {
    using records::package::kCeilingStyleExtensionId;
    const json::Tree* extension = VANTAREL_TRY(paired_extension(manifest, "ceiling-style", kCeilingStyleExtensionId));
    if (!extension) return records::world::CeilingStyle::Smooth;
    auto ceiling = records::world::CeilingStyleExtension::from_json_object(extension->value());
    if (!ceiling)
        return invalid_world_package_detail("extension \"" + std::string(kCeilingStyleExtensionId) +
                                            "\" must contain one valid style");
    return ceiling->style;
}

}  // namespace vantarel::package
