#pragma once
// The package document `world.json` (format "vantarel.world-package"): its markers, features, profiles,
// export time and content mode, the envelope records, the world itself and what the export left out.
// It holds the world, so it lives with the world records; the envelope records below it know nothing of
// the world.
//
// Every optional member is left out when absent, never written as null; an empty list or map is present
// and written as [] or {}.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/package/integrity.hpp"
#include "records/package/metadata.hpp"
#include "records/package/omissions.hpp"
#include "records/package/permissions.hpp"
#include "records/package/profiles.hpp"
#include "records/package/unreadable.hpp"
#include "records/world/blueprint.hpp"
#include "util/expected.hpp"

namespace vantarel::records::world {

inline constexpr std::string_view kPackageDocumentFormat = "vantarel.world-package";
inline constexpr std::string_view kPackageDocumentMediaType = "application/vnd.vantarel.world+json";

struct WorldPackageManifest {
    std::string format;
    std::uint32_t format_version = 0;
    std::optional<std::uint32_t> min_reader_version;
    std::optional<std::vector<package::WorldProfile>> profiles;
    std::optional<package::ConformanceLevel> conformance_level;
    std::optional<std::vector<std::string>> required_features;
    std::optional<std::vector<std::string>> optional_features;
    std::int64_t exported_at_utc_ms = 0;
    package::PackageContentMode content_mode = package::PackageContentMode::LayoutOnly;
    std::optional<package::WorldMetadataBlueprint> metadata;
    std::optional<package::WorldPermissionsBlueprint> permissions;
    std::optional<package::WorldSafetyBlueprint> safety;
    // Extension values by identifier, kept as parsed; nothing inside them is examined on reading.
    std::optional<std::map<std::string, json::Tree>> extensions;
    std::optional<package::SnapshotIntegrityBlueprint> integrity;
    WorldBlueprint world;
    package::PackageOmissions omissions;

    // Parses a whole document strictly (repeated names and non-finite numbers refused, only whitespace
    // after the value) and reads it. The failure is the parser's text with its line and column, or the
    // first record-reading failure.
    static Expected<WorldPackageManifest, std::string> from_json_bytes(std::string_view bytes);
    // The stored document: two spaces per level, declared order, no byte before the first "{" or after
    // the last "}".
    std::string to_pretty_json() const;
    // The RFC 8785 bytes that package digests are taken over. Fails only for an extension key, or a
    // member name inside an extension value, that is not UTF-8 ("invalid UTF-8 key").
    Expected<std::string, std::string> canonical_bytes() const;

    friend bool operator==(const WorldPackageManifest&, const WorldPackageManifest&) = default;
};

VANTAREL_JSON_RECORD(WorldPackageManifest, field("format", &Self::format),
                     field("formatVersion", &Self::format_version),
                     field("minReaderVersion", &Self::min_reader_version).omit_when_none(),
                     field("profiles", &Self::profiles).omit_when_none(),
                     field("conformanceLevel", &Self::conformance_level).omit_when_none(),
                     field("requiredFeatures", &Self::required_features).omit_when_none(),
                     field("optionalFeatures", &Self::optional_features).omit_when_none(),
                     field("exportedAtUtcMs", &Self::exported_at_utc_ms), field("contentMode", &Self::content_mode),
                     field("metadata", &Self::metadata).omit_when_none(),
                     field("permissions", &Self::permissions).omit_when_none(),
                     field("safety", &Self::safety).omit_when_none(),
                     field("extensions", &Self::extensions).omit_when_none(),
                     field("integrity", &Self::integrity).omit_when_none(), field("world", &Self::world),
                     field("omissions", &Self::omissions));

// The first value that the writers would write in a form the readers refuse (a float that is not finite,
// a text that is not UTF-8), with its path from the document's root; none when every value is readable.
// The export refuses such a package instead of writing a document it cannot read back.
std::optional<package::UnreadableValue> first_unreadable_value(const WorldPackageManifest& manifest);
std::optional<package::UnreadableValue> first_unreadable_value(const WorldChunkDocument& chunk);

}  // namespace vantarel::records::world
