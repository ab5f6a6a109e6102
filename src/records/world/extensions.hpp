#pragma once
// The typed package extensions: passive values kept in the package document's `extensions` map under the
// identifiers of records/package/extension_ids.hpp. The export builds their value trees; the package
// validation reads them back from a copy of the map's entry.

#include <map>
#include <string>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/world/enums.hpp"
#include "util/expected.hpp"

namespace vantarel::records::world {

// The video settings of mounted video sources, by the key of the source object. Writing fails "invalid
// float value" for a volume that is not finite: written as null, it could not be read back.
struct WallMediaExtension {
    std::map<std::string, WallPosterVideoSettings> videos;

    Expected<json::Tree, std::string> to_json_value() const;
    static Expected<WallMediaExtension, std::string> from_json_object(const json::Value& v);

    friend bool operator==(const WallMediaExtension&, const WallMediaExtension&) = default;
};

VANTAREL_JSON_RECORD(WallMediaExtension, field("videos", &Self::videos));

struct FloorMaterialExtension {
    FloorMaterial material = FloorMaterial::Solid;

    Expected<json::Tree, std::string> to_json_value() const;
    static Expected<FloorMaterialExtension, std::string> from_json_object(const json::Value& v);

    friend bool operator==(const FloorMaterialExtension&, const FloorMaterialExtension&) = default;
};

VANTAREL_JSON_RECORD(FloorMaterialExtension, field("material", &Self::material));

struct CeilingStyleExtension {
    CeilingStyle style = CeilingStyle::Smooth;

    Expected<json::Tree, std::string> to_json_value() const;
    static Expected<CeilingStyleExtension, std::string> from_json_object(const json::Value& v);

    friend bool operator==(const CeilingStyleExtension&, const CeilingStyleExtension&) = default;
};

VANTAREL_JSON_RECORD(CeilingStyleExtension, field("style", &Self::style));

}  // namespace vantarel::records::world
