/*
 * Checks the envelope of a manifest and returns the first broken rule as an error with its
 * message, changing nothing. The entry point at the end tests reader version and profiles itself,
 * then runs the steps for features, metadata, grants and extensions in that order, so the order
 * decides which message a manifest with several faults gets. Presence is tested before an optional
 * part is read. The extensions first pass general limits on size, key and depth, and then the
 * validators for the three extensions with a meaning of their own.
 */
#include "package/manifest_rules.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "json/writer.hpp"
#include "package/extension_pairs.hpp"
#include "package/package_errors.hpp"
#include "package/world_objects.hpp"
#include "rules/user_text.hpp"
#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace {

using records::package::WorldProfile;
using records::world::WorldPackageManifest;

// Order matters: version 4 must list the first five names, version 5 and newer all ten. A name
// inserted among the first five would change what version 4 manifests need. Each name here must
// also stand in kKnownFeatures, or a manifest that lists it as demanded would be refused as
// unsupported.
constexpr std::array<std::string_view, 10> kMandatoryFeatures = {
    "stable-uuids",    "source-placeholders", "relative-asset-uris",  "sha256-assets",    "spatial-chunks",
    "external-chunks", "jcs-integrity",       "snapshot-root-digest", "world-deep-links", "conformance-levels"};

// The names a manifest may put in its required features. An optional feature missing from this
// table is accepted as long as its name is well formed, so adding a name here means the reader can
// honour it as a requirement.
constexpr std::array<std::string_view, 18> kKnownFeatures = {"stable-uuids",
                                                             "source-placeholders",
                                                             "relative-asset-uris",
                                                             "sha256-assets",
                                                             "spatial-chunks",
                                                             "external-chunks",
                                                             "jcs-integrity",
                                                             "snapshot-root-digest",
                                                             "world-deep-links",
                                                             "conformance-levels",
                                                             "shared-source-placements",
                                                             "boundary-wall-surfaces",
                                                             "wall-source-media",
                                                             "floor-material",
                                                             "ceiling-style",
                                                             "poster-presentation",
                                                             "world-portals",
                                                             "included-source-content"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Length and character set are tested, not the structure of the subtags: "en" and "pt-BR" pass,
// "e" is too short and "en_US" fails on the underscore.
bool is_language_tag(std::string_view tag) {
    return tag.size() >= 2 && tag.size() <= 35 && std::all_of(tag.begin(), tag.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
           });
}

Result<void> validate_metadata(const WorldPackageManifest& manifest) {
    if (!manifest.metadata) return invalid_world_package_detail("formatVersion 4 or newer requires metadata");
    const auto& metadata = *manifest.metadata;
    if (!rules::validate_world_name(metadata.title))
        return invalid_world_package_detail("metadata.title must be a valid world title");
    // The stable URI is demanded and checked for version 4 alone; for newer versions this function
    // does not look at it. The canonical URL below is optional in both cases, but must pass its
    // check when present.
    if (manifest.format_version == 4) {
        if (!metadata.canonical_uri)
            return invalid_world_package_detail("formatVersion 4 requires metadata.canonicalUri");
        if (!is_stable_world_uri(*metadata.canonical_uri))
            return invalid_world_package_detail("metadata.canonicalUri must be a stable world URI");
    }
    if (metadata.canonical_url && !url::check_public_https_url(*metadata.canonical_url))
        return invalid_world_package_detail("metadata.canonicalUrl must be a safe public HTTPS URL");
    if (!is_language_tag(metadata.language))
        return invalid_world_package_detail("metadata.language must be a bounded BCP 47-style language tag");
    // The pointers avoid copying the texts. Limits count Unicode scalar values, not bytes. An
    // absent text passes, while one that is present but empty fails, because is_bounded_text
    // refuses empty input.
    const std::array<std::tuple<std::string_view, const std::optional<std::string>*, std::size_t>, 3> bounded = {{
        {"description", &metadata.description, 500},
        {"author", &metadata.author, 120},
        {"license", &metadata.license, 120},
    }};
    for (const auto& [name, text, limit] : bounded)
        if (*text && !is_bounded_text(limit, **text))
            return invalid_world_package_detail("metadata." + std::string(name) + " is not valid bounded text");
    return {};
}

