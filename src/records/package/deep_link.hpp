#pragma once
// A link to a world and, optionally, a room, chunk or object in it: the `derivedFrom` of world metadata,
// the `worldTarget` of a wall poster and the `portalTarget` of a door. Its optional members are never
// written as null, in any form.

#include <optional>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "util/expected.hpp"

namespace vantarel::records::package {

struct WorldDeepLinkBlueprint {
    std::string world_id;
    std::optional<std::string> canonical_url;
    std::optional<std::string> room_id;
    std::optional<std::string> chunk_id;
    std::optional<std::string> object_id;

    // Reads the compact text stored in the local database, straight from the text (a repeated member is
    // refused here, as no value tree stands in between). The failure carries the line and column.
    static Expected<WorldDeepLinkBlueprint, json::TextError> from_json_text(std::string_view text);

    friend bool operator==(const WorldDeepLinkBlueprint&, const WorldDeepLinkBlueprint&) = default;
};

VANTAREL_JSON_RECORD(WorldDeepLinkBlueprint, field("worldId", &Self::world_id),
                     field("canonicalUrl", &Self::canonical_url).omit_when_none(),
                     field("roomId", &Self::room_id).omit_when_none(),
                     field("chunkId", &Self::chunk_id).omit_when_none(),
                     field("objectId", &Self::object_id).omit_when_none(), min_elements(1));

}  // namespace vantarel::records::package
