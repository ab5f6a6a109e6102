#pragma once
// The descriptive metadata of a packaged world. `canonicalUri`, `canonicalUrl` and `derivedFrom` are left
// out when absent; `description`, `author` and `license` are always written, as null when absent. Both
// choices are part of the canonical bytes and so of every digest.

#include <optional>
#include <string>

#include "json/codec.hpp"
#include "records/package/deep_link.hpp"

namespace vantarel::records::package {

struct WorldMetadataBlueprint {
    std::string title;
    std::optional<std::string> canonical_uri;
    std::optional<std::string> canonical_url;
    std::optional<WorldDeepLinkBlueprint> derived_from;
    std::optional<std::string> description;
    std::string language;
    std::optional<std::string> author;
    std::optional<std::string> license;

    friend bool operator==(const WorldMetadataBlueprint&, const WorldMetadataBlueprint&) = default;
};

VANTAREL_JSON_RECORD(WorldMetadataBlueprint, field("title", &Self::title),
                     field("canonicalUri", &Self::canonical_uri).omit_when_none(),
                     field("canonicalUrl", &Self::canonical_url).omit_when_none(),
                     field("derivedFrom", &Self::derived_from).omit_when_none(),
                     field("description", &Self::description), field("language", &Self::language),
                     field("author", &Self::author), field("license", &Self::license));

}  // namespace vantarel::records::package