Result<void> validate_features(const WorldPackageManifest& manifest) {
    if (!manifest.required_features)
        return invalid_world_package_detail("formatVersion 4 or newer requires requiredFeatures");
    if (!manifest.optional_features)
        return invalid_world_package_detail("formatVersion 4 or newer requires optionalFeatures");
    // One set serves both lists, so a name that is both required and optional counts as a
    // duplicate. The views point into the manifest's strings, which outlive the set.
    std::unordered_set<std::string_view> seen;
    for (const auto* list : {&*manifest.required_features, &*manifest.optional_features})
        for (const std::string& name : *list)
            if (!is_valid_feature_name(name) || !seen.insert(name).second)
                return invalid_world_package_detail(
                    "requiredFeatures and optionalFeatures must contain unique lower-case feature names");
    // The 5 is the length of the version 4 prefix of kMandatoryFeatures. A version 4 manifest
    // without "external-chunks", the sixth name, passes; a version 5 manifest without it fails
    // with that name in the message.
    const std::size_t mandatory = manifest.format_version >= 5 ? kMandatoryFeatures.size() : 5;
    for (std::size_t i = 0; i < mandatory; ++i)
        if (!contains(*manifest.required_features, kMandatoryFeatures[i]))
            return invalid_world_package_detail("requiredFeatures is missing mandatory feature \"" +
                                                std::string(kMandatoryFeatures[i]) + "\"");
    for (const std::string& name : *manifest.required_features)
        if (!contains(kKnownFeatures, name))
            return invalid_world_package_detail("required feature \"" + name + "\" is not supported by this reader");
    return {};
}

Result<void> validate_grants(const WorldPackageManifest& manifest) {
    if (!manifest.permissions) return invalid_world_package_detail("formatVersion 4 or newer requires permissions");
    const auto& permissions = *manifest.permissions;
    if (permissions.native_program_launch || permissions.terminal_commands || permissions.arbitrary_javascript)
        return unsafe_world_package_detail(
            "world manifests cannot grant native programs, terminal commands, or arbitrary JavaScript");
    if (!permissions.world_navigation)
        return invalid_world_package_detail("permissions.worldNavigation must be true for a navigable world");
    if (!manifest.safety) return invalid_world_package_detail("formatVersion 4 or newer requires safety");
    const auto& safety = *manifest.safety;
    // The scheme list is compared as a whole, so an empty list, a second scheme or a repeated
    // "relative" is refused as well.
    if (!safety.web_sandbox_required || safety.active_content_allowed || safety.native_capabilities_from_manifest ||
        safety.asset_uri_schemes != std::vector<std::string>{"relative"})
        return unsafe_world_package_detail(
            "safety must require the web sandbox, relative assets, inert content, and no manifest-granted native "
            "capabilities");
    return {};
}

Result<void> validate_extensions(const WorldPackageManifest& manifest) {
    if (!manifest.extensions) return invalid_world_package_detail("formatVersion 4 or newer requires extensions");
    // The whole object as written: members in byte order of their keys, as the map holds them.
    std::size_t total = 2 + (manifest.extensions->empty() ? 0 : manifest.extensions->size() - 1);
    // Keeps the compact text of the values in map order, so that the second loop can find a
    // value's size by index without writing it again. Traced for {"a.b":1}: 2 for the braces, no
    // comma, 5 for the quoted key, 1 for the colon and 1 for the value make 9 bytes.
    std::vector<std::string> written;
    written.reserve(manifest.extensions->size());
    for (const auto& [key, value] : *manifest.extensions) {
        written.push_back(json::to_compact(value.value()));
        // The key as a JSON string, its colon, and the value.
        total += json::to_compact(json::Value::string(key)).size() + 1 + written.back().size();
    }
    // Tested before the single entries, so an oversized object is reported as too large even when
    // one of its keys is also malformed. Exactly the limit still passes.
    if (total > kMaxExtensionsBytes)
        return world_package_too_large_detail("extensions exceeds " + std::to_string(kMaxExtensionsBytes) + " bytes");
    std::size_t i = 0;
    for (const auto& [key, value] : *manifest.extensions) {
        if (!is_namespaced_extension_key(key) || written[i].size() > kMaxExtensionValueBytes ||
            json_value_depth(value.value()) > kMaxExtensionValueDepth)
            return invalid_world_package_detail("extension \"" + key + "\" must be namespaced, at most " +
                                                std::to_string(kMaxExtensionValueBytes) +
                                                " bytes, and at most 8 levels deep");
        ++i;
    }
    return {};
}

}  // namespace

bool is_valid_feature_name(std::string_view name) {
    if (name.empty() || name.size() > 80) return false;
    if (!std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }))
        return false;
    // The emptiness test at the top is what makes front() and back() valid here.
    auto edge = [](char c) { return c == '-' || c == '.'; };
    return !edge(name.front()) && !edge(name.back());
}

// The feature name rule comes first, so its character set and its limit of 80 bytes hold for the
// whole key. The loop then cuts at the dots and returns at the last label: "a.b-c" passes, "a..b"
// fails on an empty label and "a.-b" on a leading hyphen.
bool is_namespaced_extension_key(std::string_view key) {
    if (!is_valid_feature_name(key) || key.find('.') == std::string_view::npos) return false;
    for (std::size_t start = 0;;) {
        const std::size_t dot = key.find('.', start);
        const std::string_view label =
            key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool is_bounded_text(std::size_t limit, std::string_view text) {
    if (text.empty()) return false;
    std::size_t count = 0;
    // Advances by whole UTF-8 sequences, so a two-byte letter counts once: with limit 3, a text of
    // one such letter and two ASCII letters has 4 bytes and passes. Invalid UTF-8 fails, and the
    // walk stops at the first scalar beyond the limit.
    for (std::size_t pos = 0; pos < text.size();) {
        const util::Utf8Step step = util::decode_utf8_step(text, pos);
        if (!step.valid || util::is_control_character(step.scalar) || ++count > limit) return false;
        pos += step.length;
    }
    return true;
}

// Recurses once per nesting level. For {"a":[1]} the number gives 1, the array 2 and the object 3;
// object keys add nothing.
std::size_t json_value_depth(const json::Value& value) {
    std::size_t deepest = 0;
    if (value.is_array())
        for (const json::Value& element : value.as_array()) deepest = std::max(deepest, json_value_depth(element));
    else if (value.is_object())
        for (const json::Member& member : value.as_object())
            deepest = std::max(deepest, json_value_depth(member.value));
    return 1 + deepest;
}

// Expects version 4 or newer. The envelope that the legacy upgrade fills in has no required
// features, so validate_features would refuse it.
Result<void> validate_package_manifest_rules(const WorldPackageManifest& manifest) {
    if (!manifest.min_reader_version)
        return invalid_world_package_detail("formatVersion 4 or newer requires minReaderVersion");
    const std::uint32_t min_reader = *manifest.min_reader_version;
    // Version 4 may name a minimum reader from 1 to 4. From version 5 on, the branch below narrows
    // this to exactly kHighestReaderVersion, so raising that constant also changes what a version
    // 5 manifest must declare.
    if (min_reader == 0 || min_reader > manifest.format_version || min_reader > kHighestReaderVersion)
        return invalid_world_package_detail("minReaderVersion " + std::to_string(min_reader) +
                                            " is incompatible with this reader");
    if (manifest.format_version >= 5) {
        if (min_reader != kHighestReaderVersion)
            return invalid_world_package_detail("formatVersion 5 requires minReaderVersion " +
                                                std::to_string(kHighestReaderVersion));
        if (!manifest.conformance_level)
            return invalid_world_package_detail("formatVersion 5 requires conformanceLevel");
    }
    if (!manifest.profiles) return invalid_world_package_detail("formatVersion 4 or newer requires profiles");
    const auto& profiles = *manifest.profiles;
    // With the size fixed at two, one of each leaves no room for a duplicate or another profile;
    // the order is free.
    if (profiles.size() != 2 || std::count(profiles.begin(), profiles.end(), WorldProfile::Archive) != 1 ||
        std::count(profiles.begin(), profiles.end(), WorldProfile::Web) != 1)
        return invalid_world_package_detail("profiles must contain archive and web exactly once");
    VANTAREL_TRY(validate_features(manifest));
    VANTAREL_TRY(validate_metadata(manifest));
    VANTAREL_TRY(validate_grants(manifest));
    VANTAREL_TRY(validate_extensions(manifest));
    // These three run after validate_extensions, so the general limits already hold when they read
    // their entries. Success or failure is all that counts here; the database import calls them
    // again for their values.
    VANTAREL_TRY(validate_wall_media_extension(manifest));
    VANTAREL_TRY(validate_floor_material_extension(manifest));
    VANTAREL_TRY(validate_ceiling_style_extension(manifest));
    return {};
}

}  // namespace vantarel::package
